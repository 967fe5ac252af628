// Windows version ranges of the setup data: the minimum and only-below
// versions that the header and most entries carry, and the test of a range
// against the running Windows, which is handed in.
#pragma once

#include <cstdint>

// Versions are packed as major shl 24 + minor shl 16 + build; a service pack
// as major shl 8 + minor.
struct TSetupVersionData {
  uint32_t WinVersion = 0;  // Windows 95 family
  uint32_t NTVersion = 0;   // NT family
  uint16_t NTServicePack = 0;
  bool operator==(const TSetupVersionData&) const = default;
};

struct TWindowsVersion {
  uint32_t Version = 0;  // packed like TSetupVersionData, build in the low 16 bits
  uint16_t ServicePack = 0;
  bool IsNT = false;
};

// The numbers are stored and shown to scripts as they are.
enum class TInstallOnThisVersionResult : int {
  Install = 0,
  NotOnThisPlatform = 1,  // the minimum for this family is 0
  VersionTooLow = 2,
  VersionTooHigh = 3,  // at or above the only-below version
};

TInstallOnThisVersionResult InstallOnThisVersion(const TSetupVersionData& minVersion,
                                                 const TSetupVersionData& onlyBelowVersion,
                                                 const TWindowsVersion& running);

constexpr uint32_t PackWindowsVersion(uint32_t major, uint32_t minor, uint32_t build = 0) {
  return (major << 24) | ((minor & 0xFF) << 16) | (build & 0xFFFF);
}
