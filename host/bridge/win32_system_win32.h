// HostSystem on Win32 but for its dialogs: the files, the clock and the
// child processes. The dialogs and the message box are the main window's.
#pragma once

#include "host/core/host_system.h"

class Win32SystemBase : public HostSystem {
 public:
  // HostFiles
  std::string ExecutablePath() override;
  std::string TemporaryFolder() override;
  std::string FullPath(const std::string& path) override;
  std::string CurrentFolder() override;
  bool SetCurrentFolder(const std::string& path) override;
  std::unique_ptr<OutputFile> OpenOutput(const std::string& path, OutputMode mode) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  bool RenameReplacing(const std::string& from, const std::string& to) override;
  bool RemoveFile(const std::string& path) override;
  bool CopyAttributes(const std::string& from, const std::string& to) override;
  PathKind KindOf(const std::string& path) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  bool CopyFileReplacing(const std::string& from, const std::string& to) override;
  bool MoveFileKeeping(const std::string& from, const std::string& to) override;
  std::vector<FoundFile> FindFiles(const std::string& pattern) override;

  // HostClock
  LocalTime Now() override;
  long long SecondsSince1970() override;
  LocalDateTime LocalDateAndTime() override;

  // HostProcesses
  std::unique_ptr<HostProcess> RunHidden(const std::string& commandLine) override;
};
