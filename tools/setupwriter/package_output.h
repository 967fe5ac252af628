// The files one run of the setup writer makes, written in a temporary folder
// of their own beside the output and put in place of earlier output together
// at the end. Until then, and after any failure, the earlier output is as it
// was and nothing of the run is left.
#pragma once

#include <string>
#include <utility>
#include <vector>

class TPackageOutput {
 public:
  // Creates the temporary folder inside outputDir, which must exist.
  explicit TPackageOutput(std::string outputDir);
  // Without a completed Commit, every file in the temporary folder goes, and
  // the folder with them.
  ~TPackageOutput();
  TPackageOutput(const TPackageOutput&) = delete;
  TPackageOutput& operator=(const TPackageOutput&) = delete;

  // Where the file to be named `name` (without folder) is written meanwhile.
  std::string Stage(const std::string& name);
  const std::string& TemporaryFolder() const { return temporaryFolder_; }

  // Moves every staged file in, each in place of an earlier file of its name,
  // and takes away the earlier files named in obsolete. If one of them cannot
  // be moved, those moved so far go back: the output folder is as it was and
  // the failure is raised, naming the file.
  void Commit(const std::vector<std::string>& obsolete = {});

 private:
  struct Move {
    std::string from, to;
  };
  void MoveOrThrow(const std::string& from, const std::string& to, std::vector<Move>& done);
  void Undo(std::vector<Move>& done);
  void RemoveTemporaryFolder();

  std::string outputDir_;
  std::string temporaryFolder_;
  std::vector<std::string> staged_;
};
