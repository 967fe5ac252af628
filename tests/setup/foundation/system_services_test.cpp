// The restart's failure handling and free disk space.
#include <gtest/gtest.h>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/redirection.h"
#include "setup/foundation/system_services.h"
#include "tests/setup/foundation/marked_messages.h"
#include "tests/common/test_paths.h"

TEST(RestartComputer, AnyFailedStepWarnsWithMessages66And68) {
  LoadMarkedMessages();
  struct Case {
    const char* what;
    bool privilege;
    bool reboot;
    bool rebootAsked;
    bool warned;
  };
  const Case cases[] = {
      {"restart requested", true, true, true, false},
      {"privilege refused", false, true, false, true},
      {"reboot refused", true, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool rebootAsked = false;
    std::vector<std::u16string> warnings;
    RestartComputerWith(TRestartSteps{
        [&] { return c.privilege; },
        [&] {
          rebootAsked = true;
          return c.reboot;
        },
        [&](const std::u16string& text, const std::u16string& caption) {
          warnings.push_back(text);
          warnings.push_back(caption);
        },
    });
    EXPECT_EQ(rebootAsked, c.rebootAsked);
    if (c.warned) {
      EXPECT_EQ(warnings,
                (std::vector<std::u16string>{u"ErrorRestartingComputer %1|%2|%3", u"ErrorTitle %1|%2|%3"}));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
  ActiveMessages().Clear();
}

TEST(DiskSpace, ReportsTheDiskOfAFolder) {
  ScratchDir dir;
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(GetSpaceOnDisk(false, dir.path(), freeBytes, totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  EXPECT_FALSE(GetSpaceOnDisk(false, dir.file("missing") + PathSeparator() + "deeper", freeBytes, totalBytes));
  if (!RedirectionSwitchAvailable()) {
    EXPECT_FALSE(GetSpaceOnDisk(true, dir.path(), freeBytes, totalBytes));
    EXPECT_EQ(LastErrorCode(), kErrorInvalidFunction);
  }
}
