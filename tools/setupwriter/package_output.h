// The files one run of the setup writer makes, written in a temporary folder
// of their own beside the output and put in place of earlier output together
// at the end. Until then, and after any failure, the earlier output is as it
// was and nothing of the run is left.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "setup/foundation/system_files.h"

class TPackageOutput {
 public:
  // Creates the temporary folder inside outputDir, which must exist; every
  // file operation goes through files.
  TPackageOutput(SystemFiles& files, std::string outputDir);
  // Without a completed Commit, every file this run wrote goes, and the
  // temporary folder with them.
  ~TPackageOutput();
  TPackageOutput(const TPackageOutput&) = delete;
  TPackageOutput& operator=(const TPackageOutput&) = delete;

  // Where the file to be named `name` (without folder) is written meanwhile.
  std::string Stage(const std::string& name);
  const std::string& TemporaryFolder() const { return temporaryFolder_; }

  // Moves every staged file in, each in place of an earlier file of its name,
  // and takes away the earlier files named in obsolete. If one of them cannot
  // be moved, those moved so far go back: the output folder is as it was and
  // the failure is raised, naming the file. Should a move back fail too, the
  // earlier files it concerns stay in the temporary folder, which is kept and
  // named in the error: nothing of the earlier output is ever deleted
  // before the new one is complete.
  void Commit(const std::vector<std::string>& obsolete = {});

 private:
  struct Move {
    std::string from, to;
  };
  [[noreturn]] void Fail(const std::string& name, uint32_t code, std::vector<Move>& done);
  void MoveOrFail(const std::string& from, const std::string& to, std::vector<Move>& done);
  void RemoveTemporaryFolder();

  SystemFiles& files_;
  std::string outputDir_;
  std::string temporaryFolder_;
  std::vector<std::string> staged_;
  bool keepEarlier_ = false;  // an earlier file could not be moved back
};
