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

[[noreturn]] void Fail(const std::string& name, uint32_t code) {
  throw EFileError(code, name + ": " + SystemErrorText(code));
}

bool IsFolder(uint32_t attributes) {
  return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) != 0;
}

}  // namespace

TPackageOutput::TPackageOutput(std::string outputDir) : outputDir_(RemovePathSeparator(std::move(outputDir))) {
  SystemFiles& files = RealSystemFiles();
  for (;;) {
    temporaryFolder_ = MakeRandomTempName(files, false, AddPathSeparator(outputDir_), ".tmp");
    if (files.CreateFolder(false, temporaryFolder_)) return;
    const uint32_t code = files.LastError();
    if (code != kErrorAlreadyExists) Fail(outputDir_, code);
  }
}

TPackageOutput::~TPackageOutput() { RemoveTemporaryFolder(); }

std::string TPackageOutput::Stage(const std::string& name) {
  staged_.push_back(name);
  return AddPathSeparator(temporaryFolder_) + name;
}

void TPackageOutput::MoveOrThrow(const std::string& from, const std::string& to, std::vector<Move>& done) {
  SystemFiles& files = RealSystemFiles();
  if (!files.Move(false, from, to)) {
    const uint32_t code = files.LastError();
    Undo(done);
    Fail(to, code);
  }
  done.push_back({from, to});
}

void TPackageOutput::Undo(std::vector<Move>& done) {
  SystemFiles& files = RealSystemFiles();
  for (auto move = done.rbegin(); move != done.rend(); ++move) files.Move(false, move->to, move->from);
  done.clear();
}

void TPackageOutput::Commit(const std::vector<std::string>& obsolete) {
  SystemFiles& files = RealSystemFiles();
  std::vector<Move> done;
  int kept = 0;
  // The earlier file goes aside first: a folder of the name is the user's and
  // stays, so that name cannot be written.
  auto putAside = [&](const std::string& name) {
    const std::string path = AddPathSeparator(outputDir_) + name;
    const uint32_t attributes = files.GetAttributes(false, path);
    if (attributes == kInvalidFileAttributes) return;
    if (IsFolder(attributes)) {
      Undo(done);
      Fail(path, kErrorAccessDenied);
    }
    MoveOrThrow(path, AddPathSeparator(temporaryFolder_) + "earlier-" + std::to_string(kept++), done);
  };
  for (const std::string& name : obsolete) putAside(name);
  for (const std::string& name : staged_) {
    putAside(name);
    MoveOrThrow(AddPathSeparator(temporaryFolder_) + name, AddPathSeparator(outputDir_) + name, done);
  }
  RemoveTemporaryFolder();
}

void TPackageOutput::RemoveTemporaryFolder() {
  if (temporaryFolder_.empty()) return;
  SystemFiles& files = RealSystemFiles();
  std::vector<std::string> names;
  files.FindFiles(false, AddPathSeparator(temporaryFolder_) + "*", [&](const FoundFile& found) {
    if (found.name != "." && found.name != "..") names.push_back(found.name);
    return true;
  });
  for (const std::string& name : names) files.Delete(false, AddPathSeparator(temporaryFolder_) + name);
  files.RemoveFolder(false, temporaryFolder_);
  temporaryFolder_.clear();
}
