// Fakes for the converter runs and picture conversion: services whose
// workers run when the test says, on the test's thread or a thread of their
// own; converter processes that end when the test says; and flat pictures.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/media/conversion_services.h"
#include "tests/host/fake_host.h"

class FakeRenderedPicture : public RenderedPicture {
 public:
  // A picture of one colour; the bytes of each pixel are blue, green, red.
  FakeRenderedPicture(int width, int height, uint8_t blue, uint8_t green, uint8_t red)
      : width_(width), height_(height), pixels_(RowBytes(width) * std::max(height, 0)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &pixels_[y * RowBytes(width) + x * 3];
        p[0] = static_cast<uint8_t>(blue + x), p[1] = static_cast<uint8_t>(green + y), p[2] = red;
      }
  }
  static size_t RowBytes(int width) { return (static_cast<size_t>(std::max(width, 0)) * 3 + 3) / 4 * 4; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const uint8_t* Pixels() const override { return pixels_.data(); }
  const std::vector<uint8_t>& bytes() const { return pixels_; }

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
};

struct FakePicture {
  int width = 0;
  int height = 0;
};

class FakeConversionServices : public ConversionServices {
 public:
  ~FakeConversionServices() override { JoinThreads(); }

  bool StartWorker(std::function<void()> work) override {
    if (failStart) return false;
    workers.push_back(std::move(work));
    return true;
  }
  void HandBack(int runId, int exitCode) override {
    std::lock_guard<std::mutex> guard(lock_);
    handBacks_.push_back({runId, exitCode});
    arrived_.notify_all();
  }
  std::unique_ptr<RenderedPicture> RenderPicture(const std::string& path) override {
    rendered.push_back(path);
    auto it = pictures.find(path);
    if (it == pictures.end()) return nullptr;
    return std::make_unique<FakeRenderedPicture>(it->second.width, it->second.height, 200, 100, 50);
  }

  // Runs worker i here, or on a thread of its own.
  void RunWorker(size_t i) { workers.at(i)(); }
  void RunWorkerOnThread(size_t i) { threads_.emplace_back(workers.at(i)); }
  void JoinThreads() {
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  // Waits (up to 10 s) until count hand-backs have arrived in all.
  bool WaitForHandBacks(size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    return arrived_.wait_for(guard, std::chrono::seconds(10), [&] { return handBacks_.size() >= count; });
  }
  std::vector<std::pair<int, int>> HandBacks() {
    std::lock_guard<std::mutex> guard(lock_);
    return handBacks_;
  }

  bool failStart = false;
  std::vector<std::function<void()>> workers;  // started, in order
  std::map<std::string, FakePicture> pictures;  // what RenderPicture can load
  std::vector<std::string> rendered;

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::vector<std::pair<int, int>> handBacks_;
  std::vector<std::thread> threads_;
};

// A converter that runs until the test ends it or it is terminated.
class GatedProcess : public HostProcess {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
    int exitCode = 0;
    int terminations = 0;    // Terminate calls that stopped it
    int lateTerminations = 0;  // Terminate calls after it had ended
    bool released = false;   // the handle was closed
    bool waiting = false;    // a Wait is in progress
    void End(int code) {
      std::lock_guard<std::mutex> guard(lock);
      if (!ended) ended = true, exitCode = code;
      changed.notify_all();
    }
    bool WaitUntilWaiting() {
      std::unique_lock<std::mutex> guard(lock);
      return changed.wait_for(guard, std::chrono::seconds(10), [&] { return waiting; });
    }
  };
  explicit GatedProcess(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  ~GatedProcess() override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    gate_->released = true;
  }
  void Wait() override {
    std::unique_lock<std::mutex> guard(gate_->lock);
    gate_->waiting = true;
    gate_->changed.notify_all();
    gate_->changed.wait(guard, [&] { return gate_->ended; });
  }
  bool WaitFor(int) override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    return gate_->ended;
  }
  bool Terminate(int exitCode) override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    if (gate_->released) std::abort();  // a closed handle must never be used
    if (gate_->ended) {
      ++gate_->lateTerminations;
      return false;
    }
    ++gate_->terminations;
    gate_->ended = true;
    gate_->exitCode = exitCode;
    gate_->changed.notify_all();
    return true;
  }
  int ExitCode() override {
    std::lock_guard<std::mutex> guard(gate_->lock);
    return gate_->exitCode;
  }

 private:
  std::shared_ptr<Gate> gate_;
};

// FakeSystem whose started converters are gated processes, one gate per run,
// and whose file map may be written by a converter on a worker thread.
class ConverterSystem : public FakeSystem {
 public:
  std::unique_ptr<HostProcess> RunHidden(const std::string& commandLine) override {
    std::lock_guard<std::mutex> guard(runLock);
    commandLines.push_back(commandLine);
    if (faults.failRun) return nullptr;
    if (onRun) onRun(commandLine);
    gates.push_back(std::make_shared<GatedProcess::Gate>());
    if (endAtOnce) gates.back()->End(exitCode);
    started.notify_all();
    return std::make_unique<GatedProcess>(gates.back());
  }
  // Run i's gate, once that converter has started (up to 10 s).
  std::shared_ptr<GatedProcess::Gate> Gate(size_t i) {
    std::unique_lock<std::mutex> guard(runLock);
    if (!started.wait_for(guard, std::chrono::seconds(10), [&] { return gates.size() > i; }))
      throw std::runtime_error("converter " + std::to_string(i) + " never started");
    return gates.at(i);
  }

  // Ends every converter still running, so no worker is left waiting.
  void EndAll(int code) {
    std::lock_guard<std::mutex> guard(runLock);
    for (auto& gate : gates) gate->End(code);
  }

  bool endAtOnce = true;  // false: each converter runs until its gate ends it
  std::mutex runLock;
  std::condition_variable started;
  std::vector<std::shared_ptr<GatedProcess::Gate>> gates;
};
