#include "tests/common/held_file.h"

#include <windows.h>

#include <stdexcept>

bool CanHoldFilesWithoutSharing() { return true; }

THeldFile::THeldFile(const std::string& path)
    : handle_(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
  if (handle_ == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot hold " + path + " (error " + std::to_string(GetLastError()) + ")");
  }
}

THeldFile::~THeldFile() { CloseHandle(handle_); }
