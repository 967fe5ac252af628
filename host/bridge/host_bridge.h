// The movie's back end: start-up, the command table and its replies, and the
// notifications the window raises by itself. It owns the main window's state
// and reaches the movie, the window and the system only through interfaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/bridge/command_table.h"
#include "host/bridge/host_services.h"
#include "host/bridge/host_window.h"
#include "host/core/host_system.h"
#include "host/core/movie.h"
#include "host/media/converter_run.h"
#include "host/media/media_names.h"

class HostBridge {
 public:
  HostBridge(Movie& movie, HostWindow& window, HostSystem& system, HostServices services = {});

  // Once the window exists: folders, the movie, start-up variables, the
  // command line and the ready notification.
  void Initialise(const std::string& commandLine);

  // Events from the window and the control.
  void OnFSCommand(const std::string& command, const std::string& argument);
  void OnMenuCommand(int menuCommandId);  // the window passes the id on afterwards
  void OnCloseRequest();
  void OnFileDropped(const std::string& firstPath);  // only the first file of a drop
  void OnMoved();
  void OnSized(ClientSize client);
  void OnWindowDestroyed();  // before the window goes: generated media clean-up
  // A converter run's end, handed back by its worker (ConversionServices::HandBack).
  void OnConverterEnded(int runId, int exitCode);

  // What the window paints around the movie when not minimised.
  std::vector<Box> BandsToPaint(ClientSize client) const;

  const std::string& programFolder() const { return programFolder_; }
  const std::string& playerBasePath() const { return playerBasePath_; }
  const std::string& temporaryFolder() const { return mediaNames_.temporaryFolder(); }
  const std::string& commandLine() const { return commandLine_; }
  const std::string& documentTitle() const { return documentTitle_; }
  const std::string& viewMode() const { return viewMode_; }
  bool popup() const { return popup_; }
  bool acceptsDrops() const { return acceptsDrops_; }
  bool mediaCreated() const { return mediaNames_.mediaCreated(); }

 private:
  // The table's entries call the handlers below.
  friend std::span<const CommandEntry> CommandTable();

  void SetTitle(const std::string& path);
  void SetStyle(const std::string& style);
  void SetState();
  void SetViewMode(const std::string& mode);
  void EnableDrop(const std::string& flag);
  void LayOutMovie(ClientSize client);
  void ReportNormalRectangle(const WindowPlacement& placement);

  // Package builder (package_commands.cpp).
  void Pack(const std::string& argument);

  // Converter runs and picture conversion (conversion_commands.cpp).
  void ConvertFlv(const std::string& source);
  void ConvertJpg(const std::string& source);
  void CancelConvert();
  std::unique_ptr<ConverterRuns> converterRuns_;  // made with the first run

  // Media file operations and clean-up (media_file_commands.cpp).
  void OpenAnyFile(const std::string& filter);
  void ReadMediaTextFile(const std::string& path);
  void OpenAndReadMediaTextFile(const std::string& filter);
  void CopyMediaFile(const std::string& sourceAndTarget);
  void Retrieve();
  void Cleanup();

  // Clipboard exchange (clipboard_commands.cpp).
  void GetClipboard();
  void SetClipboard(const std::string& text);

  // Help, folder picker and launching (help_commands.cpp).
  void Help(const std::string& key);
  void SelectDir(const std::string& initialFolder);
  void EditFile(const std::string& path);

  Movie& movie_;
  HostWindow& window_;
  HostSystem& system_;
  HostServices services_;

  std::string programFolder_;
  std::string playerBasePath_;
  std::string commandLine_;
  std::string documentTitle_;
  std::string viewMode_ = "original size";
  bool popup_ = false;
  bool savedStyle_ = false;  // a style and placement have been saved
  bool acceptsDrops_ = true;
  MediaNaming mediaNames_;  // the temporary folder and the generated media of this run
};
