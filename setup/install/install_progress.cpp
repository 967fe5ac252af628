#include "setup/install/install_progress.h"

#include "setup/install/install_ui.h"

namespace {
constexpr uint64_t kBarLimit = 0x10000000;
}  // namespace

void TInstallProgress::SetMaximum(uint64_t total) {
  total_ = total;
  value_ = 0;
  shift_ = 0;
  for (uint64_t reduced = total; reduced >= kBarLimit; reduced >>= 1) shift_++;
  show();
}

void TInstallProgress::Add(uint64_t count) {
  value_ += count;
  show();
  ui_.ProcessMessages();
}

void TInstallProgress::Set(uint64_t value) {
  value_ = value;
  show();
  ui_.ProcessMessages();
}

uint32_t TInstallProgress::BarPosition() const {
  // A counter past the total (an external file larger than its stated size)
  // keeps the bar full instead of wrapping.
  const uint64_t position = value_ >> shift_;
  return position > BarMaximum() ? BarMaximum() : uint32_t(position);
}

void TInstallProgress::show() { ui_.SetProgress(BarPosition(), BarMaximum()); }
