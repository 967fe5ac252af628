// The contents a file entry writes into its temporary file: a copy of a file
// already on the system (an external source or the entry's data installed
// before), and the marks of the uninstaller program.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "setup/foundation/md5.h"
#include "setup/foundation/system_files.h"

class TFile;

// MD5 of a whole file, read in 64 KB pieces; raises EFileError.
TMD5Digest FileMD5Sum(SystemFiles& files, bool redirectionOff, const std::string& path);

// Copies source to the end of destination, calling progress with each piece
// written. Raises EFileError; opening the source calls opening() first and
// the copy copying(), so the caller knows which part failed.
void CopyFileContents(SystemFiles& files, bool redirectionOff, const std::string& source, TFile& destination,
                      const std::function<void(uint32_t bytes)>& progress, const std::function<void()>& opening,
                      const std::function<void()>& copying);

// The uninstaller program: its mode marker at kModeMarkerOffset and, when
// messagesBlock is not empty, the messages tail at its end (block, options
// record, trailer).
void MarkUninstallerProgram(TFile& program, std::span<const uint8_t> messagesBlock,
                            std::span<const uint8_t> languageOptions);
