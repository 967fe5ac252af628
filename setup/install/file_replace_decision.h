// Whether an existing file gives way to ours: the version, time stamp and
// contents tests of a file entry, each decision logged as it is made, with
// the user asked where the entry says so.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "setup/data/setup_struct.h"
#include "setup/foundation/md5.h"

struct TInstallContext;

struct TFileVersion {
  uint32_t ms = 0, ls = 0;
  uint64_t value() const { return (uint64_t(ms) << 32) | ls; }
};

// What is known of the file we would install.
struct TOurFile {
  std::optional<uint64_t> time;  // UTC; nullopt when it could not be read
  std::optional<TFileVersion> version;
  // Its MD5 sum, asked only when the contents are compared; raises when the
  // source cannot be read.
  std::function<TMD5Digest()> md5;
};

// The existing file at destination (steps from "Dest file exists." to the
// time-stamp test): true when ours is to replace it. isProtected: Windows
// File Protection guards it, which keeps the user from being asked.
bool ShouldReplaceExistingFile(TInstallContext& context, const TSetupFileEntry& entry, const std::string& destination,
                               bool is64Bit, bool isProtected, const TOurFile& ours);

// Our time stamp as the log writes it: "Time stamp of our file: ...".
void LogOurTimeStamp(TInstallContext& context, const std::optional<uint64_t>& time);
