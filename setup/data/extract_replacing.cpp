// Extracting a stored file under a temporary name and moving it into place.
#include "setup/data/extract_replacing.h"

#include "setup/data/file_time.h"
#include "setup/data/replace_file.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"

void ExtractFileReplacing(TFileExtractor& extractor, const TSetupFileLocationEntry& location, bool verify,
                          bool redirectionOff, const std::string& destination, const TExtractProgress& progress) {
  // The rest of the replacement still goes through file_ops; the name and
  // the new file take the same real facet until it does not.
  SystemFiles& files = RealSystemFiles();
  const std::string partial = MakeRandomTempNameBeside(files, redirectionOff, destination, ".tmp");
  try {
    {
      TFile file(files, redirectionOff, partial, FileCreateDisposition::CreateNew, FileAccess::ReadWrite,
                 FileSharing::None);
      extractor.SeekTo(location, progress);
      extractor.DecompressFile(location, file, verify, progress);
    }
    uint64_t time = location.TimeStamp;
    if (!location.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC)) time = LocalFileTimeToUtc(time);
    if (!SetFileLastWriteTimeRedir(redirectionOff, partial, time)) {
      RaiseFunctionFailed("SetFileTime", LastErrorCode());
    }
    // A file of an earlier run may carry a read-only attribute, which
    // MoveFileEx does not replace; it comes back when the move fails.
    const uint32_t oldAttributes = GetFileAttributesRedir(redirectionOff, destination);
    const bool wasReadOnly = oldAttributes != kInvalidFileAttributes && (oldAttributes & kFileAttributeReadOnly);
    if (wasReadOnly) SetFileAttributesRedir(redirectionOff, destination, oldAttributes & ~kFileAttributeReadOnly);
    if (!ReplaceFileRedir(redirectionOff, partial, destination)) {
      const uint32_t code = LastErrorCode();
      if (wasReadOnly) SetFileAttributesRedir(redirectionOff, destination, oldAttributes);
      RaiseFunctionFailed("MoveFileEx", code);
    }
  } catch (...) {
    DeleteFileRedir(redirectionOff, partial);
    throw;
  }
}
