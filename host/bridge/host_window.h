// What the bridge asks of the main window. The bridge decides what and when;
// the window does the system calls (styles, placement, the control's size).
#pragma once

#include <string>

// A box in client pixels: position and size.
struct Box {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Box&) const = default;
};

struct WindowRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const WindowRect&) const = default;
};

// Show states as the window placement carries them.
constexpr int kShowNormal = 1;
constexpr int kShowMinimised = 2;
constexpr int kShowMaximised = 3;

struct WindowPlacement {
  int showState = 0;
  WindowRect normal;  // the restored rectangle, work-area coordinates
  bool operator==(const WindowPlacement&) const = default;
};

struct ClientSize {
  int width = 0;
  int height = 0;
};

class HostWindow {
 public:
  virtual ~HostWindow() = default;

  virtual void SetTitle(const std::string& title) = 0;  // ANSI text
  virtual void PlaceMovie(const Box& box) = 0;           // the control's box
  virtual ClientSize GetClientSize() = 0;
  virtual WindowPlacement GetPlacement() = 0;
  virtual void SetPlacement(const WindowPlacement& placement) = 0;  // other fields zero
  virtual bool IsMinimised() = 0;
  virtual int SizingFrameWidth() = 0;  // the horizontal sizing-frame metric
  virtual int CaptionHeight() = 0;

  // Saves the style and placement, becomes a bare popup over the whole
  // primary screen, not topmost, and shows itself.
  virtual void EnterPopupStyle() = 0;
  // Restores the saved style, moves to the saved normal rectangle (not
  // topmost, frame changed), hides, then applies the saved placement.
  virtual void LeavePopupStyle() = 0;

  virtual void AcceptDroppedFiles(bool accept) = 0;
  virtual void EndWindow() = 0;  // ends the modal loop with the cancel result
};
