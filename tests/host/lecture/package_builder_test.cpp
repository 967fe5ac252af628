// The package builder on the fake system: the file set of each kind, the
// rules for an existing folder, copy errors, the archiver's command line and
// a SCORM package whose archive was not made.
#include "host/lecture/package_builder.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/host/fake_host.h"
#include "tests/host/lecture/scorm_manifest_checks.h"
#include "tests/common/test_paths.h"

namespace {

using Files = std::map<std::string, std::string>;

const std::string kProgram = "C:\\Program Files\\Tesvel";
const std::string kScorm12 = kProgram + "\\Support\\Scorm\\Scorm12\\";
const std::string kPackage = "C:\\Out\\Lesson\\";
// The work folder lies beside the package folder, not inside it. The SCORM tests expect this exact
// name, both in the archiver's command line and when they check that the folder is gone.
const std::string kWork = "C:\\Out\\Lesson_zip_1136642709.tmp\\";
const std::string kZip = "C:\\Out\\Lesson.zip";
const std::string kLanguageFile =
    "head\r\n//----------LANGUAGES----------\r\nEnglish\r\n//----------PLAYER TEXT----------\r\nplayer";
// What is left of the text above once the languages section is cut, with the player-text marker
// kept.
const std::string kPackagedLanguage = "head\r\n//----------PLAYER TEXT----------\r\nplayer";

class Pack : public ::testing::Test {
 protected:
  // Two tests call this again by hand for each of their cases, so whatever a build needs has to be
  // arranged here and not in the constructor.
  void SetUp() override {
    // The parent exists but the Lesson folder does not, so a build starts without an old package
    // unless a test adds one.
    system.folders.insert("C:\\Out");
    system.folders.insert("C:\\Work");
    system.folders.insert(kProgram + "\\Lecture");
    system.files[kProgram + "\\Frame\\Player.swf"] = "SWF";
    system.files[kProgram + "\\Frame\\Player.exe"] = "EXE";
    system.files[kProgram + "\\Frame\\Player.html"] = "<title>{Application Title}</title>";
    system.files[kProgram + "\\Lecture\\Language\\English.txt"] = kLanguageFile;
    system.files[kProgram + "\\Lecture\\pic.jpg"] = "JPG";
    system.files["D:\\Media\\clip.flv"] = "FLV";
    system.files[kScorm12 + "imsmanifest.xml"] = ReadWholeFile(
        SourceFile("host/lecture/scorm_templates/Scorm12/imsmanifest.xml"));
    system.files[kScorm12 + "Scorm.html"] = "<h1>{Application Title}</h1>";
    system.files[kScorm12 + "imscp.xsd"] = "XSD";
    system.files[kScorm12 + "types.dtd"] = "DTD";
    // Lies beside the schemas but must not be packaged: of the extra files here, just the .xsd and
    // .dtd ones are expected in the archive.
    system.files[kScorm12 + "notes.txt"] = "not a schema";

    // fileList alternates source and destination. A relative source such as pic.jpg is looked up
    // in the program's Lecture folder, a full path is taken as it is, and destinations are
    // relative to the package.
    movie.variables = {
        {"packagePath", "C:\\Out\\Lesson"},
        {"packageType", "2"},
        {"fileList", "pic.jpg,Data\\pic.jpg,D:\\Media\\clip.flv,Data\\clip.flv"},
        {"packXML.firstChild.attributes.AppName", "Maths & More"},
        {"commonFileNum", "1"},
        {"execFileNum", "0"},
        {"dataFileNum", "2"},
        {"ascData", "%3Cxvl%3E+"},
        {"language", "English"},
        {"scormVersion", "12"},
        {"scormTitle", "Lesson%201"},
        {"scormOrgData", ""},
    };
    // What 7za does with the command line: zip the work folder.
    system.onRun = [this](const std::string&) {
      // The builder deletes the work folder when it is done, so its content has to be copied now
      // for the tests to look at later.
      zipped = Below(kWork);
      system.files[kZip] = "ZIP";
    };
  }

  void Build(const std::string& argument = "") {
    // The one fake system serves as three of the arguments. The identifiers are counted up from 1,
    // which makes them predictable; a single digit completes the last group, so they keep their
    // proper length up to the ninth.
    BuildPackage(movie, system, system, system, {kProgram, kProgram + "\\Frame\\Player", [this] {
                                   return "00000000-0000-4000-8000-00000000000" + std::to_string(++uuids);
                                 }},
                 argument);
  }

  // The files below folder, by their names relative to it.
  Files Below(const std::string& folder) const {
    // The folder must be passed with its trailing backslash. Then "C:\Out\Lesson\Data\pic.jpg" is
    // found as "Data\pic.jpg", and the neighbouring work folder, whose name also starts with
    // Lesson, is not matched.
    Files found;
    for (const auto& [path, content] : system.files)
      if (path.starts_with(folder)) found[path.substr(folder.size())] = content;
    return found;
  }
  Assignments Replies() const { return movie.Variables(); }
  // Comparing with this single reply also rules out a copiedFile reply beside the status.
  static Assignments Status(const std::string& status) { return {{"command", status}}; }

  FakeMovie movie;
  FakeSystem system;
  // Stays empty when the archiver is not run or when a test replaces onRun.
  Files zipped;
  int uuids = 0;
};

TEST_F(Pack, HtmlPackageHasItsFileSet) {
  Build();
  EXPECT_EQ(Replies(), Status("Create OK"));
  // The whole set is compared, so a file too many fails as well as a missing one. The title shows
  // that the ampersand in the application name is escaped for HTML.
  EXPECT_EQ(Below(kPackage), (Files{{"Common\\Language.txt", kPackagedLanguage},
                                    {"Data\\clip.flv", "FLV"},
                                    {"Data\\pic.jpg", "JPG"},
                                    {"Index.html", "<title>Maths &amp; More</title>"},
                                    {"Player.swf", "SWF"},
                                    {"Scenario.xvl", "<xvl>+"}}));
  EXPECT_EQ(system.KindOf(kPackage + "Common"), PathKind::kFolder);
  // execFileNum is 0, so the folder for programs is not created at all.
  EXPECT_EQ(system.KindOf(kPackage + "fscommand"), PathKind::kMissing);
  EXPECT_TRUE(system.commandLines.empty());
  EXPECT_EQ(system.currentFolder, "C:\\Work");
  // The order of the first seven reads is fixed here; later reads are left open. The range needs
  // at least seven entries to be valid.
  EXPECT_EQ(std::vector<std::string>(movie.read.begin(), movie.read.begin() + 7),
            (std::vector<std::string>{"packagePath", "packageType", "fileList",
                                      "packXML.firstChild.attributes.AppName", "commonFileNum",
                                      "execFileNum", "dataFileNum"}));
}

TEST_F(Pack, ProgramPackageCarriesThePlayerUnderTheLecturesName) {
  movie.variables["packageType"] = "1";
  movie.variables["execFileNum"] = "1";
  Build();
  EXPECT_EQ(Replies(), Status("Create OK"));
  // The name is used as it stands for the file, without the HTML escaping, and neither Index.html
  // nor Player.swf belongs to this kind.
  EXPECT_EQ(Below(kPackage), (Files{{"Common\\Language.txt", kPackagedLanguage},
                                    {"Data\\clip.flv", "FLV"},
                                    {"Data\\pic.jpg", "JPG"},
                                    {"Maths & More.exe", "EXE"},
                                    {"Scenario.xvl", "<xvl>+"}}));
  // The count alone decides: with execFileNum at 1 the folder is made even though the file list
  // puts nothing in it.
  EXPECT_EQ(system.KindOf(kPackage + "fscommand"), PathKind::kFolder);
}

TEST_F(Pack, ScormPackageIsZippedFromAWorkFolderThatThenGoes) {
  movie.variables["packageType"] = "3";
  Build();
  EXPECT_EQ(Replies(), Status("Create OK"));
  // Each path has its own quotes, because the program folder contains spaces. The archive comes
  // first, then what goes into it.
  EXPECT_EQ(system.commandLines,
            (std::vector<std::string>{"\"" + kProgram + "\\Support\\7za.exe\" a -tzip -r0 \"" + kZip +
                                      "\" \"" + kWork + "*.*\""}));
  // The manifest is taken out of the set and checked on its own below, as it is too long and too
  // variable to compare as a whole.
  Files manifestless = zipped;
  std::string manifest = manifestless["imsmanifest.xml"];
  manifestless.erase("imsmanifest.xml");
  EXPECT_EQ(manifestless, (Files{{"Common\\Language.txt", kPackagedLanguage},
                                 {"Data\\clip.flv", "FLV"},
                                 {"Data\\pic.jpg", "JPG"},
                                 {"Index.html", "<h1>Maths &amp; More</h1>"},
                                 {"Player.swf", "SWF"},
                                 {"Scenario.xvl", "<xvl>+"},
                                 {"imscp.xsd", "XSD"},
                                 {"types.dtd", "DTD"}}));
  // Player and scenario come first, then the file list in its own order. Backslashes in the
  // destinations have become the slashes that an href needs.
  EXPECT_NE(manifest.find("      <file href=\"Player.swf\" />\r\n"
                          "      <file href=\"Scenario.xvl\" />\r\n"
                          "      <file href=\"Data/pic.jpg\" />\r\n"
                          "      <file href=\"Data/clip.flv\" />\r\n"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<title>Maths &amp; More</title>"), std::string::npos);
  // The resource gets the fourth identifier asked for, so asking for one more or one fewer before
  // it, or in another order, changes this number.
  EXPECT_NE(manifest.find("identifier=\"RES-00000000-0000-4000-8000-000000000004\""), std::string::npos);
  // The callback tells the checks whether a named file was really packed. It turns the slashes
  // back, since the packed names use backslashes.
  EXPECT_EQ(scorm_checks::ManifestProblems(manifest, "12",
                                           [&](std::string href) {
                                             for (char& c : href)
                                               if (c == '/') c = '\\';
                                             return zipped.count(href) > 0;
                                           }),
            std::vector<std::string>{});
  EXPECT_EQ(system.KindOf(kWork), PathKind::kMissing);
  EXPECT_EQ(system.files[kZip], "ZIP");
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(Pack, ScormArchiveOfAFolderPathWithTrailingBackslashLiesBesideIt) {
  movie.variables["packageType"] = "3";
  // With the backslash left on, appending ".zip" would give a name inside the folder. The expected
  // archive and work folder are the same as without it.
  movie.variables["packagePath"] = "C:\\Out\\Lesson\\";
  movie.variables["fileList"] = "";
  Build();
  EXPECT_EQ(Replies(), Status("Create OK"));
  ASSERT_EQ(system.commandLines.size(), 1u);
  EXPECT_NE(system.commandLines[0].find("\"" + kZip + "\" \"" + kWork + "*.*\""), std::string::npos);
  // An empty file list leaves only the player and the scenario listed.
  EXPECT_NE(zipped["imsmanifest.xml"].find("      <file href=\"Player.swf\" />\r\n"
                                           "      <file href=\"Scenario.xvl\" />\r\n"
                                           "    </resource>"),
            std::string::npos)
      << zipped["imsmanifest.xml"];
}

struct FailedArchive {
  const char* what;
  std::function<void(FakeSystem&)> arrange;
  // Separates failures before the archiver from those in it: a missing template must end the build
  // before a command line is issued.
  bool archiverRun;  // its start was asked for
};

TEST_F(Pack, ScormPackageWithoutAnArchiveIsACreateError) {
  const FailedArchive kCases[] = {
      {"the archiver writes nothing", [](FakeSystem& s) { s.onRun = nullptr; }, true},
      {"the archiver cannot start", [](FakeSystem& s) { s.faults.failRun = true; }, true},
      {"the archiver fails halfway",
       [](FakeSystem& s) {
         // A partial archive together with exit code 2 must not be left for the user to take as a
         // finished package, so the file has to be gone afterwards.
         s.onRun = [&s](const std::string&) { s.files[kZip] = "PART"; };
         s.exitCode = 2;
       },
       true},
      {"the SCORM version has no templates",
       [](FakeSystem& s) {
         s.files.erase(kScorm12 + "imsmanifest.xml");
         s.files.erase(kScorm12 + "Scorm.html");
       },
       false},
  };
  for (const FailedArchive& c : kCases) {
    SCOPED_TRACE(c.what);
    // Has to come before arrange, because it would put back the templates and the onRun that a
    // case takes away. In the first round it merely repeats what the fixture has done.
    SetUp();
    // The movie is kept from round to round, unlike the system, so the replies of the previous
    // case must be removed.
    movie.set.clear();
    system.commandLines.clear();
    movie.variables["packageType"] = "3";
    c.arrange(system);
    Build();
    EXPECT_EQ(Replies(), Status("Create Error"));
    EXPECT_EQ(system.commandLines.size(), c.archiverRun ? 1u : 0u);
    EXPECT_EQ(system.KindOf(kZip), PathKind::kMissing);
    EXPECT_EQ(system.KindOf(kWork), PathKind::kMissing);
    EXPECT_EQ(system.currentFolder, "C:\\Work");
    // Drops the faults, the exit code and the files of this case, which SetUp alone would not
    // reset.
    system = FakeSystem();
  }
}

TEST_F(Pack, AnOldArchiveThatCannotBeDeletedIsNotAddedTo) {
  movie.variables["packageType"] = "3";
  // The archiver's "a" command adds to an archive that exists, so old entries would stay in the
  // new package. The build must therefore stop before running it when the old file cannot be
  // removed, and still clear its work folder.
  system.files[kZip] = "OLD";
  system.readOnly[kZip] = true;
  Build();
  EXPECT_EQ(Replies(), Status("Create Error"));
  EXPECT_TRUE(system.commandLines.empty());
  EXPECT_EQ(system.files[kZip], "OLD");
  EXPECT_EQ(system.KindOf(kWork), PathKind::kMissing);
}

// A folder an earlier build left, with what "Overwrite" removes and what it keeps.
Files OldBuild() {
  // The content tells the tests what to expect: "old" marks files that a full overwrite removes or
  // replaces, "keep" those it has to leave alone.
  return {{"Index.html", "old"},         {"Player.swf", "old"},       {"Maths & More.exe", "old"},
          {"other.txt", "keep"},         {"Common\\old.swf", "old"},  {"Common\\Language.txt", "old"},
          {"Common\\keep.txt", "keep"},  {"Data\\old.jpg", "old"},    {"Data\\old.vs", "old"},
          {"Data\\keep.txt", "keep"},    {"fscommand\\tool.exe", "old"},
          {"fscommand\\keep.bat", "keep"}};
}

struct ExistingFolder {
  const char* what;
  std::string type;
  std::string argument;
  std::string status;
  Files expected;  // the whole folder afterwards
};

// Each case starts from the same old build and compares the entire folder, so files that wrongly
// vanish or wrongly remain are both noticed.
TEST_F(Pack, ExistingFolderRules) {
  Files fresh = {{"Common\\Language.txt", kPackagedLanguage},
                 {"Data\\clip.flv", "FLV"},
                 {"Data\\pic.jpg", "JPG"},
                 {"Index.html", "<title>Maths &amp; More</title>"},
                 {"Player.swf", "SWF"},
                 {"Scenario.xvl", "<xvl>+"}};
  // The old build with the fresh files laid over it. What has no fresh counterpart stays, such as
  // the program file and Data\old.jpg.
  Files updated = OldBuild();
  for (const auto& [name, content] : fresh) updated[name] = content;
  // A fresh package plus the four files marked "keep". Player.swf and Index.html are the new ones,
  // and the old program file is gone.
  Files overwritten = fresh;
  for (const char* kept : {"other.txt", "Common\\keep.txt", "Data\\keep.txt", "fscommand\\keep.bat"})
    overwritten[kept] = "keep";
  // Kind "0" only clears Common, and the program file already there makes it
  // a program package.
  Files existingOverwritten = OldBuild();
  // Everything not changed from here on stays as it was: Index.html and Player.swf remain "old",
  // and so does Data\old.jpg, because the Data folder is not cleared for this kind.
  existingOverwritten.erase("Common\\old.swf");
  existingOverwritten["Common\\Language.txt"] = kPackagedLanguage;
  existingOverwritten["Data\\clip.flv"] = "FLV";
  existingOverwritten["Data\\pic.jpg"] = "JPG";
  existingOverwritten["Scenario.xvl"] = "<xvl>+";
  existingOverwritten["Maths & More.exe"] = "EXE";

  const ExistingFolder kCases[] = {
      {"no argument changes nothing", "2", "", "Dir Existed", OldBuild()},
      {"kind 0 without argument neither", "0", "", "Dir Existed", OldBuild()},
      {"any other argument builds over the old files", "2", "Update", "Create OK", updated},
      {"Overwrite removes the old build first", "2", "Overwrite", "Create OK", overwritten},
      {"kind 0 with the program file builds a program package", "0", "Overwrite", "Create OK",
       existingOverwritten},
  };
  for (const ExistingFolder& c : kCases) {
    SCOPED_TRACE(c.what);
    // Both fakes are replaced before SetUp fills them again, so that neither files nor replies of
    // the previous case reach this one.
    system = FakeSystem();
    movie = FakeMovie();
    SetUp();
    // No folder entry is added; the files below the path are what makes the package folder exist.
    for (const auto& [name, content] : OldBuild()) system.files[kPackage + name] = content;
    movie.variables["packageType"] = c.type;
    Build(c.argument);
    EXPECT_EQ(Replies(), Status(c.status));
    EXPECT_EQ(Below(kPackage), c.expected);
    EXPECT_EQ(system.currentFolder, "C:\\Work");
  }
}

TEST_F(Pack, ExistingFolderWithoutProgramFileBecomesAnHtmlPackage) {
  // An existing but empty folder: with no program file named after the application in it, kind 0
  // falls to the HTML package.
  system.folders.insert("C:\\Out\\Lesson");
  movie.variables["packageType"] = "0";
  Build("Update");
  EXPECT_EQ(Replies(), Status("Create OK"));
  EXPECT_EQ(system.files[kPackage + "Index.html"], "<title>Maths &amp; More</title>");
  EXPECT_EQ(system.files[kPackage + "Player.swf"], "SWF");
  // Uses count because operator[] would create the very entry whose absence is tested.
  EXPECT_FALSE(system.files.count(kPackage + "Maths & More.exe"));
}

TEST_F(Pack, FailedCopiesAreListedTogether) {
  // Three pairs, of which the first and last have a source that does not exist. The good one
  // between them must still be copied, so a failure does not end the loop.
  movie.variables["fileList"] = "missing.jpg,Data\\missing.jpg,pic.jpg,Data\\pic.jpg,D:\\gone.flv,Data\\gone.flv";
  Build();
  // The sources are reported as they were given in the list, joined with a comma and a space, and
  // set before the status.
  EXPECT_EQ(Replies(), (Assignments{{"copiedFile", "missing.jpg, D:\\gone.flv"}, {"command", "Copy Error"}}));
  EXPECT_EQ(system.files[kPackage + "Data\\pic.jpg"], "JPG");
}

TEST_F(Pack, NoDataFolderWhenItsCountIsZero) {
  // Text that is not a number counts as zero. Without the Data folder both copies have no place to
  // go, so both sources are reported although they exist.
  movie.variables["dataFileNum"] = "none";
  Build();
  EXPECT_EQ(Replies(), (Assignments{{"copiedFile", "pic.jpg, D:\\Media\\clip.flv"}, {"command", "Copy Error"}}));
  EXPECT_EQ(system.KindOf(kPackage + "Data"), PathKind::kMissing);
}

TEST_F(Pack, DestinationsOutsideThePackageAreRefused) {
  movie.variables["packageType"] = "3";
  // Six sources but five destinations. Four destinations leave the package: by "..", by a drive,
  // by a leading backslash, and by climbing out again through Data. Data\ok.jpg is accepted, and
  // the last source has no destination, which gives five reported names.
  movie.variables["fileList"] =
      "pic.jpg,..\\up.jpg,pic.jpg,C:\\Windows\\abs.jpg,pic.jpg,\\root.jpg,pic.jpg,Data\\..\\..\\x.jpg,"
      "pic.jpg,Data\\ok.jpg,pic.jpg";
  Build();
  EXPECT_EQ(Replies(), (Assignments{{"copiedFile", "pic.jpg, pic.jpg, pic.jpg, pic.jpg, pic.jpg"},
                                    {"command", "Copy Error"}}));
  // Looks at the copies that were tried, so a refused destination must not even be attempted.
  for (const auto& [source, target] : system.copies)
    EXPECT_TRUE(target.starts_with(kWork)) << target;
  EXPECT_EQ(system.KindOf("C:\\Out\\up.jpg"), PathKind::kMissing);
  // The archive is made in spite of the copy errors, with the file that did succeed, and the
  // refused name does not appear in its manifest.
  EXPECT_EQ(zipped["Data\\ok.jpg"], "JPG");
  EXPECT_EQ(zipped["imsmanifest.xml"].find("up.jpg"), std::string::npos);
}

TEST_F(Pack, ASourceAlreadyInPlaceIsListedNotCopied) {
  movie.variables["packageType"] = "3";
  // The file is put into the work folder before the build, and the list names it as both source
  // and destination. Copying a file onto itself could fail or damage it.
  system.files[kWork + "Data\\here.jpg"] = "HERE";
  movie.variables["fileList"] = kWork + "Data\\here.jpg,Data\\here.jpg";
  Build("Update");
  EXPECT_EQ(Replies(), Status("Create OK"));
  for (const auto& [source, target] : system.copies) EXPECT_NE(source, kWork + "Data\\here.jpg");
  EXPECT_EQ(zipped["Data\\here.jpg"], "HERE");
  // Skipping the copy must not skip the entry: the file is part of the package and has to be named
  // in the manifest.
  EXPECT_NE(zipped["imsmanifest.xml"].find("<file href=\"Data/here.jpg\" />"), std::string::npos);
}

TEST_F(Pack, AFailedCopyIsNotNamedInTheManifest) {
  movie.variables["packageType"] = "3";
  // The player is one of the builder's own files and not in the list, yet its failure is reported
  // the same way, with its full path and ahead of the listed files.
  system.files.erase(kProgram + "\\Frame\\Player.swf");
  movie.variables["fileList"] = "missing.jpg,Data\\missing.jpg";
  Build();
  EXPECT_EQ(Replies(), (Assignments{{"copiedFile", kProgram + "\\Frame\\Player.swf, missing.jpg"},
                                    {"command", "Copy Error"}}));
  std::string manifest = zipped["imsmanifest.xml"];
  EXPECT_EQ(manifest.find("Player.swf"), std::string::npos);
  EXPECT_EQ(manifest.find("missing.jpg"), std::string::npos);
  // The scenario directly followed by the closing tag shows that it is the sole file entry left in
  // front of it.
  EXPECT_NE(manifest.find("      <file href=\"Scenario.xvl\" />\r\n    </resource>"), std::string::npos);
}

TEST_F(Pack, AScenarioThatCannotBeWrittenIsASaveError) {
  // The file does not exist yet; the mark makes the fake refuse to write it.
  system.readOnly[kPackage + "Scenario.xvl"] = true;
  Build();
  EXPECT_EQ(Replies(), Status("Save Error"));
  EXPECT_EQ(system.KindOf(kPackage + "Data"), PathKind::kFolder);  // created folders stay
  // The build ends at the failed scenario, so the page is not written.
  EXPECT_FALSE(system.files.count(kPackage + "Index.html"));

  // A SCORM work folder is not left behind.
  movie.set.clear();
  movie.variables["packageType"] = "3";
  // A SCORM build writes its scenario to the work folder, so that path has to be refused. The
  // package folder left by the first build does not end this one with "Dir Existed".
  system.readOnly[kWork + "Scenario.xvl"] = true;
  Build();
  EXPECT_EQ(Replies(), Status("Save Error"));
  EXPECT_EQ(system.KindOf(kWork), PathKind::kMissing);
  EXPECT_TRUE(system.commandLines.empty());
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(Pack, AFolderThatCannotBeMadeIsACreateError) {
  // One path has a parent that does not exist, the other is empty. Even with "Overwrite" both have
  // to fail before anything is created or removed.
  for (const char* path : {"C:\\Nowhere\\Lesson", ""}) {
    SCOPED_TRACE(path);
    movie.set.clear();
    movie.variables["packagePath"] = path;
    Build("Overwrite");
    EXPECT_EQ(Replies(), Status("Create Error"));
  }
  // Shows that nothing was written beside the intended place either.
  EXPECT_EQ(Below("C:\\Out\\"), Files{});
  EXPECT_EQ(system.currentFolder, "C:\\Work");
}

TEST_F(Pack, VietnameseLeavesNoLanguageFile) {
  movie.variables["language"] = "Vietnamese";
  for (const auto& [name, content] : OldBuild()) system.files[kPackage + name] = content;
  // The old build contains a Language.txt. Overwriting removes it and this language writes no new
  // one, so none may be there at the end.
  Build("Overwrite");
  EXPECT_EQ(Replies(), Status("Create OK"));
  EXPECT_FALSE(system.files.count(kPackage + "Common\\Language.txt"));
}

TEST_F(Pack, LongFileListsAreNotCut) {
  std::string fileList;
  // Each round adds one pair, with a comma in front of all but the first. The pairs share a source
  // but have different destinations, so each makes its own file.
  for (int i = 0; i < 3000; ++i)
    fileList += (i ? "," : "") + std::string("D:\\Media\\clip.flv,Data\\clip") + std::to_string(i) + ".flv";
  // Makes sure the list really is longer than 64 KiB; otherwise the test would pass without
  // testing its point.
  ASSERT_GT(fileList.size(), 65536u);
  movie.variables["fileList"] = fileList;
  Build();
  EXPECT_EQ(Replies(), Status("Create OK"));
  // The last pair of the list, which would be the first to go missing if the text were cut.
  EXPECT_EQ(system.files[kPackage + "Data\\clip2999.flv"], "FLV");
}

// Spaces, ampersands and inner dots are allowed. Refused are the empty name, the two dot names,
// anything with a separator or a drive, and characters that Windows does not take in file names.
TEST(IsPlainFileName, RefusesPathsAndWildcards) {
  for (const char* name : {"Maths & More", "a.b", "Lecture 1"}) EXPECT_TRUE(IsPlainFileName(name)) << name;
  for (const char* name : {"", ".", "..", "a\\b", "a/b", "C:x", "*", "a?", "a\"b", "a|b", "a<b"})
    EXPECT_FALSE(IsPlainFileName(name)) << name;
}

}  // namespace
