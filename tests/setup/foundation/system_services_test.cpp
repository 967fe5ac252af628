// The restart's failure handling, over the fake processes facet.
#include "setup/foundation/system_services.h"

#include <gtest/gtest.h>

#include "tests/common/fake_system_api.h"
#include "tests/setup/foundation/marked_messages.h"

TEST(RestartComputer, AnyFailedStepWarnsWithItsMessages) {
  LoadMarkedMessages();
  struct Case {
    const char* what;
    uint64_t failedCall;  // of the processes facet; 0: none
    uint64_t callsMade;
    bool warned;
  };
  const Case cases[] = {
      {"restart requested", 0, 2, false},
      {"privilege refused", 1, 1, true},
      {"restart refused", 2, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSystemApi system;
    if (c.failedCall != 0) system.FailCall(FakeFacet::Processes, c.failedCall, kErrorAccessDenied);
    std::vector<std::u16string> warnings;
    RestartComputerWith(system.api().processes, [&](const std::u16string& text, const std::u16string& caption) {
      warnings.push_back(text);
      warnings.push_back(caption);
    });
    EXPECT_EQ(system.CallCount(FakeFacet::Processes), c.callsMade);
    EXPECT_EQ(system.restartRequested, !c.warned);
    if (c.warned) {
      EXPECT_EQ(warnings,
                (std::vector<std::u16string>{u"ErrorRestartingComputer %1|%2|%3", u"ErrorTitle %1|%2|%3"}));
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
  ActiveMessages().Clear();
}
