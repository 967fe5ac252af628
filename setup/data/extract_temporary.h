// Extracting one file of the setup, found by its destination file name, to
// the temporary folder: what the script's ExtractTemporaryFile does.
#pragma once

#include <string>

#include "setup/data/extract.h"
#include "setup/data/setup_data.h"
#include "setup/foundation/system_clock.h"
#include "setup/foundation/system_files.h"

// Stored destination names keep constant syntax: every "{" is doubled, except
// a byte that trails a lead byte of the setup's code page.
std::string DoubleBraces(const TSetupHeader& header, const std::string& name);

// Extracts the first file entry with a location whose destination name ends in
// name (ignoring case) to tempDir under name, MD5-checked unless the entry says
// NoVerify, with its time stamp and attributes; returns the file's path. The
// data goes to a temporary name first and replaces the file only when
// complete and checked; on failure nothing is left behind.
std::string ExtractTemporaryFile(TFileExtractor& extractor, SystemFiles& files, SystemClock& clock,
                                 const TSetupData& data, const std::string& tempDir, bool redirectionOff,
                                 const std::string& name, const TExtractProgress& progress = {});
