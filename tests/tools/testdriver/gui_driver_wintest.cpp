// The GUI driver against a real window program in another process: finding
// its window, reading and typing into its controls, clicking through its
// message box to its exit code, list, combo, tree and check-list items, keys
// and accelerators, timeouts, and screenshots.
#include "tools/testdriver/gui_driver_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>

#include "tests/common/gui_support.h"
#include "tests/common/process_support_win32.h"
#include "tests/common/test_paths.h"

using namespace testdriver;

namespace {

// Most tests start a separate fixture program, find its window by class, title and process id, act
// on it through the driver, and then judge the result by what the driver reads back or by the
// program's exit code. Start has to run first in each fixture test, since it fills the process,
// window and edit handles that the other helpers use. Effects that arrive later are polled for up
// to a deadline rather than checked once. The plain TEST cases need no fixture program: they cover
// key parsing, handle text, the check-list answer encoding and a failing screenshot path. The
// constant below exists for the call in its initialiser, which runs during static initialisation.
const bool kGuiSupport = InstallGuiTestSupport();

// The limit for waits that are expected to succeed. Checks that expect nothing to happen pass
// their own short timeouts, 0 to 300 ms, because they use up the whole wait when they pass.
constexpr DWORD kAppearMs = 20000;  // Wine starts a process in well under this
constexpr char kFixtureClass[] = "ZelkFixtureWindow";
constexpr int kEditId = 101, kQuitId = 103;
constexpr int kListId = 106, kComboId = 107, kTreeId = 108, kCheckListId = 109, kChoiceId = 110;
// The fixture has to paint exactly this colour, since the screenshot test compares a single pixel
// with it for equality.
constexpr COLORREF kFixtureBackground = RGB(0x20, 0xA0, 0x60);

// One running fixture program with a caption no other test uses.
class FixtureApp : public testing::Test {
 protected:
  // Process id plus a running counter keeps captions distinct between parallel test programs and
  // between tests in one, for example "Zelk Fixture 1234-0" and then "Zelk Fixture 1234-1". A
  // failed ASSERT only returns from this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  void Start(const std::vector<std::string>& extra = {}) {
    static std::atomic<int> counter{0};
    title_ = "Zelk Fixture " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
    std::vector<std::string> argv = {ProgramBeside("fixture_app"), "--title", title_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    process_.emplace(ChildProcess::Start(argv));
    // The process must already be started here, because its id is part of the search. The false
    // asks for the exact title, not a part of it.
    window_ = FindTopWindow({kFixtureClass, title_, false, static_cast<DWORD>(process_->pid())}, kAppearMs);
    ASSERT_NE(window_, nullptr) << "the fixture's window did not appear";
    edit_ = FindControlById(window_, kEditId);
    ASSERT_NE(edit_, nullptr);
  }
  // #32770 is the system's window class for dialogs, message boxes included. The caption repeats
  // the unique title, so another test's box cannot match. Gives null when no box appears in time,
  // which callers assert on.
  HWND WaitForGreeting() {
    return FindTopWindow({"#32770", title_ + " - Greeting", false, static_cast<DWORD>(process_->pid())},
                         kAppearMs);
  }
  // A wait of zero only polls: no value means that there is no exit code yet.
  bool Running() { return !process_->Wait(0).has_value(); }
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The test therefore goes on with a null handle after the failure is recorded.
  HWND Control(int id) {
    HWND control = FindControlById(window_, id);
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
  }
  // What the fixture's label says the user chose last, once it says so.
  bool ChoiceBecomes(const std::string& expected) {
    return Eventually([&] { return GetText(Control(kChoiceId)) == expected; });
  }

  // Posted keys and notifications are handled when the fixture's loop gets
  // to them.
  static bool Eventually(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAppearMs);
    while (!holds()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      Sleep(20);
    }
    return true;
  }

  std::string title_;
  // Optional because the process exists only once Start has run; the helpers dereference it
  // without a check.
  std::optional<ChildProcess> process_;
  // Both handles name windows of the other process. They go stale when it closes them, so tests
  // use them only while the program is up or to wait for its end.
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
};

TEST_F(FixtureApp, FindsTheWindowByClassTitleAndProcess) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const DWORD pid = static_cast<DWORD>(process_->pid());
  EXPECT_EQ(FindTopWindow({"zelkfixturewindow", title_, false, pid}, 0), window_) << "class names ignore case";
  // Dropping the first five characters, "Zelk ", leaves a title that matches only as a part. The
  // true allows that, and the empty class name leaves the class open; the next line shows that the
  // same text fails as an exact title.
  EXPECT_EQ(FindTopWindow({"", title_.substr(5), true, pid}, 0), window_);
  EXPECT_EQ(FindTopWindow({kFixtureClass, title_.substr(5), false, pid}, 0), nullptr) << "exact title";
  // Class and title are right here, so only the process id can rule the window out.
  EXPECT_EQ(FindTopWindow({kFixtureClass, title_, false, pid + 4}, 0), nullptr) << "other process";
  EXPECT_EQ(FindTopWindow({"Button", title_, false, pid}, 0), nullptr) << "other class";
}

// Controls are compared by position, so their order counts too. Hidden and disabled ones must be
// listed like the others.
TEST_F(FixtureApp, ListsControlsWithTheirState) {
  ASSERT_NO_FATAL_FAILURE(Start());
  struct Expected {
    const char* cls;
    int id;
    const char* text;
    bool visible, enabled;
  };
  const Expected expected[] = {
      {"Edit", 101, "hello", true, true},       {"Button", 102, "&Greet", true, true},
      {"Button", 103, "&Quit", true, true},     {"Button", 104, "Disabled", true, false},
      {"Static", 105, "hidden", false, true},
  };
  const std::vector<ControlInfo> controls = ListControls(window_);
  // Has to be fatal: the loop below indexes the expected array by the number of controls found.
  ASSERT_EQ(controls.size(), std::size(expected));
  for (size_t i = 0; i < controls.size(); ++i) {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(controls[i].className, expected[i].cls);
    EXPECT_EQ(controls[i].id, expected[i].id);
    EXPECT_EQ(controls[i].text, expected[i].text);
    EXPECT_EQ(controls[i].visible, expected[i].visible);
    EXPECT_EQ(controls[i].enabled, expected[i].enabled);
    EXPECT_EQ(controls[i].parent, window_);
  }
  EXPECT_EQ(FindControl(window_, "Button", "Quit"), FindControlById(window_, kQuitId)) << "mnemonic ignored";
  EXPECT_EQ(FindControl(window_, "Static", "Quit"), nullptr);
}

TEST_F(FixtureApp, TypedTextShowsInTheMessageBoxAndOkEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SetText(edit_, "");
  EXPECT_EQ(GetText(edit_), "");
  // The bytes C3 B6 are the UTF-8 form of one letter. The keys give W, ö, r, l, x; the backspace
  // removes the x, and d completes the word.
  SendKeysTo(edit_, "W\xC3\xB6rlx{BS}d");  // "Wörld" with a correction
  EXPECT_EQ(GetText(edit_), "W\xC3\xB6rld");

  ClickButton(window_, "Greet");
  HWND box = WaitForGreeting();
  ASSERT_NE(box, nullptr) << "no message box";
  EXPECT_EQ(MessageBoxText(box), "Hello, W\xC3\xB6rld!");
  ClickButton(box, "OK");

  EXPECT_TRUE(WaitWindowClosed(window_, kAppearMs));
  // Code 3 is the ending through OK in the message box, while the Quit button gives 4, so the code
  // also tells which way the program ended.
  EXPECT_EQ(WaitProcessExit(ProcessHandle(*process_), kAppearMs), std::optional<DWORD>(3));
}

TEST_F(FixtureApp, EnterPressesTheDefaultButtonAndEscapeCancelsTheBox) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SendKeysTo(edit_, "{ENTER}");
  HWND box = WaitForGreeting();
  ASSERT_NE(box, nullptr) << "Enter did not press Greet";
  // The name is the edit's initial text, "hello", which this test leaves untouched.
  EXPECT_EQ(MessageBoxText(box), "Hello, hello!");

  SendKeysTo(box, "{ESC}");
  EXPECT_TRUE(WaitWindowClosed(box, kAppearMs));
  EXPECT_TRUE(IsWindow(window_));
  EXPECT_TRUE(Running()) << "Cancel must keep the program open";

  // Cancel left the program running, so it can still be ended here by its own button, with code 4.
  ClickButtonById(window_, kQuitId);
  EXPECT_EQ(WaitProcessExit(ProcessHandle(*process_), kAppearMs), std::optional<DWORD>(4));
}

TEST_F(FixtureApp, ClicksTheDefaultButtonOfTheWindowAndOfItsMessageBox) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ClickDefaultButton(window_);
  HWND box = WaitForGreeting();
  ASSERT_NE(box, nullptr) << "the default button is Greet";
  ClickDefaultButton(box);  // OK, which ends the program
  // Code 3 needs both clicks to have worked: the first opened the box and the second chose OK in
  // it.
  EXPECT_EQ(WaitProcessExit(ProcessHandle(*process_), kAppearMs), std::optional<DWORD>(3));
}

TEST_F(FixtureApp, RefusesButtonsThatCannotBeClicked) {
  ASSERT_NO_FATAL_FAILURE(Start());
  EXPECT_THROW(ClickButton(window_, "Disabled"), GuiDriverError);
  EXPECT_THROW(ClickButton(window_, "No Such Button"), GuiDriverError);
  EXPECT_THROW(ClickButtonById(window_, 999), GuiDriverError);
  EXPECT_THROW(MessageBoxText(window_), GuiDriverError) << "not a message box";
  EXPECT_THROW(ClickDefaultButton(edit_), GuiDriverError) << "an edit has no default button";
  // The 300 ms give a click that went through by mistake time to end the program. Running then
  // confirms that it is still there.
  EXPECT_EQ(WaitProcessExit(ProcessHandle(*process_), 300), std::nullopt);
  EXPECT_TRUE(Running());
}

using Texts = std::vector<std::string>;

TEST_F(FixtureApp, ReadsListAndComboItemsAndSelectsThemAsAClickWould) {
  ASSERT_NO_FATAL_FAILURE(Start({"--lists"}));
  HWND list = Control(kListId), combo = Control(kComboId);
  EXPECT_EQ(ListItems(list), (Texts{"Apples", "Pears", "Plums"}));
  // -1 stands for no selection; the list starts that way, while the combo below starts on item 0.
  EXPECT_EQ(SelectedListItem(list), -1);
  SelectListItem(list, "Plums");
  EXPECT_EQ(SelectedListItem(list), 2);
  // Setting a list box's selection by message does not notify its parent. The label changes only
  // if the driver also sends the notification a user's click would cause.
  EXPECT_TRUE(ChoiceBecomes("list: Plums")) << "the parent was not told";
  SelectListItem(list, 0);
  EXPECT_EQ(SelectedListItem(list), 0);
  EXPECT_TRUE(ChoiceBecomes("list: Apples"));

  EXPECT_EQ(ListItems(combo), (Texts{"Full installation", "Compact installation", "Custom installation"}));
  EXPECT_EQ(SelectedListItem(combo), 0);
  SelectListItem(combo, "Custom installation");
  EXPECT_EQ(SelectedListItem(combo), 2);
  EXPECT_TRUE(ChoiceBecomes("combo: Custom installation"));
  EXPECT_EQ(GetText(combo), "Custom installation") << "a drop-down list shows its selection";

  EXPECT_EQ(ListItems(Control(kCheckListId)), (Texts{"Program files", "Help", "Extras", "Full", "Compact"}))
      << "an owner-drawn list that keeps its strings";

  // With three items the valid indexes are 0 to 2, so these lie just outside on either side. -1
  // matters in particular, as a list box takes it as a request to clear the selection.
  for (int index : {-1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_THROW(SelectListItem(list, index), GuiDriverError);
  }
  // "Full" begins "Full installation", so a prefix search such as the combo box's own would accept
  // it.
  EXPECT_THROW(SelectListItem(combo, "Full"), GuiDriverError) << "the whole text, not a part";
  EXPECT_EQ(SelectedListItem(combo), 2) << "a refused choice changes nothing";
}

TEST_F(FixtureApp, WalksATreeThatFillsABranchOnlyWhenItOpens) {
  ASSERT_NO_FATAL_FAILURE(Start({"--lists"}));
  HWND tree = Control(kTreeId);
  EXPECT_EQ(SelectedTreePath(tree), Texts{});
  // Straight to an item of the branch that does not exist before it opens.
  SelectTreeItem(tree, {"Programs", "Accessories", "Paint"});
  EXPECT_EQ(SelectedTreePath(tree), (Texts{"Programs", "Accessories", "Paint"}));
  EXPECT_TRUE(ChoiceBecomes("tree: Paint")) << "the parent was not told";

  // An empty path means the top level here, whereas SelectTreeItem refuses one, as checked further
  // down.
  EXPECT_EQ(TreeChildren(tree, {}), (Texts{"Programs", "Startup"}));
  EXPECT_EQ(TreeChildren(tree, {"Programs"}), (Texts{"Accessories", "Games"}));
  EXPECT_EQ(TreeChildren(tree, {"Programs", "Accessories"}), (Texts{"Notepad", "Paint"}));
  // An item without children gives an empty list, not an error; only a path that does not match
  // throws.
  EXPECT_EQ(TreeChildren(tree, {"Startup"}), Texts{});
  SelectTreeItem(tree, {"Startup"});
  EXPECT_EQ(SelectedTreePath(tree), Texts{"Startup"});

  // Caught by hand instead of with EXPECT_THROW, so that the message can be checked for the whole
  // path, its parts joined by backslashes.
  try {
    SelectTreeItem(tree, {"Programs", "Games", "Chess"});
    ADD_FAILURE() << "selected an item that is not there";
  } catch (const GuiDriverError& e) {
    EXPECT_NE(std::string(e.what()).find("\"Programs\\Games\\Chess\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(TreeChildren(tree, {"programs"}), GuiDriverError) << "texts are compared exactly";
  EXPECT_THROW(SelectTreeItem(tree, {}), GuiDriverError);
  // None of the refused calls above may have moved the selection, not even the one whose first two
  // steps exist.
  EXPECT_EQ(SelectedTreePath(tree), Texts{"Startup"});
}

TEST_F(FixtureApp, ReadsCheckListItemsThroughTheQueryAndSpaceTogglesOne) {
  ASSERT_NO_FATAL_FAILURE(Start({"--lists"}));
  HWND checks = Control(kCheckListId);
  using K = CheckListItemKind;
  using C = CheckListItemCheck;
  // One row for each string of the check list, in the same order. Together they cover the three
  // kinds, the three check states and a disabled item.
  const CheckListItem expected[] = {
      {K::CheckBox, C::Checked, true},   {K::CheckBox, C::Grayed, true},        {K::Group, C::Unchecked, true},
      {K::RadioButton, C::Checked, true}, {K::RadioButton, C::Unchecked, false},
  };
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ReadCheckListItem(checks, i), expected[i]);
  }
  EXPECT_THROW(ReadCheckListItem(checks, 5), GuiDriverError) << "past the last item";
  EXPECT_THROW(ReadCheckListItem(checks, -1), GuiDriverError);
  EXPECT_THROW(ReadCheckListItem(Control(kListId), 0), GuiDriverError) << "a list that does not answer";

  // Keys move the selection as on a list box of one's own, and Space toggles.
  // (Wine's list box only selects its focused item on the first key that
  // finds no selection, so the walk starts at the top.)
  SendKeysTo(checks, "{HOME}");
  EXPECT_TRUE(Eventually([&] { return SelectedListItem(checks) == 0; }));
  // The last item, index 4, is the disabled one; the selection still has to reach it.
  SendKeysTo(checks, "{END}");
  EXPECT_TRUE(Eventually([&] { return SelectedListItem(checks) == 4; }));
  // Item 0 starts checked, so one Space must leave it unchecked, and the selection must stay where
  // it is.
  SendKeysTo(checks, "{HOME}{SPACE}");
  EXPECT_TRUE(Eventually([&] { return ReadCheckListItem(checks, 0).check == C::Unchecked; }));
  EXPECT_EQ(SelectedListItem(checks), 0);
  SendKeysTo(checks, "{DOWN}{SPACE}");
  EXPECT_TRUE(Eventually([&] { return ReadCheckListItem(checks, 1).check == C::Checked; })) << "grayed to checked";
  // Starts from item 1, where the previous keys ended: down to 2, down to 3, up to 2. The result
  // shows that the keys are handled in order and that none is lost.
  SendKeysTo(checks, "{DOWN}{DOWN}{UP}");
  EXPECT_TRUE(Eventually([&] { return SelectedListItem(checks) == 2; }));
}

TEST_F(FixtureApp, ArrowHomeAndEndMoveTheCaretOfAnEdit) {
  ASSERT_NO_FATAL_FAILURE(Start());
  auto caret = [&] {
    DWORD_PTR selection = 0;
    // EM_GETSEL returns the selection's start in the low word and its end in the high word; with
    // nothing selected both are the caret. The timeout keeps a hung fixture from blocking the
    // test.
    SendMessageTimeoutW(edit_, EM_GETSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &selection);
    return static_cast<int>(HIWORD(selection));
  };
  struct Step {
    const char* keys;
    int caret;
  };
  // Each step goes on from the caret the one before left. On the five letters of "hello" that is
  // 0, then 5, then 5 - 2 = 3, then 4, and finally 0 + 1 = 1.
  const Step steps[] = {{"{HOME}", 0}, {"{END}", 5}, {"{LEFT}{LEFT}", 3}, {"{RIGHT}", 4}, {"{HOME}{RIGHT}", 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    SendKeysTo(edit_, step.keys);
    EXPECT_TRUE(Eventually([&] { return caret() == step.caret; })) << "caret at " << caret();
  }
  EXPECT_EQ(GetText(edit_), "hello") << "moving keys type nothing";
}

TEST_F(FixtureApp, AltWithALetterPressesTheButtonOfItsMnemonic) {
  ASSERT_NO_FATAL_FAILURE(Start());
  SendKeysTo(edit_, "{ALT}g");
  HWND box = WaitForGreeting();
  ASSERT_NE(box, nullptr) << "Alt+G did not press &Greet";
  EXPECT_EQ(GetText(edit_), "hello") << "an accelerator is no typed letter";
  // Cancel keeps the program running, which the second accelerator below needs.
  ClickButton(box, "Cancel");
  EXPECT_TRUE(WaitWindowClosed(box, kAppearMs));
  SendKeysTo(edit_, "{ALT}Q");  // mnemonics ignore case
  EXPECT_EQ(WaitProcessExit(ProcessHandle(*process_), kAppearMs), std::optional<DWORD>(4));
}

TEST(CheckListItemQuery, EveryItemSurvivesTheAnswerAndNoStrayAnswerPassesForOne) {
  for (auto kind : {CheckListItemKind::Group, CheckListItemKind::CheckBox, CheckListItemKind::RadioButton})
    for (auto check : {CheckListItemCheck::Unchecked, CheckListItemCheck::Checked, CheckListItemCheck::Grayed})
      for (bool enabled : {false, true}) {
        const CheckListItem item{kind, check, enabled};
        const std::uintptr_t answer = EncodeCheckListItem(item);
        // Zero is the usual result of a message that a window does not handle, so no real item may
        // encode to it.
        EXPECT_NE(answer, 0u);
        EXPECT_EQ(DecodeCheckListItem(answer), std::optional<CheckListItem>(item)) << answer;
      }
  const std::uintptr_t answered = kCheckListItemAnswered;
  // The values built on the marker keep its bits but add others that match no item, so finding the
  // marker alone is not enough to accept an answer.
  for (std::uintptr_t stray : {std::uintptr_t{0}, std::uintptr_t{0x111}, answered | 3, answered | 0x30,
                               answered | 0x200, answered | 0x20000, ~std::uintptr_t{0}}) {
    SCOPED_TRACE(stray);
    EXPECT_EQ(DecodeCheckListItem(stray), std::nullopt);
  }
}

TEST_F(FixtureApp, WaitsEndAtTheirTimeouts) {
  ASSERT_NO_FATAL_FAILURE(Start());
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  EXPECT_EQ(FindTopWindow({"ZelkNoSuchWindowClass", "", false, 0}, 300), nullptr);
  // The lower bound catches a wait that gives up early. The upper one is loose, so that a busy
  // machine does not fail the test.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));

  start = Clock::now();
  EXPECT_FALSE(WaitWindowClosed(window_, 200));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  // Waits by process id here, where the other tests pass a process handle. The time limit below
  // covers this wait and the one before it together.
  EXPECT_EQ(WaitProcessExit(static_cast<DWORD>(process_->pid()), 200), std::nullopt);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

// The colour at screen point (x, y) of a 24-bit bottom-up BMP of the screen.
COLORREF PixelAt(const std::string& bmp, int x, int y) {
  int32_t width, height;
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes (15 + 3) &
  // ~3 = 16.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  // The virtual screen's origin is negative when a monitor lies left of or above the primary one,
  // so it is subtracted to get a position within the picture.
  const int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  // The bottom row comes first in the file: with a height of 1080 and the origin at 0, y = 0 is
  // row 1079 and y = 1079 is row 0.
  const size_t row = static_cast<size_t>(height - 1 - (y - top));
  const auto* p = reinterpret_cast<const unsigned char*>(bmp.data() + 54 + row * stride + (x - left) * 3);
  // A BMP stores blue, green, red, hence the reversed indexes.
  return RGB(p[2], p[1], p[0]);
}

TEST_F(FixtureApp, ScreenshotIsABmpOfTheScreenThatShowsTheWindow) {
  // Topmost keeps ordinary windows from covering the point that is probed.
  ASSERT_NO_FATAL_FAILURE(Start({"--topmost"}));
  ScratchDir dir;
  const std::string file = dir.file("screen.bmp");
  RECT client;
  GetClientRect(window_, &client);
  POINT probe{client.right - 20, client.bottom - 20};  // background, away from the controls
  ClientToScreen(window_, &probe);

  // The window may not have painted yet when it is first found.
  std::string bmp;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Takes new screenshots until the probed pixel has the background colour or ten seconds are
  // over. Running out of time is not reported here; the last check of the test looks at the final
  // picture again.
  do {
    const SIZE size = SaveScreenshot(file);
    EXPECT_EQ(size.cx, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(size.cy, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    bmp = ReadWholeFile(file);
    // PixelAt reads the header without checking the length, so a shorter file has to end the test
    // first.
    ASSERT_GE(bmp.size(), 54u);
  } while (PixelAt(bmp, probe.x, probe.y) != kFixtureBackground && std::chrono::steady_clock::now() < deadline);

  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  std::memcpy(&fh, bmp.data(), sizeof fh);
  std::memcpy(&ih, bmp.data() + sizeof fh, sizeof ih);
  const size_t stride = (static_cast<size_t>(ih.biWidth) * 3 + 3) & ~size_t{3};
  // The letters "BM" read as a little-endian 16-bit number: B is 0x42 and M is 0x4D.
  EXPECT_EQ(fh.bfType, 0x4D42);
  EXPECT_EQ(fh.bfSize, bmp.size());
  EXPECT_EQ(fh.bfOffBits, 54u);
  EXPECT_EQ(ih.biSize, sizeof ih);
  EXPECT_EQ(ih.biWidth, GetSystemMetrics(SM_CXVIRTUALSCREEN));
  EXPECT_EQ(ih.biHeight, GetSystemMetrics(SM_CYVIRTUALSCREEN));
  EXPECT_EQ(ih.biBitCount, 24);
  EXPECT_EQ(ih.biCompression, static_cast<DWORD>(BI_RGB));
  EXPECT_EQ(bmp.size(), 54 + stride * static_cast<size_t>(ih.biHeight));
  EXPECT_EQ(PixelAt(bmp, probe.x, probe.y), kFixtureBackground) << "the window is not in the screenshot";
}

TEST(GuiDriverScreenshot, AFileInAMissingFolderFailsWithoutMakingTheFolder) {
  ScratchDir dir;
  EXPECT_THROW(SaveScreenshot(dir.file("missing\\folder\\screen.bmp")), GuiDriverError);
  // Looks at the outer folder, since creating missing parents would have started with that one.
  EXPECT_EQ(GetFileAttributesA(dir.file("missing").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(GuiDriverKeys, ParsesMovingKeysAndAlt) {
  struct Case {
    const char* keys;
    WORD virtualKey;
    wchar_t character;
    bool alt;
  };
  // Each stroke carries either a virtual key or a character, and the other field is 0. In
  // "{ALT}{}}" the first braces set Alt and "{}}" is a literal closing brace; a percent sign is an
  // ordinary character.
  const Case cases[] = {
      {"{UP}", VK_UP, 0, false},        {"{DOWN}", VK_DOWN, 0, false},   {"{LEFT}", VK_LEFT, 0, false},
      {"{RIGHT}", VK_RIGHT, 0, false},  {"{HOME}", VK_HOME, 0, false},   {"{END}", VK_END, 0, false},
      {"{SPACE}", VK_SPACE, 0, false},  {"{ALT}n", 0, L'n', true},       {"{ALT}{DOWN}", VK_DOWN, 0, true},
      {"{ALT}{}}", 0, L'}', true},      {"%", 0, L'%', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const std::vector<KeyStroke> keys = ParseKeys(c.keys);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].virtualKey, c.virtualKey);
    EXPECT_EQ(keys[0].character, c.character);
    EXPECT_EQ(keys[0].alt, c.alt);
  }
  const std::vector<KeyStroke> keys = ParseKeys("{ALT}ab");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_TRUE(keys[0].alt);
  EXPECT_FALSE(keys[1].alt) << "Alt holds for one key only";
  // Alt needs a key after it and may not be repeated, names are upper case, and an opening brace
  // must be closed.
  for (const char* bad : {"{ALT}", "x{ALT}", "{ALT}{ALT}x", "{alt}x", "{SPACE"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseKeys(bad), GuiDriverError);
  }
}

TEST(GuiDriverKeys, ParsesNamedKeysAndBraces) {
  // Splits into seven strokes: a, {ENTER}, {{} for an opening brace, {}} for a closing one, {ESC},
  // {TAB} and {BS}.
  const std::vector<KeyStroke> keys = ParseKeys("a{ENTER}{{}{}}{ESC}{TAB}{BS}");
  ASSERT_EQ(keys.size(), 7u);
  EXPECT_EQ(keys[0].character, L'a');
  EXPECT_EQ(keys[1].virtualKey, VK_RETURN);
  EXPECT_EQ(keys[2].character, L'{');
  EXPECT_EQ(keys[3].character, L'}');
  EXPECT_EQ(keys[4].virtualKey, VK_ESCAPE);
  EXPECT_EQ(keys[5].virtualKey, VK_TAB);
  // Backspace arrives as a character, unlike Enter, Escape and Tab, which arrive as virtual keys.
  EXPECT_EQ(keys[6].character, L'\b');
  for (const char* bad : {"{NOPE}", "{ENTER", "x{}", "{enter}"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseKeys(bad), GuiDriverError);
  }
}

TEST(GuiDriverHandles, ParsesWhatItFormats) {
  const HWND h = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1002A));
  // Formatting pads to eight upper-case digits. Parsing is looser: the 0x prefix, the leading
  // zeros and the case of the digits do not matter, and a trailing line end is accepted.
  EXPECT_EQ(FormatHwnd(h), "0x0001002A");
  EXPECT_EQ(ParseHwnd(FormatHwnd(h)), h);
  EXPECT_EQ(ParseHwnd("1002a"), h);
  EXPECT_EQ(ParseHwnd("0x1002A\r\n"), h) << "output captured from a script";
  // Spaces between digits, a sign, or a prefix with no digits after it must be refused rather than
  // read as far as they go.
  for (const char* bad : {"", "0x", "hwnd", "12 34", "-1"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseHwnd(bad), GuiDriverError);
  }
}

}  // namespace
