// The fresh file lies in the target's folder (the final move then never
// crosses volumes) and is made with create-new, so an unrelated file of that
// name is never touched. Its name is no longer than the target's: a target
// of 259 characters, the most the ANSI calls take, must stay writable.
//
// Writing in place is the last resort, for a folder that refuses new files
// while its files can still be changed. The new bytes then overwrite the old
// ones directly; to keep a failed write from destroying the old contents,
// they are first copied to the temporary folder and copied back when the
// write fails. Without room for that copy the write is refused: a refused
// save keeps the old file, and the movie still holds the document.
#include "host/core/replacing_writer.h"

#include <utility>

#include "host/core/path_text.h"

namespace {

constexpr int kNameAttempts = 100;
constexpr size_t kCopyPiece = 64 * 1024;
constexpr std::string_view kDigits = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string InBase36(int n) {
  std::string text;
  do {
    text.insert(text.begin(), kDigits[static_cast<size_t>(n % 36)]);
    n /= 36;
  } while (n > 0);
  return text;
}

size_t NameStart(const std::string& path) {
  size_t slash = LastSeparator(path);
  return slash == std::string::npos ? 0 : slash + 1;
}

// A fresh file under the first free name for `name` in folder (which ends in
// a separator or is empty). The file and its path come back; none when the
// folder refuses new files.
std::unique_ptr<OutputFile> CreateFresh(HostFiles& files, const std::string& folder, std::string_view name,
                                        std::string* path) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = TemporaryNameFor(name, attempt);
    if (candidate.empty()) break;
    if (EqualsIgnoringCase(candidate, name)) continue;
    *path = folder + candidate;
    if (std::unique_ptr<OutputFile> file = files.OpenOutput(*path, OutputMode::kCreateNew)) return file;
    // A name already taken says nothing about the folder; any other refusal
    // will meet every other name as well.
    if (files.KindOf(*path) == PathKind::kMissing) break;
  }
  path->clear();
  return nullptr;
}

bool CopyInto(HostFiles& files, const std::string& from, OutputFile& to) {
  std::unique_ptr<InputFile> source = files.OpenInput(from);
  if (!source) return false;
  std::unique_ptr<char[]> buffer(new char[kCopyPiece]);
  for (;;) {
    std::ptrdiff_t got = source->Read(buffer.get(), kCopyPiece);
    if (got < 0) return false;
    if (got == 0) return true;
    if (!to.Write(std::string_view(buffer.get(), static_cast<size_t>(got)))) return false;
  }
}

}  // namespace

std::string TemporaryNameFor(std::string_view name, int attempt) {
  if (name.empty() || attempt < 0) return {};
  // One character leaves room for nothing but another character.
  if (name.size() == 1) {
    constexpr std::string_view kSingles = "~0123456789abcdefghijklmnopqrstuvwxyz";
    return static_cast<size_t>(attempt) < kSingles.size() ? std::string(1, kSingles[static_cast<size_t>(attempt)])
                                                          : std::string();
  }
  std::string suffix = "~" + InBase36(attempt);
  // ".tmp" only where at least the name's first character stays in front.
  if (suffix.size() + 4 < name.size()) suffix += ".tmp";
  if (suffix.size() > name.size()) return {};
  // The front is cut only within its leading ASCII: in a double-byte code
  // page a cut after a lead byte would join it with the "~" into another
  // character, or into none.
  size_t keep = name.size() - suffix.size();
  size_t ascii = 0;
  while (ascii < keep && static_cast<unsigned char>(name[ascii]) < 0x80) ++ascii;
  return std::string(name.substr(0, ascii)) + suffix;
}

ReplacingWriter::ReplacingWriter(HostFiles& files, std::string target)
    : files_(files), target_(std::move(target)) {}

ReplacingWriter::~ReplacingWriter() { Abandon(); }

bool ReplacingWriter::Open() {
  if (mode_ != Mode::kClosed) return false;
  if (target_.empty() || EndsWithSeparator(target_)) return false;
  failed_ = false;
  PathKind kind = files_.KindOf(target_);
  if (kind == PathKind::kFolder) return false;
  if (OpenBeside()) return true;
  if (kind == PathKind::kFile) return OpenInPlace();
  // Nothing to lose: the target itself is the fresh file.
  file_ = files_.OpenOutput(target_, OutputMode::kCreateNew);
  if (!file_) return false;
  mode_ = Mode::kNewTarget;
  return true;
}

bool ReplacingWriter::OpenBeside() {
  size_t nameStart = NameStart(target_);
  file_ = CreateFresh(files_, target_.substr(0, nameStart), std::string_view(target_).substr(nameStart),
                      &temporary_);
  if (!file_) return false;
  mode_ = Mode::kBeside;
  return true;
}

bool ReplacingWriter::OpenInPlace() {
  std::string folder = files_.TemporaryFolder();
  if (folder.empty()) return false;
  if (!EndsWithSeparator(folder)) folder += '\\';
  std::unique_ptr<OutputFile> backup =
      CreateFresh(files_, folder, std::string_view(target_).substr(NameStart(target_)), &backup_);
  if (!backup) return false;
  bool saved = CopyInto(files_, target_, *backup);
  saved = backup->Close() && saved;
  if (saved) file_ = files_.OpenOutput(target_, OutputMode::kOverwrite);
  if (!file_) {
    files_.RemoveFile(backup_);
    backup_.clear();
    return false;
  }
  mode_ = Mode::kInPlace;
  return true;
}

bool ReplacingWriter::Write(std::string_view bytes) {
  if (!file_ || failed_) return false;
  if (!bytes.empty() && !file_->Write(bytes)) failed_ = true;
  return !failed_;
}

bool ReplacingWriter::Commit() {
  if (!file_ || failed_) {
    Abandon();
    return false;
  }
  bool closed = file_->Close();
  file_.reset();
  if (!closed) {
    Abandon();
    return false;
  }
  if (mode_ == Mode::kBeside) {
    // Attributes are the file's, not its contents': a hidden lecture stays
    // hidden. A target that is new has none to give.
    files_.CopyAttributes(target_, temporary_);
    if (!files_.RenameReplacing(temporary_, target_)) {
      Abandon();
      return false;
    }
    temporary_.clear();
  } else if (mode_ == Mode::kInPlace) {
    files_.RemoveFile(backup_);
    backup_.clear();
  }
  mode_ = Mode::kClosed;
  return true;
}

void ReplacingWriter::Abandon() {
  file_.reset();
  switch (mode_) {
    case Mode::kClosed:
      break;
    case Mode::kBeside:
      files_.RemoveFile(temporary_);
      temporary_.clear();
      break;
    case Mode::kNewTarget:
      files_.RemoveFile(target_);
      break;
    case Mode::kInPlace: {
      std::unique_ptr<OutputFile> restored = files_.OpenOutput(target_, OutputMode::kOverwrite);
      bool back = restored && CopyInto(files_, backup_, *restored);
      back = restored && restored->Close() && back;
      // When even that fails, the old contents stay in the backup rather
      // than nowhere.
      if (back) files_.RemoveFile(backup_);
      backup_.clear();
      break;
    }
  }
  mode_ = Mode::kClosed;
}
