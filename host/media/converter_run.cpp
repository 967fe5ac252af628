// Converter runs: the worker's start, wait and hand-back, and the cancel that
// may come at any point of it. One lock guards the runs' process records, so
// a cancel never acts on a process the worker has already released.
#include "host/media/converter_run.h"

#include <mutex>
#include <utility>

struct ConverterRuns::Shared {
  std::mutex lock;
  bool closed = false;  // the owner is gone: start nothing, hand back nothing
  HostProcesses* processes;
  ConversionServices* services;
};

struct ConverterRuns::Run {
  int id = 0;
  std::string target;
  // Under Shared::lock:
  bool cancelled = false;
  std::unique_ptr<HostProcess> process;  // while the converter may be running
};

ConverterRuns::ConverterRuns(HostFiles& files, HostProcesses& processes, ConversionServices& services)
    : files_(files), shared_(std::make_shared<Shared>()) {
  shared_->processes = &processes;
  shared_->services = &services;
}

ConverterRuns::~ConverterRuns() {
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->closed = true;
}

int ConverterRuns::Start(const std::string& commandLine, const std::string& target) {
  auto run = std::make_shared<Run>();
  run->id = ++lastId_;
  run->target = target;
  // The worker holds the shared part and its run, not this object, which the
  // window may destroy while a converter is still going.
  std::shared_ptr<Shared> shared = shared_;
  auto work = [shared, run, commandLine] {
    HostProcess* process = nullptr;
    {
      std::lock_guard<std::mutex> guard(shared->lock);
      // A cancel that came before the converter started leaves nothing to stop.
      if (shared->closed || run->cancelled) return;
      run->process = shared->processes->RunHidden(commandLine);
      process = run->process.get();
    }
    int exitCode = kConverterNotStarted;
    if (process != nullptr) {
      // Without the lock: a cancel must be able to terminate it meanwhile.
      process->Wait();
      std::lock_guard<std::mutex> guard(shared->lock);
      exitCode = run->process->ExitCode();
      run->process.reset();
    }
    std::lock_guard<std::mutex> guard(shared->lock);
    if (!shared->closed && !run->cancelled) shared->services->HandBack(run->id, exitCode);
  };
  runs_[run->id] = run;
  if (!shared_->services->StartWorker(std::move(work))) {
    runs_.erase(run->id);
    return 0;
  }
  return run->id;
}

void ConverterRuns::CancelNewest() {
  auto newest = runs_.find(lastId_);
  if (newest == runs_.end()) return;  // none started, or reported already
  std::shared_ptr<Run> run = newest->second;
  runs_.erase(newest);
  std::lock_guard<std::mutex> guard(shared_->lock);
  run->cancelled = true;
  if (run->process) run->process->Terminate(1);
}

void ConverterRuns::StopAll(int waitMs) {
  std::map<int, std::shared_ptr<Run>> going;
  going.swap(runs_);
  // The lock is held while waiting: a worker whose converter has ended then
  // waits here instead of releasing the process being waited on.
  std::lock_guard<std::mutex> guard(shared_->lock);
  shared_->closed = true;
  for (auto& [id, run] : going) {
    run->cancelled = true;
    if (run->process && run->process->Terminate(1)) run->process->WaitFor(waitMs);
  }
}

std::optional<std::string> ConverterRuns::Ended(int runId, int exitCode) {
  auto found = runs_.find(runId);
  if (found == runs_.end()) return std::nullopt;
  std::shared_ptr<Run> run = found->second;
  runs_.erase(found);
  // A converter that failed, or ended without writing, must not look like
  // success to the movie.
  if (exitCode != 0 || files_.KindOf(run->target) != PathKind::kFile) return "Convert Error";
  return "Convert OK";
}
