// The waiting uninstaller on the real file system: one replacing move puts
// it in place, and a program that is read-only or held open stays as it was
// until the user's Retry finds the way free.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>

#include "setup/foundation/errors.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/install/uninstaller_files.h"
#include "tests/common/held_file.h"
#include "tests/setup/install/install_fakes.h"
#include "tests/setup/install/real_install_rig_win32.h"

namespace {

// Runs PutWaitingUninstallerInPlace on real files whose target is free, read-only or held open.
// Each obstacle is a shared_ptr whose release removes it, and gBeforeAnswer releases it from
// inside the message box, so the Retry that follows finds the way free. The globals link the box
// function to the test, since a plain function carries no state, and each case sets them anew.
int gBoxes = 0;
std::function<void()> gBeforeAnswer;
int RetryOnce(const std::u16string&, const std::u16string&, uint32_t) {
  if (gBeforeAnswer) gBeforeAnswer();
  // Only the first box gets Retry; a move that keeps failing is then cancelled instead of looping.
  return ++gBoxes == 1 ? MsgBox::kIdRetry : MsgBox::kIdCancel;
}

TEST(RealUninstallerFiles, TheWaitingProgramReplacesTheOldOneOnlyWhenItMay) {
  LoadEnglishMessages();
  SetMessageBoxShower(&RetryOnce);
  struct Case {
    const char* what;
    std::function<std::shared_ptr<void>(const std::string& exe)> block;  // freed by the Retry
  };
  const Case cases[] = {
      {"free", [](const std::string&) { return std::shared_ptr<void>(); }},
      {"read-only",
       [](const std::string& exe) {
         SetFileAttributesA(exe.c_str(), FILE_ATTRIBUTE_READONLY);
         // The int is a mere carrier: its non-null pointer marks the case as blocked, and its
         // deleter makes the file writable again.
         return std::shared_ptr<void>(new int(0), [exe](void* p) {
           SetFileAttributesA(exe.c_str(), FILE_ATTRIBUTE_NORMAL);
           delete static_cast<int*>(p);
         });
       }},
      {"held open", [](const std::string& exe) { return std::shared_ptr<void>(std::make_shared<THeldFile>(exe)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RealInstallRig rig;
    CreateDirectoryA(rig.app.c_str(), nullptr);
    const std::string exe = rig.app + "\\unins000.exe";
    const std::string waiting = rig.app + "\\zs-WAIT1.tmp";
    WriteWholeFile(exe, "old program");
    WriteWholeFile(waiting, "new program");
    rig.context.uninstaller.Exe = exe;
    rig.context.uninstaller.WaitingExe = waiting;
    std::shared_ptr<void> block = c.block(exe);
    // Noted now, because the box resets block and it would read as null afterwards.
    const bool blocked = block != nullptr;
    gBoxes = 0;
    gBeforeAnswer = [&] {
      block.reset();
      EXPECT_EQ(ReadWholeFile(exe), "old program");  // refused, not half done
    };
    PutWaitingUninstallerInPlace(rig.context);
    EXPECT_EQ(gBoxes, blocked ? 1 : 0);
    EXPECT_EQ(ReadWholeFile(exe), "new program");
    EXPECT_EQ(GetFileAttributesA(waiting.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  // The function refers to locals of the loop body, which no longer exist.
  gBeforeAnswer = nullptr;
  SetMessageBoxShower(nullptr);
}

}  // namespace
