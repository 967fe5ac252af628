// Reading one value of an INI file through GetPrivateProfileStringA, telling
// a missing key from any value it may have.
#pragma once

#include <string>

// True when the file's section has the key; value is then its text.
bool ReadPrivateProfileValue(const std::string& file, const std::string& section, const std::string& key,
                             std::string& value);
