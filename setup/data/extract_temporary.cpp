// ExtractTemporaryFile: finding the entry by name and writing it, checked,
// into the temporary folder.
#include "setup/data/extract_temporary.h"

#include "setup/data/extract_replacing.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"

namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// The part after the last backslash, colon or slash (Windows takes a slash
// for a backslash too, so a name with one could reach outside the temporary
// folder); a byte that trails a lead byte is part of its character.
std::string LastPathPart(const TSetupHeader& header, const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); i++) {
    if (header.IsLeadByte(uint8_t(path[i])) && i + 1 < path.size()) {
      i++;
    } else if (path[i] == '\\' || path[i] == ':' || path[i] == '/') {
      start = i + 1;
    }
  }
  return path.substr(start);
}

}  // namespace

std::string DoubleBraces(const TSetupHeader& header, const std::string& name) {
  std::string doubled;
  doubled.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size(); i++) {
    const char c = name[i];
    if (header.IsLeadByte(uint8_t(c)) && i + 1 < name.size()) {
      doubled += c;
      doubled += name[++i];
    } else {
      doubled += c;
      if (c == '{') doubled += '{';
    }
  }
  return doubled;
}

std::string ExtractTemporaryFile(TFileExtractor& extractor, const TSetupData& data, const std::string& tempDir,
                                 bool redirectionOff, const std::string& name, const TExtractProgress& progress) {
  const std::string doubled = DoubleBraces(data.Header, name);
  const TSetupFileEntry* found = nullptr;
  for (const TSetupFileEntry& entry : data.Files) {
    if (entry.LocationEntry != -1 && SameTextIgnoringCase(LastPathPart(data.Header, entry.DestName), doubled)) {
      found = &entry;
      break;
    }
  }
  if (!found) RaiseMessage(Msg::ErrorInternal, {"ExtractTemporaryFile: The file \"" + name + "\" was not found"});
  if (found->LocationEntry < 0 || size_t(found->LocationEntry) >= data.FileLocations.size()) {
    RaiseMessage(kMsgSourceIsCorrupted);
  }
  const TSetupFileLocationEntry& location = data.FileLocations[size_t(found->LocationEntry)];

  const std::string destination = AddPathSeparator(tempDir) + name;
  ExtractFileReplacing(extractor, location, !found->Options.Has(TSetupFileOption::NoVerify), redirectionOff,
                       destination, progress);
  if (found->Attribs != 0) SetFileAttributesRedir(redirectionOff, destination, found->Attribs);
  return destination;
}
