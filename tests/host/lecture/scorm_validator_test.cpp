// The build's SCORM schema validator rejects what the schemas forbid, so that
// its "valid" for the shipped templates means something: each damage turns a
// manifest it accepts into one it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "host/lecture/scorm_manifest.h"
#include "tests/host/lecture/scorm_manifest_checks.h"
#include "tests/common/test_paths.h"

namespace {

// These tests check the validator itself, by feeding it manifests that are wrong in one known way.
// Each shipped template is filled with plain values and must first be accepted; then every damage
// is applied to a fresh copy, written over the same scratch file and must be refused. The search
// strings of the damages rely on the fixed identifiers put into the template, so the two have to
// change together. A second test covers a version name the validator does not know.
struct Version {
  const char* folder;     // below host/lecture/scorm_templates
  const char* validator;  // the validator's name for it
  const char* scoType;    // the SCO type attribute as the template writes it
};

// The attribute names differ only in the case of one letter, so the search text has to come from
// the version.
const Version kVersions[] = {
    {"Scorm12", "12", "adlcp:scormtype=\"sco\""},
    {"Scorm2004", "2004_3", "adlcp:scormType=\"sco\""},
};

struct Damage {
  const char* what;
  std::string from, to;  // the first from in the manifest becomes to
};

// Works on its own copy, so damages do not add up. An empty result means the text to replace was
// not found, which the caller must check, or an empty file would be refused and pass for a
// successful damage.
std::string Damaged(std::string manifest, const Damage& damage) {
  const size_t at = manifest.find(damage.from);
  if (at == std::string::npos) return {};
  return manifest.replace(at, damage.from.size(), damage.to);
}

TEST(ScormValidator, RejectsWhatTheSchemasForbid) {
#ifdef _WIN32
  GTEST_SKIP() << "the schema validator (xmllint) runs in the native tree";
#else
  ScratchDir dir;
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.folder);
    const std::string manifestTemplate = ReadWholeFile(
        SourceFile("host/lecture/scorm_templates/" + std::string(v.folder) + "/imsmanifest.xml"));
    ASSERT_FALSE(manifestTemplate.empty());
    ManifestValues values;
    values.appName = "App";
    values.lessonTitle = "Lesson";
    values.resourceList = FileElement("Player.swf");
    // Short fixed values let the damages below name "ITEM-I1" and "RES-R1" literally.
    values.uuids = {"M1", "O1", "I1", "R1"};
    const std::string manifest = FillManifestTemplate(manifestTemplate, values);
    const std::string path = dir.file("manifest.xml"), output = dir.file("output.txt");
    WriteWholeFile(path, manifest);
    // Without this accepted starting point, a later refusal would say nothing about the damage.
    ASSERT_EQ(scorm_checks::ValidateManifest(v.validator, path, output), 0) << ReadWholeFile(output);

    // The list is built inside the loop because one entry needs v.scoType. Its replacement writes
    // both spellings of the attribute, so the same entry serves both versions.
    const Damage kDamages[] = {
        {"an item without its identifier", "<item identifier=\"ITEM-I1\" ", "<item "},
        {"a resource named twice", "<resource identifier=\"RES-R1\"",
         "<resource identifier=\"RES-R1\" type=\"webcontent\" href=\"a.html\"/><resource identifier=\"RES-R1\""},
        {"an SCO type the schema does not list", v.scoType, "adlcp:scormType=\"lesson\" adlcp:scormtype=\"lesson\""},
        {"an unknown element of the run-time data namespace", "<title>Lesson</title>",
         "<title>Lesson</title><adlcp:noSuchElement>1</adlcp:noSuchElement>"},
        {"an element of a namespace no schema covers", "<title>Lesson</title>",
         "<title>Lesson</title><x:note xmlns:x=\"urn:example:unknown\">1</x:note>"},
        {"an element in the wrong place", "<schemaversion>", "<file href=\"a.html\"/><schemaversion>"},
        {"not well-formed", "</manifest>", "</manifst>"},
    };
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(damage.what);
      const std::string broken = Damaged(manifest, damage);
      ASSERT_FALSE(broken.empty()) << "the template has no " << damage.from;
      WriteWholeFile(path, broken);
      EXPECT_NE(scorm_checks::ValidateManifest(v.validator, path, output), 0) << broken;
      // A validator that could not even start also gives a non-zero status. Output that names the
      // manifest shows that it was really examined, and each run overwrites the output of the one
      // before.
      EXPECT_NE(ReadWholeFile(output).find("manifest.xml"), std::string::npos) << ReadWholeFile(output);
    }
  }
#endif
}

TEST(ScormValidator, RefusesAnUnknownVersion) {
#ifdef _WIN32
  GTEST_SKIP() << "the schema validator (xmllint) runs in the native tree";
#else
  ScratchDir dir;
  WriteWholeFile(dir.file("manifest.xml"), "<manifest/>");
  EXPECT_NE(scorm_checks::ValidateManifest("2004_4", dir.file("manifest.xml"), dir.file("output.txt")), 0);
  // The usage text tells a refused version argument from a rejected manifest.
  EXPECT_NE(ReadWholeFile(dir.file("output.txt")).find("usage:"), std::string::npos);
#endif
}

}  // namespace
