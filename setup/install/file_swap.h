// Putting a finished temporary file in the place of a file entry's
// destination without ever leaving the destination missing or half-written,
// and keeping what it replaced until the installation commits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TInstallContext;

enum class TSwapOutcome { Installed, WaitsForRestart };

// A ".tmp" name in the folder of path that nothing has yet. The step's paths
// are Windows paths on every platform, which the native temporary names are
// not.
std::string FreshNameBeside(TInstallContext& context, bool is64Bit, const std::string& path);

// temp is complete, in destination's folder. An existing destination is
// moved aside and the new file moved in; the old one waits beside it until
// the rollback puts it back or the commit deletes it. One in use (or
// read-only: its deletion would be refused, so it is not replaced either)
// is replaced at the next restart with restartReplace, else tried 4 more
// times a second apart. Raises ErrorFunctionFailed ("DeleteFile" for the
// existing file, "MoveFile" for the new one) with destination as it was and
// temp still there; currentOperation names the part under way (the message
// that heads an error).
// existedBefore: the file replaced was there before the installation began,
// so the rollback puts it back (with originalAttributes, what it had before
// the installation changed them); otherwise it is an earlier entry's of this
// installation, and the rollback deletes it with the records' files.
TSwapOutcome SwapInFile(TInstallContext& context, const std::string& temp, const std::string& destination,
                        bool is64Bit, bool restartReplace, int& currentOperation, bool existedBefore = true,
                        std::optional<uint32_t> originalAttributes = std::nullopt);
