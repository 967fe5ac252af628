// Asking the drop for the path's length first keeps long paths whole.
#include "host/bridge/dropped_files_win32.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

std::string FirstDroppedPath(HDROP drop) {
  if (DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0) == 0) return {};
  UINT length = DragQueryFileA(drop, 0, nullptr, 0);
  std::vector<char> buffer(length + 1);
  UINT copied = DragQueryFileA(drop, 0, buffer.data(), static_cast<UINT>(buffer.size()));
  return std::string(buffer.data(), copied);
}
