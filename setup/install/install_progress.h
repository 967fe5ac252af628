// The installing page's progress bar: a 64-bit byte counter against a total
// fixed once, both shifted down until the bar's 32-bit range holds them.
#pragma once

#include <cstdint>

class TInstallUi;

class TInstallProgress {
 public:
  explicit TInstallProgress(TInstallUi& ui) : ui_(ui) {}

  // Fixes the total and shows the bar at 0.
  void SetMaximum(uint64_t total);
  // Both move the bar and let the windows process messages, which raises
  // EAbort when the user cancelled.
  void Add(uint64_t count);
  void Set(uint64_t value);

  uint64_t Value() const { return value_; }
  uint64_t Maximum() const { return total_; }
  // The bar as shown: the reduced total and the shifted position.
  uint32_t BarMaximum() const { return uint32_t(total_ >> shift_); }
  uint32_t BarPosition() const;

 private:
  void show();

  TInstallUi& ui_;
  uint64_t total_ = 0;
  uint64_t value_ = 0;
  int shift_ = 0;
};
