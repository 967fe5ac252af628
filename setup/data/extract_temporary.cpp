// ExtractTemporaryFile: finding the entry by name and writing it, checked,
// into the temporary folder.
#include "setup/data/extract_temporary.h"

#include "setup/data/extract_replacing.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"

std::string DoubleBraces(const TSetupHeader& header, const std::string& name) {
  std::string doubled;
  doubled.reserve(name.size() + 4);
  for (size_t i = 0; i < name.size();) {
    const size_t next = NextCharIndex(name, i, header.LeadBytes);
    doubled.append(name, i, next - i);
    if (next == i + 1 && name[i] == '{') doubled += '{';
    i = next;
  }
  return doubled;
}

std::string ExtractTemporaryFile(TFileExtractor& extractor, SystemFiles& files, SystemClock& clock,
                                 const TSetupData& data, const std::string& tempDir, bool redirectionOff,
                                 const std::string& name, const TExtractProgress& progress) {
  const std::string doubled = DoubleBraces(data.Header, name);
  const TSetupFileEntry* found = nullptr;
  for (const TSetupFileEntry& entry : data.Files) {
    if (entry.LocationEntry != -1 && SameTextAscii(PathExtractName(entry.DestName, data.Header.LeadBytes), doubled)) {
      found = &entry;
      break;
    }
  }
  if (!found) RaiseMessage(Msg::ErrorInternal, {"ExtractTemporaryFile: The file \"" + name + "\" was not found"});
  if (found->LocationEntry < 0 || size_t(found->LocationEntry) >= data.FileLocations.size()) {
    RaiseMessage(Msg::SourceIsCorrupted);
  }
  const TSetupFileLocationEntry& location = data.FileLocations[size_t(found->LocationEntry)];

  const std::string destination = AddPathSeparator(tempDir) + name;
  ExtractFileReplacing(extractor, files, clock, location, !found->Options.Has(TSetupFileOption::NoVerify),
                       redirectionOff, destination, progress);
  if (found->Attribs != 0) files.SetAttributes(redirectionOff, destination, found->Attribs);
  return destination;
}
