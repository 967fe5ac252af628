// Windows tests that schedule restart-time renames: while a TSavedPendingRenames
// lives, the session manager's pending-rename values are the test's to
// change. Parallel test processes take the same named mutex, and the values
// found at the start are put back at the end, so the prefix's next start
// carries out nothing of ours.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TSavedPendingRenames {
 public:
  TSavedPendingRenames();
  ~TSavedPendingRenames();
  TSavedPendingRenames(const TSavedPendingRenames&) = delete;
  TSavedPendingRenames& operator=(const TSavedPendingRenames&) = delete;

  // The strings of PendingFileRenameOperations as they are now.
  static std::vector<std::string> Strings();

 private:
  struct Value {
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> bytes;
  };
  static Value read(const char* name);

  HANDLE lock_;
  Value saved_[2];
};
