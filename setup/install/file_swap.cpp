#include "setup/install/file_swap.h"

#include <optional>
#include <random>

#include "setup/foundation/errors.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/pending_renames.h"
#include "setup/foundation/temp_files.h"
#include "setup/install/install_context.h"

namespace {

constexpr int kInUseRetries = 4;
constexpr uint32_t kInUseRetryWait = 1000;

// Moves the existing file to a fresh name beside it: 0 and the name, or the
// error its deletion would have met (a read-only file refuses it with 5).
uint32_t moveAside(TInstallContext& context, bool is64Bit, const std::string& destination, std::string& aside) {
  SystemFiles& files = context.system.files;
  const uint32_t attributes = files.GetAttributes(is64Bit, destination);
  if (attributes == kInvalidFileAttributes) return files.LastError();
  if ((attributes & kFileAttributeReadOnly) != 0) return kErrorAccessDenied;
  aside = FreshNameBeside(context, is64Bit, destination);
  if (!files.Move(is64Bit, destination, aside)) return files.LastError();
  return 0;
}

// The old file goes at commit; one still in use goes at the next restart.
void deleteKeptFile(TInstallContext& context, bool is64Bit, const std::string& aside) {
  SystemFiles& files = context.system.files;
  if (files.Delete(is64Bit, aside) || files.LastError() == kErrorFileNotFound) return;
  LogLineFmt("Failed to delete the replaced file %s (%u); it will be deleted on restart.", aside.c_str(),
             files.LastError());
  ScheduleRestartRename(context.services.RestartRenames(), is64Bit, aside, nullptr);
}

void restoreKeptFile(TInstallContext& context, bool is64Bit, const std::string& aside, const std::string& destination,
                     std::optional<uint32_t> originalAttributes) {
  SystemFiles& files = context.system.files;
  if (!files.Replace(is64Bit, aside, destination)) {
    LogLineFmt("Failed to restore %s from %s (%u).", destination.c_str(), aside.c_str(), files.LastError());
    return;
  }
  if (originalAttributes) files.SetAttributes(is64Bit, destination, *originalAttributes);
}

void keepUntilCommit(TInstallContext& context, bool is64Bit, const std::string& aside, const std::string& destination,
                     bool existedBefore, std::optional<uint32_t> originalAttributes) {
  context.rollback.AddRestore([&context, is64Bit, aside, destination, existedBefore, originalAttributes] {
    if (existedBefore) {
      restoreKeptFile(context, is64Bit, aside, destination, originalAttributes);
    } else {
      context.system.files.Delete(is64Bit, aside);
    }
  });
  context.rollback.AddCommit([&context, is64Bit, aside] { deleteKeptFile(context, is64Bit, aside); });
}

}  // namespace

std::string FreshNameBeside(TInstallContext& context, bool is64Bit, const std::string& path) {
  const std::string folder = PathExtractPath(path, context.values().LeadBytes);
  static std::mt19937 numbers{std::random_device{}()};
  std::string candidate;
  SearchTempNumber(uint32_t(numbers() % kTempNumberLimit), folder, [&](uint32_t number) {
    candidate = folder + "zs-" + Base32Digits(number) + ".tmp";
    return context.system.files.GetAttributes(is64Bit, candidate) == kInvalidFileAttributes;
  });
  return candidate;
}

TSwapOutcome SwapInFile(TInstallContext& context, const std::string& temp, const std::string& destination,
                        bool is64Bit, bool restartReplace, int& currentOperation, bool existedBefore,
                        std::optional<uint32_t> originalAttributes) {
  SystemFiles& files = context.system.files;
  std::optional<std::string> aside;
  currentOperation = Msg::ErrorReplacingExistingFile;
  for (int retries = 0;; retries++) {
    std::string name;
    const uint32_t code = moveAside(context, is64Bit, destination, name);
    if (code == 0) {
      aside = name;
      break;
    }
    if (code == kErrorFileNotFound) break;  // gone meanwhile: nothing to replace
    if (code == kErrorAccessDenied || code == kErrorSharingViolation) {
      if (restartReplace) {
        LogLineFmt("The existing file appears to be in use (%u). Will replace on restart.", code);
        currentOperation = Msg::ErrorRestartReplace;
        ScheduleRestartRename(context.services.RestartRenames(), is64Bit, temp, &destination);
        context.needsRestart = true;
        currentOperation = -1;
        return TSwapOutcome::WaitsForRestart;
      }
      if (retries < kInUseRetries) {
        LogLineFmt("The existing file appears to be in use (%u). Retrying.", code);
        context.ui.Wait(kInUseRetryWait);
        context.ui.ProcessMessages();
        continue;
      }
    }
    RaiseFunctionFailed("DeleteFile", code);
  }

  currentOperation = Msg::ErrorRenamingTemp;
  if (!files.Replace(is64Bit, temp, destination)) {
    const uint32_t code = files.LastError();
    if (aside && !files.Replace(is64Bit, *aside, destination)) {
      LogLineFmt("Failed to restore %s from %s (%u).", destination.c_str(), aside->c_str(), files.LastError());
      // The rollback tries again; a commit keeps what was installed before.
      context.rollback.AddRestore([&context, is64Bit, kept = *aside, destination, originalAttributes] {
        restoreKeptFile(context, is64Bit, kept, destination, originalAttributes);
      });
    }
    RaiseFunctionFailed("MoveFile", code);
  }
  if (aside) keepUntilCommit(context, is64Bit, *aside, destination, existedBefore, originalAttributes);
  currentOperation = -1;
  return TSwapOutcome::Installed;
}
