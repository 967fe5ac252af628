// A file's last-write time as the system keeps it, for tests that check the
// time the code under test stamped: 100-ns units since 1601, 0 when the file
// cannot be read.
#pragma once

#include <cstdint>
#include <string>

uint64_t LastWriteTime(const std::string& file);
