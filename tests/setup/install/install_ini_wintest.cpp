// INI entries through the real profile functions: the changes are exactly
// the entries' keys, in an existing file and in a new one in a new folder,
// and the rollback gives back the snapshot of before.
#include "setup/install/install_ini.h"

#include <fstream>

#include "tests/setup/install/install_entries_winfixture.h"
#include "tests/setup/install/install_entry_builders.h"

namespace {

using O = TSetupIniOption;

// As the snapshot writes a text: each backslash doubled.
std::string Doubled(const std::string& text) {
  std::string doubled;
  for (char c : text) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return doubled;
}

class RealIniEntriesTest : public RealInstallEntriesTest {
 protected:
  TSnapshot snapshot() {
    TSnapshot s;
    SnapshotTree("tree", dir.path(), s);
    SnapshotIni("conf", dir.file("conf.ini"), s);
    SnapshotIni("new", values.AppDir + "\\new.ini", s);
    return s;
  }
};

TEST_F(RealIniEntriesTest, WritesTheEntriesAndTheRollbackRestoresTheSnapshot) {
  std::ofstream(dir.file("conf.ini")) << "[Main]\r\nPath=old\r\nOther=theirs\r\n";
  const TSnapshot before = snapshot();
  const std::string conf = dir.file("conf.ini");
  data.IniEntries = {
      IniEntry(conf, "Main", "Path", "{app}", {O::HasValue, O::UninsDeleteEntry, O::UninsDeleteSection}),
      IniEntry(conf, "Main", "Other", "mine", {O::HasValue, O::CreateKeyIfMissing}),
      IniEntry("{app}\\new.ini", "Fresh", "Key", "1", {O::HasValue, O::UninsDeleteSectionIfEmpty}),
  };
  WriteIniEntries(context());
  std::vector<std::string> diff = Differences(before, snapshot());
  // The two files' contents and times change with them; the entries are what tells.
  std::erase_if(diff, [](const std::string& d) { return d.rfind("changed tree\\conf.ini", 0) == 0; });
  EXPECT_EQ(diff, (std::vector<std::string>{
                      "changed conf[Main]Path: entry \"old\" -> entry \"" + Doubled(values.AppDir) + "\"",
                      "left new[Fresh]",
                      "left new[Fresh]Key",
                      "left tree\\App",
                      "left tree\\App\\new.ini",
                  }));

  rollBack();
  diff = Differences(before, snapshot());
  std::erase_if(diff, [](const std::string& d) { return d.rfind("changed tree\\conf.ini", 0) == 0; });
  EXPECT_EQ(diff, std::vector<std::string>{});
}

}  // namespace
