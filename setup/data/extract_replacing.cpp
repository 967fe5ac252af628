// Extracting a stored file under a temporary name and moving it into place.
#include "setup/data/extract_replacing.h"

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"

void ExtractFileReplacing(TFileExtractor& extractor, SystemFiles& files, SystemClock& clock,
                          const TSetupFileLocationEntry& location, bool verify, bool redirectionOff,
                          const std::string& destination, const TExtractProgress& progress) {
  const std::string partial = MakeRandomTempNameBeside(files, redirectionOff, destination, ".tmp");
  bool created = false;  // a name another process took meanwhile is not ours to delete
  try {
    {
      TFile file(files, redirectionOff, partial, FileCreateDisposition::CreateNew, FileAccess::ReadWrite,
                 FileSharing::None);
      created = true;
      extractor.SeekTo(location, progress);
      extractor.DecompressFile(location, file, verify, progress);
    }
    uint64_t time = location.TimeStamp;
    if (!location.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC)) time = clock.LocalFileTimeToUtc(time);
    if (!files.SetLastWriteTime(redirectionOff, partial, time)) RaiseFunctionFailed("SetFileTime", files.LastError());
    // A file of an earlier run may carry a read-only attribute, which
    // MoveFileEx does not replace; it comes back when the move fails.
    const uint32_t oldAttributes = files.GetAttributes(redirectionOff, destination);
    const bool wasReadOnly = oldAttributes != kInvalidFileAttributes && (oldAttributes & kFileAttributeReadOnly);
    if (wasReadOnly) files.SetAttributes(redirectionOff, destination, oldAttributes & ~kFileAttributeReadOnly);
    if (!files.Replace(redirectionOff, partial, destination)) {
      const uint32_t code = files.LastError();
      if (wasReadOnly) files.SetAttributes(redirectionOff, destination, oldAttributes);
      RaiseFunctionFailed("MoveFileEx", code);
    }
  } catch (...) {
    if (created) files.Delete(redirectionOff, partial);
    throw;
  }
}
