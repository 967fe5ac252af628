// The main window on plain Win32. The dialog manager cannot create an item
// whose class is a class id, so the template is handed to it without item
// 1000 and the window puts its control site at that item's place itself.
#include "host/window/main_window_win32.h"

#include <shellapi.h>

#include <vector>

#include "host/window/dialog_template_win32.h"
#include "host/window/resource_ids.h"

// Runs the program's window from its template to its last message. Run takes the movie item out of
// the template, creates the dialog from the rest and pumps messages; WM_INITDIALOG leads through
// DialogProcedure and Handle to Initialise, which starts the control and then the bridge. From
// then on window messages and the control's events go to the bridge, which acts on the window
// through methods such as PlaceMovie and EndWindow. ready_ holds events back until the control is
// up, and ended_ stops the loop.
MainWindow::MainWindow(HINSTANCE instance)
    : instance_(instance),
      system_([this] { return window_; }),
      clipboard_([this] { return window_; }),
      shell_([this] { return window_; }),
      bridge_(movie_, *this, system_,
              HostServices{.conversion = &conversion_, .clipboard = &clipboard_, .shell = &shell_}) {}

MainWindow::~MainWindow() {
  // The control is taken down before the window that contains it.
  if (site_) site_->Destroy();
  if (window_ != nullptr) DestroyWindow(window_);
}

// Only sets the exit code and ended_, so the caller must still return by itself. While window_ is
// null the message box has no owner.
void MainWindow::Fail(const std::string& text) {
  MessageBoxA(window_, text.c_str(), system_.ApplicationName().c_str(), MB_OK | MB_ICONSTOP);
  exitCode_ = 1;
  ended_ = true;
}

int MainWindow::Run(const std::string& commandLine) {
  commandLine_ = commandLine;
  HRSRC resource = FindResourceA(instance_, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
  HGLOBAL loaded = resource != nullptr ? LoadResource(instance_, resource) : nullptr;
  // The memory belongs to the module, so nothing is freed; TakeItemOut copies the bytes it keeps.
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) {
    Fail("The main window's dialog template is missing.");
    return exitCode_;
  }
  SplitTemplate split;
  try {
    split = TakeItemOut(static_cast<const uint8_t*>(bytes), SizeofResource(instance_, resource), IDC_MOVIE);
  } catch (const DialogTemplateError& error) {
    Fail(error.what());
    return exitCode_;
  }
  // Turns position and size into edges, still in dialog units: x 7 and cx 300 give a right edge of
  // 307. Initialise converts them once there is a window.
  movieItem_ = {split.item.x, split.item.y, split.item.x + split.item.cx, split.item.y + split.item.cy};
  std::wstring className(split.item.className.begin(), split.item.className.end());
  // A class name that cannot be turned into a class id falls back to the Flash control's own.
  if (FAILED(CLSIDFromString(className.c_str(), &movieClass_))) movieClass_ = kShockwaveFlashClass;

  shortcuts_ = LoadAcceleratorsA(instance_, MAKEINTRESOURCEA(IDR_SHORTCUTS));
  // WM_INITDIALOG is handled before this returns, so Initialise has already run, with this object
  // passed along as lParam.
  HWND created = CreateDialogIndirectParamW(instance_, reinterpret_cast<LPCDLGTEMPLATEW>(split.rest.data()),
                                            nullptr, DialogProcedure, reinterpret_cast<LPARAM>(this));
  // When Initialise failed it has already shown its message and set ended_; the test avoids a
  // second one.
  if (created == nullptr && !ended_) Fail("The main window could not be created.");

  MSG message;
  while (!ended_) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 means WM_QUIT and -1 an error, after which message holds nothing to dispatch.
    if (got == 0 || got == -1) break;
    if (PreTranslate(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (window_ != nullptr) DestroyWindow(window_);
  return exitCode_;
}

// True means the message is used up and Run must not dispatch it. Shortcuts come first, then the
// control, then the dialog's own keys.
bool MainWindow::PreTranslate(MSG& message) {
  if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return false;
  // A translated shortcut still goes on through the dialog's own handling.
  if (shortcuts_ != nullptr) TranslateAcceleratorW(window_, shortcuts_, &message);
  // The shortcut's command runs inside TranslateAcceleratorW and may have ended the program.
  if (ended_) return true;
  // The control is asked before the dialog, which would otherwise take keys such as Tab and the
  // arrows for itself.
  if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST && site_ && site_->TranslateKey(&message))
    return true;
  return IsDialogMessageW(window_, &message) != 0;
}

INT_PTR CALLBACK MainWindow::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MainWindow* self;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<MainWindow*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    // Set here because CreateDialogIndirectParamW has not returned the handle yet and Initialise
    // needs it.
    self->window_ = window;
  } else {
    // Null for messages that come before WM_INITDIALOG, such as WM_SETFONT; those get the default
    // handling.
    self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  return self != nullptr ? self->Handle(message, wParam, lParam) : FALSE;
}

bool MainWindow::Initialise() {
  RECT bounds = movieItem_;
  // Dialog units depend on the dialog's font: with a horizontal base unit of 6, a width of 300
  // becomes 300 * 6 / 4 = 450 pixels.
  MapDialogRect(window_, &bounds);
  site_ = std::make_unique<ControlSite>(window_);
  HRESULT result = site_->Create(movieClass_, kShockwaveFlashEvents, bounds, MovieControlSettings(),
                                 [this](DISPID id, const std::string* arguments, size_t count) {
                                   // Passes on only FSCommand events with exactly two arguments,
                                   // and none raised while the control is still being created.
                                   if (id == kFSCommandEvent && count == 2 && ready_)
                                     bridge_.OnFSCommand(arguments[0], arguments[1]);
                                 });
  if (FAILED(result)) {
    site_.reset();
    char text[160];
    wsprintfA(text, "The Shockwave Flash control could not be started (error 0x%08lX).",
              static_cast<unsigned long>(result));
    Fail(text);
    return false;
  }
  // The movie takes no reference of its own, so WM_DESTROY has to detach it when the site goes.
  movie_.Attach(site_->dispatch());

  icon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  smallIcon_ = static_cast<HICON>(LoadImageA(instance_, MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  ShowWindow(window_, SW_SHOWMINIMIZED);
  DragAcceptFiles(window_, TRUE);
  // Set before the bridge starts, so size and move messages caused by its start-up reach it, while
  // those of the minimised show above do not.
  ready_ = true;
  conversion_.Attach(window_);
  bridge_.Initialise(commandLine_);
  if (HWND control = site_->controlWindow()) SetFocus(control);
  return true;
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise();
      return FALSE;  // the focus is set already
    case WM_ERASEBKGND:
      // A dialog procedure gives the real result through DWLP_MSGRESULT. Here 1 claims the
      // background is erased, which leaves the filling to Paint.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_PAINT:
      Paint();
      return TRUE;
    case WM_QUERYDRAGICON:
      // This message is an exception: its result is returned directly, not through DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(icon_);
    case WM_SIZE:
      if (ready_) bridge_.OnSized({LOWORD(lParam), HIWORD(lParam)});
      return TRUE;
    case WM_MOVE:
      if (ready_) bridge_.OnMoved();
      return TRUE;
    case WM_CLOSE:
      // Nothing is destroyed here; the window stays until EndWindow is called.
      if (ready_) bridge_.OnCloseRequest();
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // Enter and Esc must never end the window.
      if (id == IDOK || id == IDCANCEL) return TRUE;
      if (ready_) bridge_.OnMenuCommand(id);
      return TRUE;
    }
    case WM_DROPFILES:
      DropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
    case kConverterEndedMessage:
      if (ready_) bridge_.OnConverterEnded(static_cast<int>(wParam), static_cast<int>(lParam));
      return TRUE;
    case WM_DESTROY:
      // Hand-backs stop first. The bridge then hears of the end while the control still exists,
      // and only afterwards is the control taken down.
      conversion_.Attach(nullptr);
      if (ready_) bridge_.OnWindowDestroyed();
      if (site_) site_->Destroy();
      movie_.Attach(nullptr);
      return TRUE;
    case WM_NCDESTROY:
      // The null handle keeps Run and the destructor from destroying the window again.
      window_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void MainWindow::DropFiles(HDROP drop) {
  // Only the first file counts; its whole path, however long.
  UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  std::string path;
  if (length > 0) {
    // The reported length leaves out the terminating zero: a path of 8 characters needs a buffer
    // of 9, and copied is 8 again.
    std::vector<char> buffer(length + 1);
    UINT copied = DragQueryFileA(drop, 0, buffer.data(), length + 1);
    path.assign(buffer.data(), copied);
  }
  if (ready_ && !path.empty()) bridge_.OnFileDropped(path);
  // Frees the drop even when its path was not used.
  DragFinish(drop);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  RECT client;
  GetClientRect(window_, &client);
  if (IsIconic(window_)) {
    SendMessageW(window_, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    int width = GetSystemMetrics(SM_CXICON);
    int height = GetSystemMetrics(SM_CYICON);
    // Centres the icon, rounding up: 37 pixels of client width and a 32 pixel icon give (37 - 32 +
    // 1) / 2 = 3.
    DrawIcon(dc, (client.right - width + 1) / 2, (client.bottom - height + 1) / 2, icon_);
  } else {
    for (const Box& band : bridge_.BandsToPaint({client.right, client.bottom})) {
      RECT area{band.x, band.y, band.x + band.width, band.y + band.height};
      FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  EndPaint(window_, &paint);
}

void MainWindow::SetTitle(const std::string& title) { SetWindowTextA(window_, title.c_str()); }

void MainWindow::PlaceMovie(const Box& box) {
  // RECT wants edges, not sizes: x 10 and width 200 give a right edge of 210.
  if (site_) site_->SetBounds({box.x, box.y, box.x + box.width, box.y + box.height});
}

ClientSize MainWindow::GetClientSize() {
  RECT client{};
  GetClientRect(window_, &client);
  return {client.right, client.bottom};
}

WindowPlacement MainWindow::GetPlacement() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(window_, &placement);
  // This is the restored rectangle, even while the window is minimised or maximised.
  const RECT& normal = placement.rcNormalPosition;
  return {static_cast<int>(placement.showCmd), {normal.left, normal.top, normal.right, normal.bottom}};
}

void MainWindow::SetPlacement(const WindowPlacement& placement) {
  WINDOWPLACEMENT applied{};
  applied.length = sizeof applied;
  applied.showCmd = static_cast<UINT>(placement.showState);
  applied.rcNormalPosition = {placement.normal.left, placement.normal.top, placement.normal.right,
                              placement.normal.bottom};
  SetWindowPlacement(window_, &applied);
}

bool MainWindow::IsMinimised() { return IsIconic(window_) != 0; }
int MainWindow::SizingFrameWidth() { return GetSystemMetrics(SM_CXFRAME); }
int MainWindow::CaptionHeight() { return GetSystemMetrics(SM_CYCAPTION); }

// There is one saved style and placement, so LeavePopupStyle must come before another call, or the
// popup state would replace them.
void MainWindow::EnterPopupStyle() {
  savedStyle_ = GetWindowLongPtrW(window_, GWL_STYLE);
  savedPlacement_ = {};
  savedPlacement_.length = sizeof savedPlacement_;
  GetWindowPlacement(window_, &savedPlacement_);
  SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP);
  // The new style drops the visible bit along with caption and frame, so the window is shown again
  // explicitly; SWP_FRAMECHANGED makes the frame be recalculated.
  SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
               SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

void MainWindow::LeavePopupStyle() {
  SetWindowLongPtrW(window_, GWL_STYLE, savedStyle_);
  const RECT& normal = savedPlacement_.rcNormalPosition;
  SetWindowPos(window_, HWND_NOTOPMOST, normal.left, normal.top, normal.right - normal.left,
               normal.bottom - normal.top, SWP_FRAMECHANGED);
  // Hidden first, so that the saved placement brings the window back in its earlier show state.
  ShowWindow(window_, SW_HIDE);
  SetWindowPlacement(window_, &savedPlacement_);
}

void MainWindow::AcceptDroppedFiles(bool accept) { DragAcceptFiles(window_, accept ? TRUE : FALSE); }

void MainWindow::EndWindow() {
  // The movie's event is still on the stack: the window goes once it returns.
  ended_ = true;
  // GetMessageW would go on waiting in an idle queue; this empty message wakes Run so that it sees
  // ended_.
  PostMessageW(window_, WM_NULL, 0, 0);
}
