// The version range test that decides which entries exist on this Windows and
// whether the installation may run at all.
#include "setup/data/setup_version.h"

TInstallOnThisVersionResult InstallOnThisVersion(const TSetupVersionData& minVersion,
                                                 const TSetupVersionData& onlyBelowVersion,
                                                 const TWindowsVersion& running) {
  const uint32_t cur = running.Version;
  const uint16_t sp = running.ServicePack;
  const uint32_t minVer = running.IsNT ? minVersion.NTVersion : minVersion.WinVersion;
  const uint32_t onlyBelowVer = running.IsNT ? onlyBelowVersion.NTVersion : onlyBelowVersion.WinVersion;

  if (minVer == 0) return TInstallOnThisVersionResult::NotOnThisPlatform;
  if (cur < minVer) return TInstallOnThisVersionResult::VersionTooLow;
  if (running.IsNT && (cur >> 16) == (minVer >> 16) && minVersion.NTServicePack > sp) {
    return TInstallOnThisVersionResult::VersionTooLow;
  }
  if (onlyBelowVer == 0) return TInstallOnThisVersionResult::Install;

  // An only-below build of 0 stands for every build of that major.minor.
  const uint32_t cur2 = (onlyBelowVer & 0xFFFF) == 0 ? (cur & 0xFFFF0000u) : cur;
  if (!running.IsNT) {
    return cur2 >= onlyBelowVer ? TInstallOnThisVersionResult::VersionTooHigh : TInstallOnThisVersionResult::Install;
  }
  // On NT a service pack in the only-below version turns "below" into "at or
  // below": the version itself is allowed up to that service pack. The
  // version must match in full for the service pack to decide; a lower build
  // of the same major.minor is below the range's end and stays allowed.
  if (cur2 > onlyBelowVer) return TInstallOnThisVersionResult::VersionTooHigh;
  if (cur2 == onlyBelowVer && onlyBelowVersion.NTServicePack <= sp) {
    return TInstallOnThisVersionResult::VersionTooHigh;
  }
  return TInstallOnThisVersionResult::Install;
}
