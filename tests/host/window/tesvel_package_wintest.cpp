// Packages through the real program: each kind built from a test lecture by
// "Pack", checked file by file; SCORM packages zipped by the shipped 7za.exe,
// then listed, tested and unpacked by the native 7z and their manifests
// validated against the official schemas.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/host/lecture/scorm_manifest_checks.h"
#include "tests/host/window/native_tools_win32.h"
#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // relative path with "\" -> content

const bool kGuiSupport = InstallGuiTestSupport();

std::string SupportFolder() { return BuildDir() + "\\tesvel\\Support"; }

// Bytes no text transfer would keep: NULs, CR LF pairs, every byte value.
std::string BinaryContent(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(seed >> 16);
  }
  return bytes + "\r\n\0\x1A";
}

// The library's narrow paths are not the ANSI ones the program uses; the
// program folder holds a letter outside ASCII, so paths cross as wide text.
std::string AnsiPath(const fs::path& path) {
  const std::wstring& wide = path.native();
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), n, nullptr, nullptr);
  return ansi;
}

fs::path Fs(const std::string& ansiPath) { return fs::path(WidePath(ansiPath)); }

Files FilesBelow(const std::string& folder) {
  Files found;
  const fs::path root = Fs(folder);
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = AnsiPath(fs::relative(entry.path(), root));
    for (char& c : relative)
      if (c == '/') c = '\\';
    found[relative] = ReadWholeFile(AnsiPath(entry.path()));
  }
  return found;
}

// Names only, for failure messages that do not print whole files.
std::string NamesOf(const Files& files) {
  std::string names;
  for (const auto& [name, content] : files) names += name + " (" + std::to_string(content.size()) + ")\n";
  return names;
}

void ExpectSameFiles(const Files& actual, const Files& expected) {
  EXPECT_EQ(NamesOf(actual), NamesOf(expected));
  for (const auto& [name, content] : expected) {
    auto found = actual.find(name);
    if (found != actual.end()) {
      EXPECT_TRUE(found->second == content) << name << " differs";
    }
  }
}

// One lecture as the movie would hand it over.
class PackageSession {
 public:
  PackageSession() : session_("") {
    program_ = session_.programFolder();
    for (const char* folder : {"\\Lecture", "\\Lecture\\Language", "\\Frame", "\\Media", "\\Out"})
      CreateDirectoryA((program_ + folder).c_str(), nullptr);
    fs::copy(Fs(SupportFolder()), Fs(program_ + "\\Support"), fs::copy_options::recursive);
    player_ = BinaryContent(300000, 1);
    playerProgram_ = BinaryContent(50000, 2);
    picture_ = BinaryContent(70000, 3);
    clip_ = BinaryContent(120000, 4);
    WriteWholeFile(program_ + "\\Frame\\Player.swf", player_);
    WriteWholeFile(program_ + "\\Frame\\Player.exe", playerProgram_);
    WriteWholeFile(program_ + "\\Frame\\Player.html", "<html><title>{Application Title}</title></html>\r\n");
    WriteWholeFile(program_ + "\\Lecture\\Language\\English.txt",
                   "Editor\r\n//----------LANGUAGES----------\r\nEnglish\r\nFran\xE7" "ais\r\n"
                   "//----------PLAYER TEXT----------\r\nNext=Next\r\n");
    WriteWholeFile(program_ + "\\Lecture\\intro.jpg", picture_);
    WriteWholeFile(program_ + "\\Media\\clip & co.flv", clip_);
  }

  const std::string& program() const { return program_; }
  std::string out() const { return program_ + "\\Out"; }

  // The movie's part: variables of a lecture, then "Pack" and "Quit". An
  // empty type leaves packageType, scormVersion and packagePath to the
  // command line.
  std::string Scenario(const std::string& type, const std::string& appName, const std::string& waitFor = "Init OK",
                       const std::string& packagePath = "") const {
    std::string scenario =
        "variable fileList=intro.jpg,Data\\intro.jpg," + program_ + "\\Media\\clip & co.flv,Data\\clip & co.flv\n"
        "variable packXML.firstChild.attributes.AppName=" + appName + "\n"
        "variable commonFileNum=1\n"
        "variable execFileNum=" + std::string(type == "1" ? "1" : "0") + "\n"
        "variable dataFileNum=2\n"
        "variable ascData=" + kEscapedLecture + "\n"
        "variable language=English\n"
        "variable scormTitle=Lesson 1%3A Parts %26 %3Cwholes%3E\n"
        "variable scormOrgData=\n";
    if (!type.empty()) {
      scenario += "variable packageType=" + type + "\n";
      scenario += "variable scormVersion=12\n";
      scenario += "variable packagePath=" + (packagePath.empty() ? out() + "\\Lesson" : packagePath) + "\n";
    }
    return scenario + "wait command=" + waitFor + "\ncommand Pack|\ncommand Quit|\n";
  }

  // Runs the program with the scenario and returns the replies after Init.
  std::vector<std::string> Run(const std::string& scenario, const std::string& arguments = "") {
    session_.SetScenario(scenario);
    session_.Start(arguments);
    EXPECT_EQ(session_.WaitForExit(120000), 0) << session_.TraceText();
    return session_.TraceOf("set ");
  }
  std::string TraceText() const { return session_.TraceText(); }

  // What every package holds, beside its kind's own files.
  Files CommonFiles() const {
    return {{"Scenario.xvl", kLecture},
            {"Common\\Language.txt", "Editor\r\n//----------PLAYER TEXT----------\r\nNext=Next\r\n"},
            {"Data\\intro.jpg", picture_},
            {"Data\\clip & co.flv", clip_}};
  }
  const std::string& player() const { return player_; }
  const std::string& playerProgram() const { return playerProgram_; }

  static constexpr const char* kEscapedLecture = "%3Clecture title=%22a%26b%22%3E%0D%0A%C3%A9+%3C/lecture%3E";
  static constexpr const char* kLecture = "<lecture title=\"a&b\">\r\n\xC3\xA9+</lecture>";

 private:
  TesvelSession session_;
  std::string program_;
  std::string player_, playerProgram_, picture_, clip_;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

TEST(TesvelPackage, ProgramPackage) {
  PackageSession lecture;
  std::vector<std::string> replies = lecture.Run(lecture.Scenario("1", "Fractions & Ratios"));
  ASSERT_TRUE(Contains(replies, "command=Create OK")) << lecture.TraceText();
  Files expected = lecture.CommonFiles();
  expected["Fractions & Ratios.exe"] = lecture.playerProgram();
  ExpectSameFiles(FilesBelow(lecture.out() + "\\Lesson"), expected);
  EXPECT_TRUE(fs::is_directory(Fs(lecture.out() + "\\Lesson\\fscommand")));
}

TEST(TesvelPackage, HtmlPackage) {
  PackageSession lecture;
  std::vector<std::string> replies = lecture.Run(lecture.Scenario("2", "Fractions & <Ratios>"));
  ASSERT_TRUE(Contains(replies, "command=Create OK")) << lecture.TraceText();
  Files expected = lecture.CommonFiles();
  expected["Index.html"] = "<html><title>Fractions &amp; &lt;Ratios&gt;</title></html>\r\n";
  expected["Player.swf"] = lecture.player();
  ExpectSameFiles(FilesBelow(lecture.out() + "\\Lesson"), expected);
  EXPECT_FALSE(fs::exists(Fs(lecture.out() + "\\Lesson\\fscommand")));
}

// The ANSI calls take paths of 259 characters at most; the package's own
// longest name, "Common\Language.txt", reaches that length here. A fresh
// file with a longer name than its target's left the package without it.
TEST(TesvelPackage, HtmlPackageWhoseLanguageFileHasTheLongestPath) {
  PackageSession lecture;
  const std::string folder = lecture.out() + "\\" + std::string(259 - lecture.out().size() - 21, 'p');
  ASSERT_EQ((folder + "\\Common\\Language.txt").size(), 259u);
  std::vector<std::string> replies = lecture.Run(lecture.Scenario("2", "Lesson", "Init OK", folder));
  ASSERT_TRUE(Contains(replies, "command=Create OK")) << lecture.TraceText();
  Files expected = lecture.CommonFiles();
  expected["Index.html"] = "<html><title>Lesson</title></html>\r\n";
  expected["Player.swf"] = lecture.player();
  ExpectSameFiles(FilesBelow(folder), expected);
}

// A SCORM package: the zip beside the work folder, which is gone; the
// native 7z lists, tests and unpacks it; the files are the lecture's, the
// version's page and schemas, and a manifest that validates.
void CheckScormPackage(PackageSession& lecture, const std::string& version, const std::string& validatorName) {
  std::string folder = "Scorm" + version;
  std::vector<std::string> outNames;
  for (const auto& entry : fs::directory_iterator(Fs(lecture.out())))
    outNames.push_back(AnsiPath(entry.path().filename()));
  ASSERT_EQ(outNames, std::vector<std::string>{"Lesson.zip"});

  std::string zip = ShellQuoted(UnixPath(lecture.out() + "\\Lesson.zip"));
  std::string unpacked = lecture.program() + "\\unpacked";
  NativeRun listing = RunNative("7zz l -slt " + zip);
  ASSERT_EQ(listing.status, 0) << listing.output;
  NativeRun test = RunNative("7zz t " + zip);
  ASSERT_EQ(test.status, 0) << test.output;
  EXPECT_NE(test.output.find("Everything is Ok"), std::string::npos) << test.output;
  NativeRun unpack = RunNative("7zz x -y -o" + ShellQuoted(UnixPath(unpacked)) + " " + zip);
  ASSERT_EQ(unpack.status, 0) << unpack.output;

  Files expected = lecture.CommonFiles();
  std::string versionFolder = lecture.program() + "\\Support\\Scorm\\" + folder;
  expected["Index.html"] = ReplaceAll(ReadWholeFile(versionFolder + "\\Scorm.html"), "{Application Title}",
                                      "Fractions &amp; &lt;Ratios&gt;");
  expected["Player.swf"] = lecture.player();
  for (const auto& [name, content] : FilesBelow(versionFolder))
    if (name.ends_with(".xsd") || name.ends_with(".dtd")) expected[name] = content;
  Files files = FilesBelow(unpacked);
  std::string manifest = files["imsmanifest.xml"];
  files.erase("imsmanifest.xml");
  ExpectSameFiles(files, expected);

  // The listing names exactly the unpacked files.
  std::vector<std::string> listed;
  std::string text = listing.output.substr(listing.output.find("----------"));
  for (size_t at = 0; (at = text.find("\nPath = ", at)) != std::string::npos;) {
    at += 8;
    std::string path = text.substr(at, text.find('\n', at) - at);
    size_t folderAt = text.find("\nFolder = ", at);
    if (folderAt != std::string::npos && text.compare(folderAt + 10, 1, "-") == 0) listed.push_back(path);
  }
  std::vector<std::string> names;
  for (const auto& [name, content] : FilesBelow(unpacked)) names.push_back(ReplaceAll(name, "\\", "/"));
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, names) << listing.output;

  EXPECT_NE(manifest.find("<title>Lesson 1: Parts &amp; &lt;wholes&gt;</title>"), std::string::npos) << manifest;
  EXPECT_NE(manifest.find("<file href=\"Data/clip &amp; co.flv\" />"), std::string::npos) << manifest;
  EXPECT_EQ(scorm_checks::ManifestProblems(manifest, version,
                                           [&](const std::string& href) {
                                             return fs::is_regular_file(
                                                 Fs(unpacked + "\\" + ReplaceAll(href, "/", "\\")));
                                           }),
            std::vector<std::string>{});

  // The schemas last, so a package that also breaks the checks above shows
  // those problems too; the build sets the validator up, so a missing one
  // is a fault of the build.
  std::string validator = scorm_checks::ValidatorPath();
  ASSERT_EQ(RunNative("test -x " + ShellQuoted(validator)).status, 0) << "no SCORM schema validator at " << validator;
  WriteWholeFile(lecture.program() + "\\manifest.xml", manifest);
  NativeRun validation = RunNative(scorm_checks::ValidatorPath() + " " + validatorName + " " +
                                   ShellQuoted(UnixPath(lecture.program() + "\\manifest.xml")));
  EXPECT_EQ(validation.status, 0) << validation.output << manifest;
}

TEST(TesvelPackage, Scorm12Package) {
  PackageSession lecture;
  std::vector<std::string> replies = lecture.Run(lecture.Scenario("3", "Fractions & <Ratios>"));
  ASSERT_TRUE(Contains(replies, "command=Create OK")) << lecture.TraceText();
  CheckScormPackage(lecture, "12", "12");
}

// "/pack" on the command line gives the movie the package's type, version
// and folder, and the movie then packs by itself.
TEST(TesvelPackage, Scorm2004PackageFromTheCommandLine) {
  PackageSession lecture;
  std::string document = lecture.program() + "\\lesson.xvl";
  std::string folder = lecture.out() + "\\Lesson";
  std::vector<std::string> replies =
      lecture.Run(lecture.Scenario("", "Fractions & <Ratios>", "Init&Open File"),
                  "/pack scorm2004 \"" + folder + "\" \"" + document + "\"");
  auto packageType = std::find(replies.begin(), replies.end(), "packageType=3");
  ASSERT_NE(packageType, replies.end()) << lecture.TraceText();
  EXPECT_EQ(std::vector<std::string>(packageType, packageType + 6),
            (std::vector<std::string>{"packageType=3", "scormVersion=2004", "autoPackage=true",
                                      "packagePath=" + folder, "openedFileName=" + document,
                                      "command=Init&Open File"}));
  ASSERT_TRUE(Contains(replies, "command=Create OK")) << lecture.TraceText();
  CheckScormPackage(lecture, "2004", "2004_3");
}

// An archiver that leaves no archive behind is no package.
TEST(TesvelPackage, ScormPackageWithoutArchiveIsACreateError) {
  PackageSession lecture;
  // A Windows program that ends at once without writing anything.
  fs::remove(Fs(lecture.program() + "\\Support\\7za.exe"));
  ASSERT_TRUE(CopyFileA((std::string(getenv("WINDIR") ? getenv("WINDIR") : "C:\\windows") +
                         "\\system32\\hostname.exe").c_str(),
                        (lecture.program() + "\\Support\\7za.exe").c_str(), FALSE));
  std::vector<std::string> replies = lecture.Run(lecture.Scenario("3", "Lesson"));
  EXPECT_TRUE(Contains(replies, "command=Create Error")) << lecture.TraceText();
  EXPECT_FALSE(Contains(replies, "command=Create OK"));
  EXPECT_TRUE(fs::is_empty(Fs(lecture.out())));
}

}  // namespace
