// The connection to an external debugger window ("/DEBUGWND="): a hello with
// the engine's own hidden window, every log line passed on while connected,
// and a goodbye at the end.
#pragma once

#include <cstdint>

inline constexpr unsigned kDebuggerHello = 0x0B00;    // wParam engine window, lParam 1 uninstaller / 0 installer
inline constexpr unsigned kDebuggerGoodbye = 0x0B01;  // 0, 0
inline constexpr uintptr_t kDebuggerLogLineData = 0x703;  // WM_COPYDATA: one log line, its bytes without a NUL

// Messages to the hidden window go to this handler first, from the window's
// creation on, so that what the debugger sends while it handles the hello is
// seen. A handler that answered a message returns true with *result set; every
// other message gets the default handling. Set it before connecting.
using DebuggerMessageHandler = bool (*)(void* window, unsigned message, uintptr_t wParam, intptr_t lParam,
                                        intptr_t* result);
void SetDebuggerMessageHandler(DebuggerMessageHandler handler);

// Creates the hidden window, says hello and routes log lines to the
// debugger. Nothing happens when already connected.
void ConnectDebugger(uint32_t debuggerWindow, bool uninstaller);
// Says goodbye and destroys the window; nothing when not connected.
void DisconnectDebugger();
bool DebuggerConnected();
