// Extracting a stored file to a path without ever leaving a half-written
// file there: the data goes to a fresh name in the same folder and takes the
// place of the file only once complete, checked and stamped with its time.
#pragma once

#include <string>

#include "setup/data/extract.h"
#include "setup/foundation/system_clock.h"
#include "setup/foundation/system_files.h"

// Extracts location's data to destination through files, MD5-checked when
// verify, with the stored last-write time (a local one turned into UTC by
// clock). A read-only file at destination is replaced too and keeps its
// attribute when the move fails. Raises ESetupError or the extractor's
// errors; on failure the fresh file is removed and destination is as it was.
void ExtractFileReplacing(TFileExtractor& extractor, SystemFiles& files, SystemClock& clock,
                          const TSetupFileLocationEntry& location, bool verify, bool redirectionOff,
                          const std::string& destination, const TExtractProgress& progress = {});
