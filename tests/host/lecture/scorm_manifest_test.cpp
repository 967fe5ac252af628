// The SCORM manifest: escaping of the movie's texts, the placeholder order,
// fresh UUIDs, the schema file copy, and the shipped templates filled with
// awkward texts still valid against the official schemas.
#include "host/lecture/scorm_manifest.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/host/fake_host.h"
#include "tests/host/lecture/scorm_manifest_checks.h"
#include "tests/common/test_paths.h"

namespace {

// The tests climb from the text helpers, XmlEscape, RepairXmlFragment and FileElement, to
// FillManifestTemplate, which combines their results, and then to WriteScormManifest, which reads
// a template and writes the finished manifest. The Manifest fixture keeps movie variables and
// files in memory, so results are compared as exact strings. The last test instead fills the real
// templates on disk and hands them to the external schema validator and to ManifestProblems. Both
// text tables share the Escape record.
const std::string kProgram = "C:\\Program Files\\Tesvel";
// The tests pass only kProgram to WriteScormManifest, so a template stored here is found only if
// the code itself appends this subfolder for scormVersion "12".
const std::string kVersionFolder = kProgram + "\\Support\\Scorm\\Scorm12";

// One row of the two text tables below. The text is a std::string so that a row can hold a NUL
// byte.
struct Escape {
  const char* what;
  std::string text;
  std::string escaped;
};

// Valid UTF-8 passes through, while a byte that belongs to no valid sequence is read as
// Windows-1252 and written as a decimal reference: 0xE9 gives 233, 0x80 gives 8364. The overlong
// pair C0 AF therefore becomes two references. The length 10 in the last row takes in the
// literal's closing NUL, which must be dropped like 0x01 and 0x1F, while tab, CR and LF stay.
TEST(XmlEscape, MarkupBracesAndForeignBytes) {
  const Escape kCases[] = {
      {"markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"a brace cannot start a placeholder", "{Resources List}", "&#123;Resources List}"},
      {"UTF-8 stays", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"a Western byte becomes a reference", "caf\xE9", "caf&#233;"},
      {"the euro sign of Windows-1252", "\x80", "&#8364;"},
      {"a cut UTF-8 sequence", "\xC3", "&#195;"},
      {"an overlong form", "\xC0\xAF", "&#192;&#175;"},
      {"controls XML cannot carry go", std::string("a\x01\x1F" "b\tc\r\nd", 10), "ab\tc\r\nd"},
  };
  for (const Escape& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(XmlEscape(c.text), c.escaped);
  }
}

// Unlike XmlEscape, this must leave real markup alone and escape only what would stop the fragment
// from parsing. A less-than sign followed by a space, a digit or the end of the text opens no tag,
// so "<3" becomes "&lt;3". Of the named entities XML itself declares only five, and nbsp is not
// among them, so its ampersand is escaped.
TEST(RepairXmlFragment, KeepsMarkupEscapesStrayCharacters) {
  const Escape kCases[] = {
      {"markup stays", "<adlcp:masteryscore>80</adlcp:masteryscore>",
       "<adlcp:masteryscore>80</adlcp:masteryscore>"},
      {"a bare ampersand", "<title>A & B</title>", "<title>A &amp; B</title>"},
      {"known references stay", "&amp;&lt;&#38;&#x26;", "&amp;&lt;&#38;&#x26;"},
      {"undeclared entities do not", "&nbsp;&#xZZ;&;", "&amp;nbsp;&amp;#xZZ;&amp;;"},
      {"a less-than that starts nothing", "<t>1 < 2 <3</t>", "<t>1 &lt; 2 &lt;3</t>"},
      {"comments and ends", "<!-- c --><a/></a>", "<!-- c --><a/></a>"},
      {"a less-than at the end", "x<", "x&lt;"},
      {"foreign bytes", "<t>\xE9</t>", "<t>&#233;</t>"},
  };
  for (const Escape& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RepairXmlFragment(c.text), c.escaped);
  }
}

TEST(FileElement, ForwardSlashesAndEscapedPath) {
  EXPECT_EQ(FileElement("Data\\clip.flv"), "<file href=\"Data/clip.flv\" />");
  EXPECT_EQ(FileElement("Data\\a&b \"c\".jpg"), "<file href=\"Data/a&amp;b &quot;c&quot;.jpg\" />");
}

TEST(FillManifestTemplate, PlaceholdersInOrderEveryOccurrence) {
  ManifestValues values;
  values.appName = "App & Co";
  values.lessonTitle = "{ITEM UUID} <1>";
  values.organization = "<item identifier=\"SUB-{ITEM UUID}\"/>";
  values.resourceList = "<file href=\"Player.swf\" />";
  // The order is manifest, organization, item, resource. One-letter values make a swap visible,
  // since the four adjacent placeholders must read "moir".
  values.uuids = {"m", "o", "i", "r"};
  std::string filled = FillManifestTemplate(
      "{Application Title}|{Lesson Title}|{Lesson Organization}|{Resources List}|"
      "{MANIFEST UUID}{ORGANIZATION UUID}{ITEM UUID}{RESOURCE UUID}|{Application Title}",
      values);
  // The movie's fragment may name a later placeholder; an escaped title cannot.
  EXPECT_EQ(filled,
            "App &amp; Co|&#123;ITEM UUID} &lt;1&gt;|<item identifier=\"SUB-i\"/>|"
            "<file href=\"Player.swf\" />|moir|App &amp; Co");
}

TEST(NewUuidString, LowerCaseRandomAndFresh) {
  // The fixed 4 marks a random (version 4) UUID, and the class [89ab] holds the two variant bits
  // that the standard sets.
  std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::string uuid = NewUuidString();
    EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
    seen.insert(uuid);
  }
  // A set drops duplicates, so a single repeat among the 200 draws makes the size fall short.
  EXPECT_EQ(seen.size(), 200u);
}

// Each test starts from an existing target folder, a template for version "12" and percent-encoded
// movie variables, then changes just the part it is about.
class Manifest : public ::testing::Test {
 protected:
  void SetUp() override {
    system.folders.insert("C:\\Pk");
    system.files[kVersionFolder + "\\imsmanifest.xml"] =
        "<t>{Application Title}/{Lesson Title}</t><o>{Lesson Organization}</o>\r\n"
        "      {Resources List}\r\n"
        "{MANIFEST UUID} {ORGANIZATION UUID} {ITEM UUID} {RESOURCE UUID}";
    movie.variables["scormVersion"] = "12";
    // %26 decodes to an ampersand, which must then be escaped as "&amp;". Escaping before decoding
    // would leave a bare ampersand in the manifest.
    movie.variables["scormTitle"] = "Fractions %26 ratios";
    movie.variables["scormOrgData"] = "%3Cm%3E80%3C/m%3E";
  }
  // The counting generator replaces random UUIDs with u1, u2 and so on, so a whole manifest can be
  // compared. The counter belongs to the fixture, so a second call within one test goes on
  // counting.
  bool Write(const std::string& resources = "<file href=\"Player.swf\" />") {
    return WriteScormManifest(movie, system, kProgram, "Maths", resources, "C:\\Pk\\", [this] {
      return "u" + std::to_string(++uuids);
    });
  }
  FakeMovie movie;
  FakeSystem system;
  int uuids = 0;
};

TEST_F(Manifest, FillsTheVersionsTemplateWithDecodedTexts) {
  ASSERT_TRUE(Write());
  EXPECT_EQ(system.files["C:\\Pk\\imsmanifest.xml"],
            "<t>Maths/Fractions &amp; ratios</t><o><m>80</m></o>\r\n"
            "      <file href=\"Player.swf\" />\r\n"
            "u1 u2 u3 u4");
  // This pins which variables are read and in what order; the next line checks that the movie is
  // not changed.
  EXPECT_EQ(movie.read, (std::vector<std::string>{"scormTitle", "scormOrgData", "scormVersion"}));
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Manifest, TwoRunsGetFreshUuidsInEachPlace) {
  system.files[kVersionFolder + "\\imsmanifest.xml"] =
      "{MANIFEST UUID}|{ORGANIZATION UUID}|{ITEM UUID}|{RESOURCE UUID}";
  // No generator is passed here, so the default one supplies the UUIDs.
  ASSERT_TRUE(WriteScormManifest(movie, system, kProgram, "", "", "C:\\Pk\\"));
  std::string first = system.files["C:\\Pk\\imsmanifest.xml"];
  ASSERT_TRUE(WriteScormManifest(movie, system, kProgram, "", "", "C:\\Pk\\"));
  std::string second = system.files["C:\\Pk\\imsmanifest.xml"];
  ASSERT_EQ(first.size(), 4 * 36 + 3);
  std::set<std::string> all;
  for (size_t place = 0; place < 4; ++place) {
    // A UUID has 36 characters and a bar follows it, so place 2 starts at 74. The length check
    // above (4 * 36 + 3 = 147) keeps these offsets valid.
    all.insert(first.substr(place * 37, 36));
    all.insert(second.substr(place * 37, 36));
  }
  EXPECT_EQ(all.size(), 8u);
}

TEST_F(Manifest, WithoutResourcesPlaceholderNothingFails) {
  system.files[kVersionFolder + "\\imsmanifest.xml"] = "<manifest>{Lesson Title}</manifest>";
  ASSERT_TRUE(Write());
  EXPECT_EQ(system.files["C:\\Pk\\imsmanifest.xml"], "<manifest>Fractions &amp; ratios</manifest>");
}

TEST_F(Manifest, MissingTemplateOrUnwritableTargetIsReported) {
  movie.variables["scormVersion"] = "99";
  EXPECT_FALSE(Write());
  EXPECT_FALSE(system.files.count("C:\\Pk\\imsmanifest.xml"));
  // With the version valid again, the second failure can come only from the missing target folder.
  movie.variables["scormVersion"] = "12";
  system.missingFolders = {"C:\\Pk"};
  EXPECT_FALSE(Write());
  EXPECT_FALSE(system.files.count("C:\\Pk\\imsmanifest.xml"));
}

TEST_F(Manifest, LongTemplatesAreNotCut) {
  // The placeholder sits behind 200000 spaces, so reading only a leading part of the template
  // would lose it.
  std::string padding(200000, ' ');
  system.files[kVersionFolder + "\\imsmanifest.xml"] = padding + "{Resources List}";
  ASSERT_TRUE(Write());
  EXPECT_EQ(system.files["C:\\Pk\\imsmanifest.xml"], padding + "<file href=\"Player.swf\" />");
}

TEST(CopyMatchingFiles, MatchingFilesOnlyReplacingFailuresIgnored) {
  FakeSystem system;
  // Each file's content is its own name, which tells a fresh a.xsd from the "old" one already in
  // the target.
  for (const char* name : {"a.xsd", "B.XSD", "c.dtd", "imsmanifest.xml"})
    system.files[kVersionFolder + "\\" + name] = name;
  system.folders.insert(kVersionFolder + "\\folder.xsd");
  system.files["C:\\Pk\\a.xsd"] = "old";
  system.readOnly["C:\\Pk\\B.XSD"] = true;
  CopyMatchingFiles(system, "*.xsd", kVersionFolder + "\\", "C:\\Pk\\");
  EXPECT_EQ(system.files["C:\\Pk\\a.xsd"], "a.xsd");
  EXPECT_FALSE(system.files.count("C:\\Pk\\B.XSD"));
  EXPECT_FALSE(system.files.count("C:\\Pk\\c.dtd"));
  EXPECT_FALSE(system.files.count("C:\\Pk\\folder.xsd"));
  // The refused B.XSD counts as well as a.xsd: its upper-case name matches the pattern, and its
  // failure is passed over.
  EXPECT_EQ(system.copies.size(), 2u);
}

// The shipped templates, filled with texts that break a manifest made
// without escaping, against the official schemas and the checks beyond them.
struct ShippedVersion {
  std::string folder;     // below host/lecture/scorm_templates
  std::string version;    // as the checks name it
  std::string validator;  // the validator's name for it
  std::string organization;
};

// The organization fragments carry a bare ampersand and less-than sign on purpose, so they
// validate only after repair. Element names differ in case between the versions.
const ShippedVersion kShipped[] = {
    {"Scorm12", "12", "12",
     "<adlcp:datafromlms>a & b < c</adlcp:datafromlms><adlcp:masteryscore>80</adlcp:masteryscore>"},
    {"Scorm2004", "2004", "2004_3",
     "<adlcp:dataFromLMS>a & b < c</adlcp:dataFromLMS><imsss:sequencing><imsss:deliveryControls "
     "completionSetByContent=\"true\"/></imsss:sequencing>"},
};

TEST(ShippedManifestTemplates, ValidWithAwkwardTexts) {
#ifdef _WIN32
  GTEST_SKIP() << "the schema validator (xmllint) runs in the native tree";
#else
  const std::string validator = scorm_checks::ValidatorPath();
  // Without ZELK_BUILD_DIR the path is empty and this check fails too, so a missing validator is
  // reported as such and not as an invalid manifest.
  ASSERT_EQ(std::system(("test -x '" + validator + "'").c_str()), 0) << "no SCORM schema validator at '" << validator
                                                                     << "'";
  ScratchDir dir;
  for (const ShippedVersion& v : kShipped) {
    SCOPED_TRACE(v.folder);
    std::string manifestTemplate = ReadWholeFile(
        SourceFile("host/lecture/scorm_templates/" + v.folder + "/imsmanifest.xml"));
    ASSERT_FALSE(manifestTemplate.empty());
    ManifestValues values;
    values.appName = "R&D <Lab> \"caf\xE9\"";
    // If the brace were not escaped, the resource list could be inserted into the title.
    values.lessonTitle = "Fractions & ratios < 1 {Resources List}";
    values.organization = v.organization;
    values.resourceList = FileElement("Player.swf") + "\r\n      " + FileElement("Scenario.xvl") +
                          "\r\n      " + FileElement("Data\\clip & co.flv");
    for (std::string& uuid : values.uuids) uuid = NewUuidString();
    std::string manifest = FillManifestTemplate(manifestTemplate, values);
    std::string path = dir.file(v.folder + ".xml");
    WriteWholeFile(path, manifest);
    std::string output = dir.file(v.folder + ".out");
    EXPECT_EQ(scorm_checks::ValidateManifest(v.validator, path, output), 0) << ReadWholeFile(output) << manifest;

    // Names are listed with forward slashes and unescaped, because ManifestProblems unescapes each
    // href before asking: "Data/clip &amp; co.flv" is looked up as "Data/clip & co.flv".
    std::set<std::string> package = {"Index.html", "Player.swf", "Scenario.xvl", "Data/clip & co.flv"};
    EXPECT_EQ(scorm_checks::ManifestProblems(manifest, v.version,
                                             [&](const std::string& href) { return package.count(href) > 0; }),
              std::vector<std::string>{});
  }
#endif
}

}  // namespace
