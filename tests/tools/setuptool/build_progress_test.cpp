// The build's progress line: percent, bar, bytes and rate, and the end of
// the work whatever the counts say.
#include "tools/setupbuild/progress_line.h"

#include <gtest/gtest.h>

namespace {

struct ProgressCase {
  uint64_t done, total;
  double seconds;
  const char* line;
};

const ProgressCase kProgress[] = {
    {0, 10 << 20, 0, "  0% [                              ] 0.0 MB of 10.0 MB"},
    {5 << 20, 10 << 20, 2, " 50% [###############               ] 5.0 MB of 10.0 MB, 2.5 MB/s"},
    {10 << 20, 10 << 20, 4, "100% [##############################] 10.0 MB of 10.0 MB, 2.5 MB/s"},
    {0, 0, 1, "100% [##############################] 0.0 MB of 0.0 MB, 0.0 MB/s"},
    {12 << 20, 10 << 20, 1, "100% [##############################] 12.0 MB of 10.0 MB, 12.0 MB/s"},
};

TEST(BuildProgress, TheLineShowsPercentBytesAndRate) {
  for (const ProgressCase& c : kProgress) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(TTerminalProgress::Line(c.done, c.total, c.seconds), c.line);
  }
}

TEST(BuildProgress, TheLineIsRedrawnInPlaceAndEndedOnce) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    TTerminalProgress progress(out);
    progress.Update(1, 4);
    progress.Update(2, 4);  // too soon after the first: not drawn
    progress.Update(4, 4);  // the end is always drawn
    progress.Finish();
  }
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text += char(c);
  std::fclose(out);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 3);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find(" 50%"), std::string::npos);
}

}  // namespace
