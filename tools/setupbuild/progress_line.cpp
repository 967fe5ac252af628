// Drawing the build's progress line.
#include "tools/setupbuild/progress_line.h"

namespace {

constexpr int kBarWidth = 30;

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

// The fraction is capped at 1 when done exceeds total, and a total of 0 counts as complete, which
// avoids a division by zero. With done 1572864, total 3145728 and 1 second, the bar has 15 of 30
// marks and the text is " 50%", "1.5 MB of 3.0 MB, 1.5 MB/s".
std::string TTerminalProgress::Line(uint64_t done, uint64_t total, double seconds) {
  const double fraction = total == 0 ? 1.0 : double(done > total ? total : done) / double(total);
  const int filled = int(fraction * kBarWidth);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(kBarWidth - filled), ' ');
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", int(fraction * 100));
  std::string line = std::string(percent) + " [" + bar + "] " + megabytes(done) + " of " + megabytes(total);
  if (seconds > 0) line += ", " + megabytes(uint64_t(double(done) / seconds)) + "/s";
  return line;
}

void TTerminalProgress::Update(uint64_t done, uint64_t total) {
  done_ = done;
  total_ = total;
  const auto now = std::chrono::steady_clock::now();
  // The first call and one that reaches the total are drawn whatever the time; a skipped call has
  // still stored its counts above.
  if (drawn_ && now - lastDrawn_ < std::chrono::milliseconds(100) && done < total) return;
  lastDrawn_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The blanks wipe what a longer earlier line left.
  std::fprintf(out_, "\r%s   ", Line(done, total, seconds).c_str());
  std::fflush(out_);
}

// Passes the total as both counts, so the last line reads 100% even when the latest Update was
// skipped or fell short.
void TTerminalProgress::Finish() {
  if (!drawn_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  std::fprintf(out_, "\r%s   \n", Line(total_, total_, seconds).c_str());
  std::fflush(out_);
}
