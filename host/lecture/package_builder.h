// "Pack": the distributable package of the open lecture in a folder the movie
// names: a program package, an HTML package, or a SCORM package zipped by the
// archiver in the Support folder. One status text is the reply.
#pragma once

#include <string>
#include <string_view>

#include "host/core/host_clock.h"
#include "host/core/host_files.h"
#include "host/core/host_processes.h"
#include "host/core/movie.h"
#include "host/lecture/scorm_manifest.h"

struct PackagePlaces {
  std::string programFolder;   // without a trailing backslash
  std::string playerBasePath;  // program folder + "\Frame\Player"
  UuidSource newUuid = NewUuidString;
};

// Builds the package as the movie's variables describe it and replies with
// command (and copiedFile before "Copy Error"). The current folder is the
// same afterwards. argument: empty, "Overwrite" or any other text.
void BuildPackage(Movie& movie, HostFiles& files, HostClock& clock, HostProcesses& processes,
                  const PackagePlaces& places, const std::string& argument);

// The archiver's command line for a zip of everything in packageFolder
// (which ends in "\").
std::string ArchiverCommandLine(const std::string& programFolder, const std::string& zipPath,
                                const std::string& packageFolder);

// A name that stays inside the folder it is put in: not empty, no folder
// separators, drive, wildcards or characters a file name cannot hold.
bool IsPlainFileName(std::string_view name);
