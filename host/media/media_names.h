// Names of generated media files: the document's media folder, the stamped
// name prefix_name_YYMMDDhhmmss.extension, and the naming state of a run:
// the names handed out and whether generated media may be lying in the
// temporary folder for the exit clean-up.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "host/core/host_clock.h"
#include "host/core/host_files.h"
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

class MediaNaming {
 public:
  MediaNaming(Movie& movie, HostFiles& files, HostClock& clock, std::string temporaryFolder = {})
      : movie_(movie), files_(files), clock_(clock), temporaryFolder_(std::move(temporaryFolder)) {}

  // Where media go without a document, with its trailing backslash.
  const std::string& temporaryFolder() const { return temporaryFolder_; }
  void SetTemporaryFolder(std::string folder) { temporaryFolder_ = std::move(folder); }

  // The full path of a new media file for the document named by the movie's
  // currentFile. A missing media folder is created (one level); the current
  // folder is kept. A name that is taken already — an existing file or
  // folder, or one handed out before — gets the stamp of the next free
  // second instead.
  std::string NewFileName(const std::string& prefix, const std::string& name, const std::string& extension);

  // Set by every new name, cleared by a clean-up of the media.
  bool mediaCreated() const { return mediaCreated_; }
  void MediaCleanedUp() { mediaCreated_ = false; }

 private:
  Movie& movie_;
  HostFiles& files_;
  HostClock& clock_;
  std::string temporaryFolder_;
  bool mediaCreated_ = false;
  std::set<std::string> handedOut_;  // every name of this run
};
