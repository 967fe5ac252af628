// The package builder. A SCORM package is built in a work folder beside the
// target and only counts as made once the archiver has left a zip behind;
// the work folder goes whatever happens.
#include "host/lecture/package_builder.h"

#include <optional>
#include <vector>

#include "host/core/path_text.h"
#include "host/core/program_folders.h"
#include "host/core/replacing_writer.h"
#include "host/core/shared_file_operations.h"
#include "host/lecture/language_texts.h"
#include "host/lecture/lecture_document.h"

namespace {

// Decimal text as the movie writes counts; anything else counts as 0.
long ReadCount(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > 100000000) break;
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// A destination the movie lists must stay inside the package: relative, and
// no ".." among its parts.
bool IsInsidePackage(std::string_view destination) {
  if (destination.empty() || destination[0] == '\\' || destination[0] == '/') return false;
  if (destination.find(':') != std::string_view::npos) return false;
  // Part by part from the end; an empty part is a doubled or a trailing
  // separator.
  for (;;) {
    size_t separator = LastSeparator(destination);
    std::string_view part = separator == std::string_view::npos ? destination : destination.substr(separator + 1);
    if (part.empty() || part == "..") return false;
    if (separator == std::string_view::npos) return true;
    destination = destination.substr(0, separator);
  }
}

struct FilePair {
  std::string source;
  std::string destination;
};

// "source,destination,source,destination..." as the movie lists them; an odd
// source at the end gets an empty destination.
std::vector<FilePair> SplitFileList(const std::string& fileList) {
  std::vector<FilePair> pairs;
  std::string text = fileList + ",";
  size_t at = 0;
  while (text.size() - at > 1) {
    size_t comma = text.find(',', at);
    FilePair pair;
    pair.source = text.substr(at, comma - at);
    at = comma + 1;
    comma = text.find(',', at);
    if (comma == std::string::npos) {
      at = text.size();
    } else {
      pair.destination = text.substr(at, comma - at);
      at = comma + 1;
    }
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

bool WriteWholeText(HostFiles& files, const std::string& target, const std::string& text) {
  ReplacingWriter writer(files, target);
  return writer.Open() && writer.Write(text) && writer.Commit();
}

class PackageRun {
 public:
  PackageRun(Movie& movie, HostFiles& files, HostClock& clock, HostProcesses& processes, const PackagePlaces& places)
      : movie_(movie), files_(files), clock_(clock), processes_(processes), places_(places) {}

  // The status to reply; copyErrors holds the failed sources.
  std::string Build(const std::string& argument);
  const std::vector<std::string>& copyErrors() const { return copyErrors_; }

 private:
  void DeleteOldBuild();
  void CreateSubfolder(const char* name, long count);
  void Copy(const std::string& source, const std::string& target);
  bool WriteIndexPage();
  void ListResource(const std::string& path);
  bool ZipWorkFolder();

  Movie& movie_;
  HostFiles& files_;
  HostClock& clock_;
  HostProcesses& processes_;
  const PackagePlaces& places_;

  std::string packagePath_;
  std::string packageType_;
  std::string appName_;
  std::string zipPath_;
  std::string packageFolder_;
  std::vector<std::string> copyErrors_;
  std::vector<std::string> resources_;
  bool scormTemplatesRead_ = true;
};

void PackageRun::DeleteOldBuild() {
  // Kind "0" refreshes a folder of unknown kind: only what Common holds goes.
  bool kindGiven = packageType_ != "0";
  if (kindGiven) {
    DeleteMatchingFiles(files_, "Index.html");
    if (IsPlainFileName(appName_)) DeleteMatchingFiles(files_, appName_ + ".exe");
    DeleteMatchingFiles(files_, "Player.swf");
  }
  if (files_.SetCurrentFolder(packageFolder_ + "Common")) {
    DeleteMatchingFiles(files_, "*.swf");
    DeleteMatchingFiles(files_, "Language.txt");
  }
  if (kindGiven && files_.SetCurrentFolder(packageFolder_ + "Data")) {
    for (const char* pattern :
         {"*.jpeg", "*.jpe", "*.jpg", "*.gif", "*.png", "*.swf", "*.flv", "*.mp3", "*.vs"})
      DeleteMatchingFiles(files_, pattern);
  }
  if (kindGiven && files_.SetCurrentFolder(packageFolder_ + "fscommand"))
    DeleteMatchingFiles(files_, "*.exe");
}

void PackageRun::CreateSubfolder(const char* name, long count) {
  if (count <= 0) return;
  std::string folder = packageFolder_ + name;
  if (files_.KindOf(folder) != PathKind::kFolder) files_.CreateFolder(folder);
}

void PackageRun::Copy(const std::string& source, const std::string& target) {
  if (!files_.CopyFileReplacing(source, target)) copyErrors_.push_back(source);
}

// A missing SCORM page template leaves the package without its start page,
// which the manifest names; such a package is not made at all.
bool PackageRun::WriteIndexPage() {
  std::string templatePath =
      packageType_ == "2"
          ? places_.programFolder + "\\Frame\\Player.html"
          : ScormTemplateFolder(places_.programFolder, movie_.GetVariable("scormVersion")) +
                "\\Scorm.html";
  std::optional<std::string> page = ReadTextFile(files_, templatePath);
  if (!page) return false;
  WriteWholeText(files_, packageFolder_ + "Index.html",
                 ReplaceAll(*page, "{Application Title}", XmlEscape(appName_)));
  return true;
}

// Only what is in the package is listed, so the manifest never names a file
// whose copy failed.
void PackageRun::ListResource(const std::string& path) {
  if (files_.KindOf(packageFolder_ + path) == PathKind::kFile) resources_.push_back(path);
}

bool PackageRun::ZipWorkFolder() {
  std::string versionFolder =
      ScormTemplateFolder(places_.programFolder, movie_.GetVariable("scormVersion")) + "\\";
  std::string resourceList;
  for (const std::string& path : resources_) {
    if (!resourceList.empty()) resourceList += "\r\n      ";
    resourceList += FileElement(path);
  }
  if (!scormTemplatesRead_ ||
      !WriteScormManifest(movie_, files_, places_.programFolder, appName_, resourceList,
                          packageFolder_, places_.newUuid))
    return false;
  CopyMatchingFiles(files_, "*.xsd", versionFolder, packageFolder_);
  CopyMatchingFiles(files_, "*.dtd", versionFolder, packageFolder_);

  // An old archive that stays would be added to, not replaced.
  files_.RemoveFile(zipPath_);
  if (files_.KindOf(zipPath_) != PathKind::kMissing) return false;
  std::unique_ptr<HostProcess> archiver =
      processes_.RunHidden(ArchiverCommandLine(places_.programFolder, zipPath_, packageFolder_));
  if (!archiver) return false;
  archiver->Wait();
  bool made = archiver->ExitCode() == 0 && files_.KindOf(zipPath_) == PathKind::kFile;
  if (!made) files_.RemoveFile(zipPath_);  // whatever a failed run left is no package
  return made;
}

std::string PackageRun::Build(const std::string& argument) {
  packagePath_ = movie_.GetVariable("packagePath");
  packageType_ = movie_.GetVariable("packageType");
  std::string fileList = movie_.GetVariable("fileList");
  appName_ = movie_.GetVariable("packXML.firstChild.attributes.AppName");
  long commonCount = ReadCount(movie_.GetVariable("commonFileNum"));
  long execCount = ReadCount(movie_.GetVariable("execFileNum"));
  long dataCount = ReadCount(movie_.GetVariable("dataFileNum"));

  if (packagePath_.empty()) return "Create Error";
  // Later steps change the current folder; the package stays where the
  // movie meant it.
  packagePath_ = files_.FullPath(packagePath_);
  const bool scorm = packageType_ == "3";
  if (scorm) {
    // "C:\Out\Lesson\" is zipped to C:\Out\Lesson.zip, not to a ".zip" inside it.
    while (packagePath_.size() > 3 && EndsWithBackslash(packagePath_)) packagePath_.pop_back();
    zipPath_ = packagePath_ + ".zip";
    packagePath_ += "_zip_" + std::to_string(clock_.SecondsSince1970()) + ".tmp";
  } else {
    zipPath_ = packagePath_ + ".zip";
  }
  packageFolder_ = WithBackslash(packagePath_);

  bool created = packageType_ != "0" && files_.CreateFolder(packagePath_);
  if (!created) {
    if (!files_.SetCurrentFolder(packagePath_)) return "Create Error";
    if (argument.empty()) return "Dir Existed";
    if (argument == "Overwrite") DeleteOldBuild();
  }

  if (!files_.SetCurrentFolder(packagePath_)) return "Create Error";
  CreateSubfolder("Data", dataCount);
  CreateSubfolder("fscommand", execCount);
  CreateSubfolder("Common", commonCount);
  files_.SetCurrentFolder(places_.programFolder + "\\Lecture");

  if (!SaveDocument(movie_, files_, packageFolder_ + "Scenario.xvl")) {
    // A work folder nobody will zip is only litter.
    if (scorm) RemovePackageFolder(files_, packagePath_);
    return "Save Error";
  }
  MergeLanguageTexts(movie_, files_, places_.programFolder, packageFolder_ + "Common\\Language.txt");

  std::string kind = packageType_;
  if (kind == "0") {
    bool program = IsPlainFileName(appName_) &&
                   files_.KindOf(packageFolder_ + appName_ + ".exe") == PathKind::kFile;
    kind = program ? "1" : "2";
  }
  packageType_ = kind;
  if (kind == "1") {
    std::string source = places_.playerBasePath + ".exe";
    if (IsPlainFileName(appName_)) Copy(source, packageFolder_ + appName_ + ".exe");
    else copyErrors_.push_back(source);
  }
  if (kind == "2" || kind == "3") {
    if (!WriteIndexPage() && scorm) scormTemplatesRead_ = false;
    Copy(places_.playerBasePath + ".swf", packageFolder_ + "Player.swf");
    if (scorm) {
      ListResource("Player.swf");
      ListResource("Scenario.xvl");
    }
  }

  for (const FilePair& pair : SplitFileList(fileList)) {
    if (!IsInsidePackage(pair.destination)) {
      copyErrors_.push_back(pair.source);
      continue;
    }
    std::string target = packageFolder_ + pair.destination;
    if (pair.source != target) Copy(pair.source, target);
    if (scorm) ListResource(pair.destination);
  }

  if (scorm) {
    bool zipped = ZipWorkFolder();
    RemovePackageFolder(files_, packagePath_);
    if (!zipped) return "Create Error";
  }
  return copyErrors_.empty() ? "Create OK" : "Copy Error";
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  return true;
}

std::string ArchiverCommandLine(const std::string& programFolder, const std::string& zipPath,
                                const std::string& packageFolder) {
  // The program path is quoted: unquoted, a path with blanks lets
  // the system try "C:\Program.exe" and the like first.
  return "\"" + ArchiverPath(programFolder) + "\" a -tzip -r0 \"" + zipPath + "\" \"" + packageFolder +
         "*.*\"";
}

void BuildPackage(Movie& movie, HostFiles& files, HostClock& clock, HostProcesses& processes,
                  const PackagePlaces& places, const std::string& argument) {
  std::string status;
  std::string copiedFile;
  {
    CurrentFolderGuard restore(files);
    PackageRun run(movie, files, clock, processes, places);
    status = run.Build(argument);
    const std::vector<std::string>& failed = run.copyErrors();
    for (size_t i = 0; i < failed.size(); ++i) copiedFile += (i > 0 ? ", " : "") + failed[i];
  }
  if (status == "Copy Error") movie.SetVariable("copiedFile", copiedFile);
  movie.SetVariable("command", status);
}
