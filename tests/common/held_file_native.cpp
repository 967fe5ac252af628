#include "tests/common/held_file.h"

#include <stdexcept>

bool CanHoldFilesWithoutSharing() { return false; }

THeldFile::THeldFile(const std::string& path) : handle_(nullptr) {
  throw std::runtime_error("no file can be held without sharing here: " + path);
}

THeldFile::~THeldFile() = default;
