// Names of generated media files: the document's media folder, the stamped
// name prefix_name_YYMMDDhhmmss.extension, and the flag that tells the exit
// clean-up that generated media may be lying in the temporary folder.
#pragma once

#include <set>
#include <string>

#include "host/core/host_system.h"
#include "host/core/movie.h"

// Where the media of the document at documentPath live, without a trailing
// backslash: beside it in "Data" for a document named Scenario (inside a
// package), otherwise in "<name> files". Without a document (empty path):
// temporaryFolder unchanged, with its trailing backslash.
std::string MediaFolderOf(const std::string& documentPath, const std::string& temporaryFolder);

// A source file's name without folder and extension: the text between the
// last backslash and the last "."; empty when the file name has no ".".
std::string MediaSourceName(const std::string& sourcePath);

// prefix + "_" + name + "_" + YYMMDDhhmmss + "." + extension.
std::string GeneratedMediaName(const std::string& prefix, const std::string& name,
                               const std::string& extension, const LocalDateTime& when);

// The moment a second after t, carried into the next minute, day, month or
// year.
LocalDateTime NextSecond(LocalDateTime t);

// The full path of a new media file for the document named by the movie's
// currentFile. A missing media folder is created (one level); the current
// folder is kept. A name that is taken already — an existing file or folder,
// or one in handedOut — gets the stamp of the next free second instead; the
// name returned is added to handedOut. Sets mediaCreated.
std::string MakeMediaFileName(Movie& movie, HostSystem& system, const std::string& temporaryFolder,
                              bool& mediaCreated, const std::string& prefix, const std::string& name,
                              const std::string& extension, std::set<std::string>* handedOut = nullptr);
