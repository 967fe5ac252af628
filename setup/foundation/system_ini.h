// INI files through the system's profile functions. An empty file name is
// the system profile (WIN.INI). A failing call returns false and leaves its
// Windows error code in LastError().
#pragma once

#include <cstdint>
#include <string>

class SystemIni {
 public:
  virtual ~SystemIni() = default;

  virtual uint32_t LastError() = 0;
  // True when the section has the key; value is then its text. False with
  // error 2 when it has not, or the file is missing.
  virtual bool ReadString(const std::string& file, const std::string& section, const std::string& key,
                          std::string& value) = 0;
  virtual bool WriteString(const std::string& file, const std::string& section, const std::string& key,
                           const std::string& value) = 0;
  virtual bool DeleteKey(const std::string& file, const std::string& section, const std::string& key) = 0;
  // hasKeys tells whether the section has keys (a missing file or section
  // has none); false when that cannot be read, so that a caller removing
  // empty sections can keep one it knows nothing of.
  virtual bool SectionHasKeys(const std::string& file, const std::string& section, bool& hasKeys) = 0;
  virtual bool RemoveSection(const std::string& file, const std::string& section) = 0;
};
