// Background runs of the media converter. Each run has a worker thread that
// starts the converter, waits for it and hands its exit code back; the
// user-interface thread alone decides what the movie hears. A cancelled run
// is never reported, however late its converter ends.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/core/host_files.h"
#include "host/core/host_processes.h"
#include "host/media/conversion_services.h"

// The exit code handed back for a converter that could not be started.
constexpr int kConverterNotStarted = -1;

class ConverterRuns {
 public:
  ConverterRuns(HostFiles& files, HostProcesses& processes, ConversionServices& services);
  // Hand-backs of runs still going are dropped from here on; their
  // converters go on unless StopAll ended them.
  ~ConverterRuns();
  ConverterRuns(const ConverterRuns&) = delete;
  ConverterRuns& operator=(const ConverterRuns&) = delete;

  // Starts commandLine on a new worker; target is the file it must leave.
  // Returns the run's id (from 1 up), or 0 when no worker could start.
  int Start(const std::string& commandLine, const std::string& target);

  // Only the newest run counts: if it has not been reported yet it never
  // will be, and its converter, if still going, ends with exit code 1.
  void CancelNewest();

  // At exit: every run still going is cancelled and its converter ended with
  // exit code 1, waiting up to waitMs for each to be gone, so none is left
  // writing (and holding open) its target; nothing is started or reported
  // from here on.
  void StopAll(int waitMs);

  // On the user-interface thread, for a worker's hand-back: the
  // convert_command text, or nothing for a cancelled or unknown run.
  // "Convert OK" needs exit code 0 and the target file in place.
  std::optional<std::string> Ended(int runId, int exitCode);

 private:
  struct Run;
  struct Shared;

  HostFiles& files_;
  std::shared_ptr<Shared> shared_;
  std::map<int, std::shared_ptr<Run>> runs_;  // started, not reported, not cancelled
  int lastId_ = 0;
};
