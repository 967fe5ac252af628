// Waiting for a child process without freezing the user interface: the
// application's windows are disabled while the engine waits, and their
// messages keep being dispatched so they repaint. Windows only.
#pragma once

#include <windows.h>

#include <vector>

// Dispatches every message waiting in the thread's queue.
void ProcessMessages();

// Waits until the object is signalled, dispatching messages meanwhile. The
// result is WaitForSingleObject's for the object (WAIT_OBJECT_0 or
// WAIT_ABANDONED), or WAIT_FAILED with the last error set.
DWORD WaitDispatchingMessages(HANDLE object);

// Disables every enabled, visible top-level window of this thread for its
// lifetime and enables them again at its end.
class TTaskWindowsDisabled {
 public:
  TTaskWindowsDisabled();
  ~TTaskWindowsDisabled();
  TTaskWindowsDisabled(const TTaskWindowsDisabled&) = delete;
  TTaskWindowsDisabled& operator=(const TTaskWindowsDisabled&) = delete;

 private:
  std::vector<HWND> disabled_;
};

// The wait cursor for its lifetime.
class TWaitCursor {
 public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};
