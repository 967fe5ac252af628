// The sources of [Files] entries: wildcards, recursion, exclusions, empty
// folders, one stored copy per source file, and what the builder reads from
// a Windows program (its version and whether the call filter applies).
#include "tools/setupbuild/setup_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupbuild/description_sources.h"
#include "tools/setupbuild/pe_version.h"

namespace {


// Tree names in these tests are written with '/', which this turns into the platform's separator
// before they reach the file system. Where the separator is '/' already, the name comes back
// unchanged.
std::string native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = PathSeparator();
  }
  return path;
}

// The listed folders are made first, so one that no file falls into stays empty. Parents of the
// files are made on the way, so a test lists in `folders` just the ones it wants empty. Each
// file's contents hold its own name, so no two files of a tree have the same bytes.
void makeTree(const ScratchDir& dir, const std::vector<std::string>& files, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) std::filesystem::create_directories(dir.file(native(folder)));
  for (const std::string& file : files) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(native(file))).parent_path());
    WriteWholeFile(dir.file(native(file)), "contents of " + file);
  }
}

// `dests` and `locations` run in parallel, one element per file entry. A location is an index into
// `sources`, so two entries with the same location share one carried file.
struct Built {
  std::vector<std::string> dests;    // the DestName of each file entry with a location
  std::vector<std::string> sources;  // the carried files, below the scratch folder
  std::vector<int32_t> locations;
  std::vector<std::string> dirs;
  std::vector<std::string> errors;
};

// Runs the whole reading on real files and flattens the result into plain strings and numbers that
// a test can compare in one line. When the reading gives no setup, only `errors` is filled, so
// tests check that it is empty before they look at the rest.
Built build(const ScratchDir& dir, const std::string& files) {
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
  WriteWholeFile(dir.file("setup.txt"), "[Setup]\nAppName: Demo\nOptions: CreateAppFolder\n[Files]\n" + files);
  TDiagnostics diagnostics;
  const auto setup = ReadSetupDescription(RealSystemFiles(), dir.file("setup.txt"), diagnostics);
  Built built;
  built.errors = diagnostics.Lines();
  if (!setup) return built;
  for (const TSetupFileEntry& file : setup->data.Files) {
    built.dests.push_back(file.DestName);
    built.locations.push_back(file.LocationEntry);
  }
  for (const TPackageFile& file : setup->files) {
    // The extra 1 drops the separator after the scratch folder. This holds only while the source
    // paths begin with dir.path(), which they do because the description lies in that folder and
    // its paths are relative to it.
    std::string relative = file.SourcePath.substr(dir.path().size() + 1);
    for (char& c : relative) {
      if (c == PathSeparator()) c = '/';
    }
    built.sources.push_back(relative);
  }
  for (const TSetupDirEntry& d : setup->data.Dirs) built.dirs.push_back(d.DirName);
  return built;
}

// Each name serves a rule: two extensions that differ only in case, listed out of name order, a
// .bak to exclude, a name with a leading dot, and a file one folder deeper than its neighbours.
const std::vector<std::string> kTree = {
    "src/readme.txt", "src/bin/app.exe", "src/bin/tool.dll", "src/bin/notes.bak", "src/bin/sub/deep.dll",
    "src/bin/.hidden", "src/Data/b.TXT",  "src/Data/a.txt",
};

// src/Data holds .txt files too, but without RecurseSubdirs they are not reached, which leaves
// readme.txt alone.
TEST(BuildSources, AWildcardTakesTheMatchingNamesOfItsFolderOnly) {
  ScratchDir dir;
  makeTree(dir, kTree, {"src/empty"});
  const Built built = build(dir, "SourceFilename: src\\*.txt; DestName: {app}\n");
  ASSERT_TRUE(built.errors.empty()) << built.errors[0];
  EXPECT_EQ(built.dests, (std::vector<std::string>{"{app}\\readme.txt"}));
  EXPECT_EQ(built.sources, (std::vector<std::string>{"src/readme.txt"}));
}

// The pattern ends in .TXT and still takes a.txt. The result is in name order though kTree lists
// b.TXT first, and each DestName keeps the case the file has on disk. The source is written with
// '/' here and with '\' in other tests; both are accepted.
TEST(BuildSources, NamesMatchWithoutRegardToCaseInNameOrder) {
  ScratchDir dir;
  makeTree(dir, kTree, {});
  const Built built = build(dir, "SourceFilename: src/Data/*.TXT; DestName: {app}\\data\n");
  ASSERT_TRUE(built.errors.empty()) << built.errors[0];
  EXPECT_EQ(built.dests, (std::vector<std::string>{"{app}\\data\\a.txt", "{app}\\data\\b.TXT"}));
}

TEST(BuildSources, RecursionSkipsHiddenNamesAndTheExcludedOnes) {
  ScratchDir dir;
  makeTree(dir, kTree, {});
  const Built built =
      build(dir, "SourceFilename: src\\bin\\*; DestName: {app}\\bin; Options: RecurseSubdirs; Excludes: *.bak\n");
  ASSERT_TRUE(built.errors.empty()) << built.errors[0];
  EXPECT_EQ(built.dests,
            (std::vector<std::string>{"{app}\\bin\\app.exe", "{app}\\bin\\tool.dll", "{app}\\bin\\sub\\deep.dll"}));
}

TEST(BuildSources, ExclusionsWithAPathAndEmptyFoldersMadeOnAsk) {
  ScratchDir dir;
  makeTree(dir, kTree, {"src/empty", "src/Data/none"});
  const Built built = build(dir,
                            "SourceFilename: src\\*; DestName: {app}\\all; Options: RecurseSubdirs CreateAllSubdirs; "
                            "Excludes: \\bin, data\\b.txt\n");
  ASSERT_TRUE(built.errors.empty()) << built.errors[0];
  EXPECT_EQ(built.dests, (std::vector<std::string>{"{app}\\all\\readme.txt", "{app}\\all\\Data\\a.txt"}));
  EXPECT_EQ(built.dirs, (std::vector<std::string>{"{app}\\all\\Data\\none", "{app}\\all\\empty"}));
}

// The first two entries name the same file, so both get location 0 and the third gets 1, giving
// three entries but two carried files. The hidden file, which a wildcard passes over, is taken
// when an entry names it outright.
TEST(BuildSources, OneSourceIsCarriedOnceWhateverTheEntriesNamingIt) {
  ScratchDir dir;
  makeTree(dir, kTree, {});
  const Built built = build(dir,
                            "SourceFilename: src\\readme.txt; DestName: {app}\n"
                            "SourceFilename: src\\readme.txt; DestName: {app}\\doc\\read.txt; Options: CustomDestName\n"
                            "SourceFilename: src\\bin\\.hidden; DestName: {app}\n");
  ASSERT_TRUE(built.errors.empty()) << built.errors[0];
  EXPECT_EQ(built.dests,
            (std::vector<std::string>{"{app}\\readme.txt", "{app}\\doc\\read.txt", "{app}\\.hidden"}));
  EXPECT_EQ(built.locations, (std::vector<int32_t>{0, 0, 1}));
  EXPECT_EQ(built.sources, (std::vector<std::string>{"src/readme.txt", "src/bin/.hidden"}));
}

TEST(BuildSources, AMissingFolderIsNamed) {
  ScratchDir dir;
  const Built built = build(dir, "SourceFilename: nothere\\*.txt; DestName: {app}\n");
  // An assertion that stops the test, since errors[0] is read next. Column 17 is where the value
  // starts: "SourceFilename" takes 14 columns, the colon and the space two more.
  ASSERT_EQ(built.errors.size(), 1u);
  EXPECT_NE(built.errors[0].find(":5:17: no folder 'nothere\\' for 'SourceFilename' (paths are relative to the "
                                 "description)"),
            std::string::npos)
      << built.errors[0];
}

struct WildcardCase {
  const char* pattern;
  const char* text;
  bool matches;
};
// '?' needs exactly one character, while '*' also takes none but stops at a separator, so bin\*
// does not reach bin\sub\a.exe. A '/' in the pattern matches a '\' in the text, and two stars
// together act as one.
const WildcardCase kWildcards[] = {
    {"*.txt", "a.TXT", true},      {"a?c", "abc", true},          {"a?c", "ac", false},
    {"*", "", true},               {"*.txt", "a.txt.bak", false}, {"bin\\*", "bin\\a.exe", true},
    {"bin\\*", "bin\\sub\\a.exe", false}, {"bin/*.exe", "bin\\a.exe", true}, {"**x", "abx", true},
};

TEST(BuildSources, WildcardsMatchWithinOneName) {
  for (const WildcardCase& c : kWildcards) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.text);
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches);
  }
}

// The smallest PE image with a version resource: headers, one section that
// holds the resource tree type 16 / name 1 / language 0x409 and its
// VS_VERSIONINFO.
std::string peImage(uint16_t machine, bool withVersion) {
  // The first 0x200 bytes are headers and the next 0x200 the one section. Everything not written
  // below stays zero.
  std::string b(0x400, '\0');
  auto put16 = [&](size_t at, uint32_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
  };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = char(v >> (8 * i));
  };
  b[0] = 'M';
  b[1] = 'Z';
  // The field at 0x3C holds the offset of the PE signature. The file header follows it at 0x44 and
  // the optional header 20 bytes later, at 0x58.
  put32(0x3C, 0x40);
  b.replace(0x40, 4, std::string("PE\0\0", 4));
  put16(0x44, machine);
  put16(0x46, 1);      // one section
  put16(0x54, 0xE0);   // the optional header of PE32
  put16(0x58, 0x10B);
  put32(0x58 + 92, 16);  // data directories
  // The PE32 directories start 96 bytes into the optional header at 8 bytes each, and resources
  // are the third, hence 16 more. Without this address the section is still there but nothing
  // leads to it.
  if (withVersion) put32(0x58 + 96 + 16, 0x1000);  // resources at RVA 0x1000
  const size_t section = 0x58 + 0xE0;
  b.replace(section, 5, ".rsrc");
  put32(section + 8, 0x200);    // virtual size
  put32(section + 12, 0x1000);  // virtual address
  put32(section + 16, 0x200);   // raw size
  put32(section + 20, 0x200);   // raw offset
  // The section is mapped at 0x1000 and stored at 0x200, so RVA 0x1060 is file offset 0x260, which
  // is `v` below.
  const size_t r = 0x200;
  // Type directory: one id entry, 16, to the name directory at 0x18.
  put16(r + 14, 1);
  put32(r + 16, 16);
  // The high bit says that the entry leads to another directory; the rest is an offset from the
  // start of the resources, not an RVA. Each directory is a 16-byte header and one 8-byte entry,
  // so they follow one another at 0, 0x18 and 0x30.
  put32(r + 20, 0x80000018);
  // Name directory: id 1 to the language directory at 0x30.
  put16(r + 0x18 + 14, 1);
  put32(r + 0x18 + 16, 1);
  put32(r + 0x18 + 20, 0x80000030);
  // Language directory: 0x409 to the data entry at 0x48.
  put16(r + 0x30 + 14, 1);
  put32(r + 0x30 + 16, 0x409);
  put32(r + 0x30 + 20, 0x48);
  // Data entry: the VS_VERSIONINFO at RVA 0x1060, 92 bytes.
  put32(r + 0x48, 0x1060);
  put32(r + 0x4C, 92);
  const size_t v = r + 0x60;
  put16(v, 92);
  put16(v + 2, 52);
  const char16_t key[] = u"VS_VERSION_INFO";
  // Sixteen units are the 15 letters and the closing zero. They end at byte 38, and the fixed
  // block must start on a multiple of four, at 40; its 52 bytes then end at 92, the total length
  // written above.
  for (size_t i = 0; i < 16; i++) put16(v + 6 + 2 * i, key[i]);
  put32(v + 40, 0xFEEF04BD);
  put32(v + 44, 0x00010000);
  put32(v + 48, 0x00020003);  // file version 2.3.4.5
  put32(v + 52, 0x00040005);
  return b;
}

TEST(BuildSources, AProgramsVersionAndMachineAreRead) {
  ScratchDir dir;
  WriteWholeFile(dir.file("x86.exe"), peImage(0x14C, true));
  WriteWholeFile(dir.file("arm.dll"), peImage(0x1C0, true));
  WriteWholeFile(dir.file("plain.exe"), peImage(0x8664, false));
  // The cut leaves 64 of the 92 version bytes. The version numbers, at 0x290 and 0x294, are still
  // in the file, yet an incomplete block has to count as no version.
  WriteWholeFile(dir.file("cut.exe"), peImage(0x14C, true).substr(0, 0x2A0));
  WriteWholeFile(dir.file("text.exe"), "MZ but nothing more");

  TPeFacts facts = ReadPeFacts(RealSystemFiles(), dir.file("x86.exe"));
  EXPECT_TRUE(facts.isProgram);
  EXPECT_TRUE(facts.hasVersion);
  EXPECT_EQ(facts.versionMS, 0x00020003u);
  EXPECT_EQ(facts.versionLS, 0x00040005u);
  facts = ReadPeFacts(RealSystemFiles(), dir.file("arm.dll"));
  EXPECT_FALSE(facts.isProgram);
  EXPECT_TRUE(facts.hasVersion);
  facts = ReadPeFacts(RealSystemFiles(), dir.file("plain.exe"));
  EXPECT_TRUE(facts.isProgram);
  EXPECT_FALSE(facts.hasVersion);
  for (const char* name : {"cut.exe", "text.exe"}) {
    SCOPED_TRACE(name);
    facts = ReadPeFacts(RealSystemFiles(), dir.file(name));
    EXPECT_FALSE(facts.hasVersion);
    EXPECT_EQ(facts.versionMS, 0u);
  }
  // A file that cannot be read is no file without a version.
  EXPECT_THROW(ReadPeFacts(RealSystemFiles(), dir.file("missing.exe")), EFileError);
}

TEST(BuildSources, TheCarriedFileKnowsItsVersionAndFilter) {
  ScratchDir dir;
  WriteWholeFile(dir.file("x86.exe"), peImage(0x14C, true));
  WriteWholeFile(dir.file("notes.txt"), "text");
  ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
  // The description lies in the folder that its own wildcard searches, so setup.txt is carried as
  // well. That fixes the indexes used below: 0 is the text file and 2 the program.
  WriteWholeFile(dir.file("setup.txt"),
                 "[Setup]\nAppName: Demo\n[Files]\nSourceFilename: *; DestName: {app}\n");
  TDiagnostics diagnostics;
  const auto setup = ReadSetupDescription(RealSystemFiles(), dir.file("setup.txt"), diagnostics);
  ASSERT_TRUE(setup) << diagnostics.Lines()[0];
  ASSERT_EQ(setup->files.size(), 3u);  // notes.txt, setup.txt, x86.exe
  EXPECT_FALSE(setup->files[0].CallFilter);
  EXPECT_FALSE(setup->files[0].Entry.Flags.Has(TSetupFileLocationFlag::VersionInfoValid));
  EXPECT_TRUE(setup->files[2].CallFilter);
  EXPECT_TRUE(setup->files[2].Entry.Flags.Has(TSetupFileLocationFlag::VersionInfoValid));
  EXPECT_EQ(setup->files[2].Entry.FileVersionMS, 0x00020003u);
  EXPECT_TRUE(setup->files[2].Entry.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC));
  EXPECT_NE(setup->files[2].Entry.TimeStamp, 0u);
}

}  // namespace
