// Reading a description and its includes line by line.
#include "tools/setupbuild/description_text.h"

#include <algorithm>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {

// Descriptions are text a person writes; anything larger is a wrong file.
constexpr uint64_t kMaxDescriptionSize = 16u << 20;
// Includes deeper than this are a cycle spelt in ways the names do not show.
constexpr size_t kMaxIncludeDepth = 32;

// A file's name as the system has it in full, its separators alike.
std::string fullName(SystemFiles& files, const std::string& path) {
  std::string full = files.ExpandName(path);
  for (char& c : full) {
    if (c == '/') c = '\\';
  }
  return full;
}

std::string folderOf(const std::string& path) {
  const std::string folder = PathExtractDir(path, SystemLeadBytes());
  return folder.empty() ? "." : folder;
}

bool isAbsolute(const std::string& path) {
  if (!path.empty() && IsPathSeparator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':';
}

std::string readWhole(SystemFiles& files, const std::string& path) {
  TFile file(files, path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const uint64_t size = file.Size();
  if (size > kMaxDescriptionSize) throw ESetupError("larger than a description can be");
  std::string bytes(size_t(size), '\0');
  if (!bytes.empty()) file.ReadBuffer(bytes.data(), uint32_t(bytes.size()));
  return bytes;
}

// "#include" then blanks, then the quoted name: the name, or nullopt when the
// line is no include directive. A directive with a bad name gives "".
bool includeName(const std::string& text, std::string& name, size_t& nameColumn) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text.compare(i, 8, "#include") != 0) return false;
  i += 8;
  if (i < text.size() && text[i] != ' ' && text[i] != '\t') return false;
  i = text.find_first_not_of(" \t", i);
  name.clear();
  nameColumn = (i == std::string::npos ? text.size() : i) + 1;
  if (i == std::string::npos || text[i] != '"') return true;
  const size_t end = text.find('"', i + 1);
  if (end == std::string::npos || text.find_first_not_of(" \t", end + 1) != std::string::npos) return true;
  name = text.substr(i + 1, end - i - 1);
  return true;
}

struct Reader {
  SystemFiles& files;
  TDiagnostics& diagnostics;
  std::vector<TDescriptionLine> lines;
  std::vector<std::string> open;  // the chain of files being read, outermost first

  void read(const std::string& path, const std::string& shownName, const TSourcePos* includedAt) {
    const std::string full = fullName(files, path);
    if (std::find_if(open.begin(), open.end(), [&](const std::string& o) { return SameTextAscii(o, full); }) !=
        open.end()) {
      diagnostics.Error(*includedAt, "'" + shownName + "' includes itself through this line; include each file once, from one place");
      return;
    }
    if (open.size() >= kMaxIncludeDepth) {
      diagnostics.Error(*includedAt, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) +
                                         " files; include each file once, from one place");
      return;
    }
    std::string bytes;
    try {
      bytes = readWhole(files, path);
    } catch (const std::exception& e) {
      const std::string message = "cannot read '" + shownName + "': " + e.what();
      if (includedAt) {
        diagnostics.Error(*includedAt, message);
      } else {
        diagnostics.Error("setuptool: " + message);
      }
      return;
    }
    open.push_back(full);
    auto file = std::make_shared<const std::string>(shownName);
    const std::string folder = folderOf(path);
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;  // a UTF-8 byte order mark is no text
    int number = 0;
    while (start < bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string::npos) end = bytes.size();
      std::string text = bytes.substr(start, end - start);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      start = end + 1;
      TDescriptionLine line;
      line.pos.file = file;
      line.pos.line = ++number;
      line.pos.column = 1;
      line.text = std::move(text);
      line.folder = folder;
      std::string name;
      size_t nameColumn = 0;
      if (includeName(line.text, name, nameColumn)) {
        const TSourcePos at = Advanced(line.pos, nameColumn - 1);
        if (name.empty()) {
          diagnostics.Error(at, "#include needs a file name in double quotes: #include \"other.txt\"");
          continue;
        }
        const std::string included = DescriptionPath(folder, name);
        read(included, shownPath(shownName, name), &at);
        continue;
      }
      lines.push_back(std::move(line));
    }
    open.pop_back();
  }

  // An included file is named as the user would find it from where the
  // outermost file was named.
  static std::string shownPath(const std::string& includer, const std::string& name) {
    if (isAbsolute(name)) return name;
    const std::string folder = PathExtractPath(includer, SystemLeadBytes());
    return folder + name;
  }
};

}  // namespace

std::string DescriptionPath(const std::string& folder, const std::string& path) {
  std::string native = path;
  for (char& c : native) {
    if (IsPathSeparator(c)) c = PathSeparator();
  }
  if (isAbsolute(path)) return native;
  return AddPathSeparator(folder) + native;
}

std::vector<TDescriptionLine> ReadDescriptionLines(SystemFiles& files, const std::string& path,
                                                   TDiagnostics& diagnostics) {
  Reader reader{files, diagnostics, {}, {}};
  reader.read(path, path, nullptr);
  return std::move(reader.lines);
}
