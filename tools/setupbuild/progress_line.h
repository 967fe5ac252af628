// The progress bar of setuptool build: percent, bytes and rate on one line
// redrawn in place, at most ten times a second, ended by a line break when
// the work is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TTerminalProgress {
 public:
  explicit TTerminalProgress(std::FILE* out) : out_(out), start_(std::chrono::steady_clock::now()) {}
  void Update(uint64_t done, uint64_t total);
  // The final line, when anything was drawn.
  void Finish();

  // The line for a state, without the carriage return: for tests.
  static std::string Line(uint64_t done, uint64_t total, double seconds);

 private:
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  bool drawn_ = false;
  uint64_t done_ = 0, total_ = 0;
};
