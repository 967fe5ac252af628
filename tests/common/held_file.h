// A file held open without sharing, as another program may hold one, so that
// a test sees what the code under test does when it cannot read or replace
// it. Only Windows lets a program hold a file so: POSIX locks are advisory.
#pragma once

#include <string>

bool CanHoldFilesWithoutSharing();

class THeldFile {
 public:
  // Raises std::runtime_error when the file cannot be opened so.
  explicit THeldFile(const std::string& path);
  ~THeldFile();
  THeldFile(const THeldFile&) = delete;
  THeldFile& operator=(const THeldFile&) = delete;

 private:
  void* handle_;
};
