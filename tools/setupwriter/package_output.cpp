// Staging and replacing the setup writer's output. The earlier files are moved
// aside into the temporary folder rather than overwritten, so that a move that
// fails halfway through the set can be undone in full; they are deleted only
// once every new file is in place.
#include "tools/setupwriter/package_output.h"

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/temp_files.h"

namespace {

constexpr char kEarlierPrefix[] = "earlier-";

bool IsFolder(uint32_t attributes) {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace

TPackageOutput::TPackageOutput(SystemFiles& files, std::string outputDir)
    : files_(files), outputDir_(RemovePathSeparator(std::move(outputDir))) {
  for (;;) {
    temporaryFolder_ = MakeRandomTempName(files_, false, AddPathSeparator(outputDir_), ".tmp");
    if (files_.CreateFolder(false, temporaryFolder_)) return;
    const uint32_t code = files_.LastError();
    if (code != kErrorAlreadyExists) {
      temporaryFolder_.clear();
      throw EFileError(code, outputDir_ + ": " + SystemErrorText(code));
    }
  }
}

TPackageOutput::~TPackageOutput() { RemoveTemporaryFolder(); }

std::string TPackageOutput::Stage(const std::string& name) {
  staged_.push_back(name);
  return AddPathSeparator(temporaryFolder_) + name;
}

// Moves back what was moved, newest first, and raises the failure.
void TPackageOutput::Fail(const std::string& name, uint32_t code, std::vector<Move>& done) {
  for (auto move = done.rbegin(); move != done.rend(); ++move) {
    if (!files_.Move(false, move->to, move->from)) keepEarlier_ = true;
  }
  done.clear();
  std::string text = name + ": " + SystemErrorText(code);
  if (keepEarlier_) text += "; the earlier output that could not be put back is in " + temporaryFolder_;
  throw EFileError(code, text);
}

void TPackageOutput::MoveOrFail(const std::string& from, const std::string& to, std::vector<Move>& done) {
  if (!files_.Move(false, from, to)) Fail(to, files_.LastError(), done);
  done.push_back({from, to});
}

void TPackageOutput::Commit(const std::vector<std::string>& obsolete) {
  std::vector<Move> done;
  int kept = 0;
  // The earlier file goes aside first: a folder of the name is the user's and
  // stays, so that name cannot be written.
  auto putAside = [&](const std::string& name) {
    const std::string path = AddPathSeparator(outputDir_) + name;
    const uint32_t attributes = files_.GetAttributes(false, path);
    if (attributes == kInvalidFileAttributes) {
      const uint32_t code = files_.LastError();
      if (code == kErrorFileNotFound || code == kErrorPathNotFound) return;
      Fail(path, code, done);
    }
    if (IsFolder(attributes)) Fail(path, kErrorAccessDenied, done);
    MoveOrFail(path, AddPathSeparator(temporaryFolder_) + kEarlierPrefix + std::to_string(kept++), done);
  };
  for (const std::string& name : obsolete) putAside(name);
  for (const std::string& name : staged_) {
    putAside(name);
    MoveOrFail(AddPathSeparator(temporaryFolder_) + name, AddPathSeparator(outputDir_) + name, done);
  }
  RemoveTemporaryFolder();
}

void TPackageOutput::RemoveTemporaryFolder() {
  if (temporaryFolder_.empty()) return;
  std::vector<std::string> names;
  files_.FindFiles(false, AddPathSeparator(temporaryFolder_) + "*", [&](const FoundFile& found) {
    if (found.name != "." && found.name != "..") names.push_back(found.name);
    return true;
  });
  for (const std::string& name : names) {
    if (keepEarlier_ && name.rfind(kEarlierPrefix, 0) == 0) continue;
    files_.Delete(false, AddPathSeparator(temporaryFolder_) + name);
  }
  if (!keepEarlier_) files_.RemoveFolder(false, temporaryFolder_);
  temporaryFolder_.clear();
}
