// The new-disk dialog under Windows, driven from a second thread the way a
// user would: its texts and size, OK refused until the slice is in the
// folder, Cancel behind the exit confirmation, Browse's folder box, and a
// missing slice found through the dialog by the extractor.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "extract_test_support.h"
#include "setup/data/new_disk_win32.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/gui_support.h"
#include "tools/testdriver/gui_driver_win32.h"

using namespace extract_test;
namespace td = testdriver;

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

std::mutex boxesLock;
std::vector<std::string> boxes;

int RecordBox(const std::u16string& text, const std::u16string&, uint32_t) {
  std::lock_guard<std::mutex> lock(boxesLock);
  boxes.push_back(Utf16ToUtf8(text));
  return MsgBox::kIdOk;
}

size_t BoxCount() {
  std::lock_guard<std::mutex> lock(boxesLock);
  return boxes.size();
}

std::string Marked(int index, std::initializer_list<std::string_view> args = {}) {
  return Utf16ToUtf8(ActiveMessages().FormatMessageText(index, args));
}

struct DialogSearch {
  HWND except;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char className[32] = {};
  GetClassNameA(window, className, sizeof className);
  if (window != search->except && process == GetCurrentProcessId() && IsWindowVisible(window) &&
      std::string(className) == "#32770") {
    search->found.push_back(window);
  }
  return TRUE;
}

// Visible dialog boxes of this process other than the given one.
std::vector<HWND> OtherDialogs(HWND except) {
  DialogSearch search{except, {}};
  EnumWindows(&CollectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string SelectedTreeText(HWND tree) {
  char text[MAX_PATH] = {};
  TVITEMA item{};
  item.mask = TVIF_TEXT;
  item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
  item.pszText = text;
  item.cchTextMax = sizeof text;
  if (!item.hItem || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return "";
  return text;
}

class NewDiskDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadMarkedMessages();
    LastDiskFolder().clear();
    boxes.clear();
    SetMessageBoxShower(&RecordBox);
  }
  void TearDown() override {
    SetMessageBoxShower(nullptr);
    LastDiskFolder().clear();
  }

  // Runs the dialog on this thread while `drive` works it from another.
  std::optional<std::string> Run(const std::function<void(HWND)>& drive, const TNewDiskDialogOptions& options = {}) {
    std::thread driver([&] {
      HWND dialog = td::FindTopWindow({"#32770", Marked(Msg::NewDiskTitle), false, GetCurrentProcessId()}, 10000);
      if (!dialog) {
        ADD_FAILURE() << "no dialog";
        return;
      }
      try {
        drive(dialog);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
      // A test that failed half-way must not leave the dialog waiting.
      if (!td::WaitWindowClosed(dialog, 3000)) {
        ADD_FAILURE() << "the dialog is still open";
        for (HWND box : OtherDialogs(dialog)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
        Sleep(500);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    });
    std::optional<std::string> result;
    try {
      result = SelectDisk(2, "setup-2.bin", folder.path(), options);
    } catch (...) {
      driver.join();
      throw;
    }
    driver.join();
    return result;
  }

  // Generous: under a full parallel test run Wine's folder browser takes
  // many seconds to fill its tree.
  static void WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2400 && !condition(); i++) Sleep(25);
  }

  ScratchDir folder;
};

TEST_F(NewDiskDialog, ShowsItsTextsAtItsSize) {
  const auto result = Run([&](HWND dialog) {
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, kNewDiskSelectDiskLabelId)),
              Marked(Msg::NewDiskSelectDisk, {"2"}));
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, kNewDiskPathLabelId)), Marked(Msg::NewDiskPathLabel));
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, kNewDiskPathEditId)), folder.path());
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, kNewDiskBrowseButtonId)), Marked(Msg::ButtonBrowse));
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, IDOK)), Marked(Msg::ButtonOK));
    EXPECT_EQ(td::GetText(td::FindControlById(dialog, IDCANCEL)), Marked(Msg::ButtonCancel));
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDOK);
    RECT client;
    GetClientRect(dialog, &client);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(client.right, MulDiv(377, dpi, 96));
    EXPECT_EQ(client.bottom, MulDiv(169, dpi, 96));
    td::ClickButtonById(dialog, IDCANCEL);
  });
  EXPECT_FALSE(result);
}

// A pixel of a 24-bit bottom-up screenshot, by screen coordinates.
COLORREF ScreenshotPixel(const std::string& bmp, int x, int y) {
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
  std::memcpy(&file, bmp.data(), sizeof file);
  std::memcpy(&info, bmp.data() + sizeof file, sizeof info);
  const size_t stride = (size_t(info.biWidth) * 3 + 3) & ~size_t(3);
  const int column = x - GetSystemMetrics(SM_XVIRTUALSCREEN);
  const int row = info.biHeight - 1 - (y - GetSystemMetrics(SM_YVIRTUALSCREEN));
  const auto* pixel =
      reinterpret_cast<const uint8_t*>(bmp.data() + file.bfOffBits + size_t(row) * stride + size_t(column) * 3);
  return RGB(pixel[2], pixel[1], pixel[0]);
}

TEST_F(NewDiskDialog, ShowsTheDiskPictureWithItsBlueInTheDialogColour) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ASSERT_NE(face, RGB(0, 0, 255));
  ScratchDir shots;
  Run([&](HWND dialog) {
    HWND picture = td::FindControlById(dialog, kNewDiskPictureId);
    EXPECT_TRUE(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
    RECT box;
    GetWindowRect(picture, &box);
    EXPECT_EQ(box.right - box.left, 48);
    EXPECT_EQ(box.bottom - box.top, 48);
    // Pixels of the picture's map: its corner is see-through, then outline,
    // body, shutter and label in their own colours.
    struct Expected {
      int x, y;
      COLORREF colour;
    };
    const Expected expected[] = {{0, 0, face},          {47, 47, face},          {44, 3, face},
                                 {4, 3, RGB(16, 20, 32)}, {8, 20, RGB(52, 64, 92)}, {20, 8, RGB(196, 200, 208)},
                                 {20, 30, RGB(248, 248, 244)}};
    // The screen is shared with the other tests' windows, and a loaded
    // machine paints late: the dialog goes on top, and the picture is taken
    // again until it shows the dialog painted (or the time is up).
    SetWindowPos(dialog, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    std::string shot;
    for (int attempt = 0; attempt < 40; attempt++) {
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
      Sleep(250);
      td::SaveScreenshot(shots.file("dialog.bmp"));
      shot = ReadWholeFile(shots.file("dialog.bmp"));
      bool painted = true;
      for (const auto& e : expected) painted &= ScreenshotPixel(shot, box.left + e.x, box.top + e.y) == e.colour;
      if (painted) break;
    }
    // Not on top of other tests' pictures any longer than its own takes.
    SetWindowPos(dialog, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (const auto& e : expected) {
      EXPECT_EQ(ScreenshotPixel(shot, box.left + e.x, box.top + e.y), e.colour) << e.x << "," << e.y;
    }
    int blue = 0, seeThrough = 0;
    for (int y = 0; y < 48; y++) {
      for (int x = 0; x < 48; x++) {
        const COLORREF pixel = ScreenshotPixel(shot, box.left + x, box.top + y);
        blue += pixel == RGB(0, 0, 255);
        seeThrough += pixel == face;
      }
    }
    EXPECT_EQ(blue, 0);
    EXPECT_GT(seeThrough, 300);  // the margins and the cut corner
    td::ClickButtonById(dialog, IDCANCEL);
  });
}

TEST_F(NewDiskDialog, IsCentredOnTheWizardWindow) {
  HWND wizard = CreateWindowExW(0, L"STATIC", L"wizard", WS_POPUP | WS_VISIBLE, 40, 60, 600, 400, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(wizard);
  TNewDiskDialogOptions options;
  options.OwnerWindow = wizard;
  Run(
      [&](HWND dialog) {
        RECT box;
        GetWindowRect(dialog, &box);
        EXPECT_NEAR((box.left + box.right) / 2, 40 + 300, 1);
        EXPECT_NEAR((box.top + box.bottom) / 2, 60 + 200, 1);
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), wizard);
        td::ClickButtonById(dialog, IDCANCEL);
      },
      options);
  DestroyWindow(wizard);
}

TEST_F(NewDiskDialog, OkNeedsTheFileInTheFolderGiven) {
  ScratchDir media;
  WriteWholeFile(media.file("setup-2.bin"), "slice");
  const auto result = Run([&](HWND dialog) {
    td::ClickButtonById(dialog, IDOK);  // the suggested folder lacks the file
    WaitFor([] { return BoxCount() == 1; });
    EXPECT_TRUE(IsWindow(dialog));
    td::SetText(td::FindControlById(dialog, kNewDiskPathEditId), "  " + media.path() + "\\  ");
    td::ClickButtonById(dialog, IDOK);
  });
  ASSERT_EQ(BoxCount(), 1u);
  EXPECT_EQ(boxes[0], Marked(Msg::NewDiskFileNotInDir, {"setup-2.bin", folder.path()}));
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, ExpandFileName(media.path()));
}

TEST_F(NewDiskDialog, CancelAndEscapeCloseOnlyWhenExitIsConfirmed) {
  std::atomic<int> asked{0};
  std::atomic<bool> confirm{false};
  TNewDiskDialogOptions options;
  options.ConfirmExit = [&] {
    asked++;
    return confirm.load();
  };
  const auto result = Run(
      [&](HWND dialog) {
        td::ClickButtonById(dialog, IDCANCEL);
        WaitFor([&] { return asked == 1; });
        td::SendKeysTo(td::FindControlById(dialog, kNewDiskPathEditId), "{ESC}");
        WaitFor([&] { return asked == 2; });
        EXPECT_TRUE(IsWindow(dialog));
        confirm = true;
        PostMessageW(dialog, WM_CLOSE, 0, 0);
      },
      options);
  EXPECT_FALSE(result);
  EXPECT_EQ(asked, 3);
}

TEST_F(NewDiskDialog, BrowseOpensTheFolderBoxTitledAndStartingAtTheFolder) {
  const auto result = Run([&](HWND dialog) {
    const std::string leaf = std::filesystem::path(folder.path()).filename().string();
    HWND browser = nullptr;
    HWND tree = nullptr;
    // Wine's folder browser, under a full parallel run, now and then opens
    // on the desktop without taking the folder it is given; the box is then
    // closed and opened again, at most three times.
    for (int attempt = 0; attempt < 3; attempt++) {
      if (browser) {
        td::ClickButtonById(browser, IDCANCEL);
        ASSERT_TRUE(td::WaitWindowClosed(browser, 30000));
      }
      td::ClickButtonById(dialog, kNewDiskBrowseButtonId);
      browser = nullptr;
      for (int i = 0; i < 2400 && !browser; i++) {
        Sleep(25);
        const auto others = OtherDialogs(dialog);
        if (!others.empty()) browser = others.front();
      }
      ASSERT_TRUE(browser);
      EXPECT_TRUE(td::FindControl(browser, "", Marked(Msg::NewDiskBrowseTitle)));
      // The starting folder is selected once the tree is filled.
      tree = td::FindControl(browser, "SysTreeView32", "");
      ASSERT_TRUE(tree);
      for (int i = 0; i < 800 && SelectedTreeText(tree) != leaf; i++) Sleep(25);
      if (SelectedTreeText(tree) == leaf) break;
    }
    EXPECT_EQ(SelectedTreeText(tree), leaf);
    td::ClickDefaultButton(browser);
    ASSERT_TRUE(td::WaitWindowClosed(browser, 30000));
    EXPECT_EQ(NormalizeDiskFolder(td::GetText(td::FindControlById(dialog, kNewDiskPathEditId))),
              ExpandFileName(folder.path()));
    td::ClickButtonById(dialog, IDOK);  // the folder lacks the file
    WaitFor([] { return BoxCount() == 1; });
    td::ClickButtonById(dialog, IDCANCEL);
  });
  EXPECT_FALSE(result);
}

TEST_F(NewDiskDialog, ExtractorFindsAMovedSliceThroughIt) {
  Layout layout;
  layout.sliceSize = 3000;
  const FileSet set = WriteFileSet(folder.path(), layout);
  ScratchDir media;
  for (uint32_t i = 1; i < set.sliceCount; i++) {
    std::filesystem::rename(SliceFile(set, i), media.file(SliceFileName("setup", i, 1)));
  }
  TFileExtractorSettings settings = SettingsFor(set, layout);
  settings.NewDiskPrompt = NewDiskDialogPrompt({});
  TFileExtractor extractor(settings, RealSystemFiles(), RealSystemApi().memory);
  std::thread driver([&] {
    HWND dialog = td::FindTopWindow({"#32770", Marked(Msg::NewDiskTitle), false, GetCurrentProcessId()}, 10000);
    if (!dialog) return ADD_FAILURE() << "no dialog", void();
    td::SetText(td::FindControlById(dialog, kNewDiskPathEditId), media.path());
    td::ClickButtonById(dialog, IDOK);
  });
  for (size_t i = 0; i < set.locations.size(); i++) {
    EXPECT_EQ(Extract(extractor, set.locations[i], folder.file("out")), set.contents[i]);
  }
  driver.join();
  EXPECT_EQ(LastDiskFolder(), ExpandFileName(media.path()));
}

TEST(NormalizeDiskFolder, TrimsAndDropsTheTrailingBackslashUnlessRoot) {
  EXPECT_EQ(NormalizeDiskFolder("  C:\\media\\disk2\\ "), "C:\\media\\disk2");
  EXPECT_EQ(NormalizeDiskFolder("C:\\"), "C:\\");
  EXPECT_EQ(NormalizeDiskFolder("C:\\a\\..\\b"), "C:\\b");
  EXPECT_EQ(NormalizeDiskFolder("   "), "");
}

}  // namespace
