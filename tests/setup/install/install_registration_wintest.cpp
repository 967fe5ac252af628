// The hand-off to the registration program on the real system: the marked
// copy, its messages and list in the folder chosen, and the RunOnce value
// that starts it; a rollback takes all of it away again. The temporary folder
// is the test's own, and only values naming it are looked at and removed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/real_system_api.h"
#include "setup/install/install_registration.h"
#include "setup/install/real_install_services_win32.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/test_paths.h"
#include "tests/setup/install/install_fakes.h"

namespace {

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The RunOnce values whose command names a file in folder.
std::vector<std::pair<std::string, std::string>> runOnceValuesIn(HKEY root, const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> found;
  HKEY key;
  if (RegOpenKeyExA(root, kRunOnce, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return found;
  for (DWORD index = 0;; ++index) {
    char name[256];
    DWORD nameLength = sizeof name;
    char data[1024];
    DWORD dataLength = sizeof data - 1;
    DWORD type = 0;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    data[dataLength] = '\0';
    const std::string command(data);
    if (type == REG_SZ && command.find(folder) != std::string::npos) found.emplace_back(name, command);
  }
  RegCloseKey(key);
  return found;
}

class SavedTmp {
 public:
  explicit SavedTmp(const std::string& value) {
    const char* old = std::getenv("TMP");
    had_ = old != nullptr;
    if (had_) old_ = old;
    SetEnvironmentVariableA("TMP", value.c_str());
  }
  ~SavedTmp() { SetEnvironmentVariableA("TMP", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_ = false;
  std::string old_;
};

struct HandOff {
  explicit HandOff(bool isAdmin) {
    LoadEnglishMessages();
    engine = dir.file("setup.exe");
    engineBytes = std::string(0x30, 'M') + "SETUP" + std::string(200000, 'x');
    WriteWholeFile(engine, engineBytes);
    TConstantValues values;
    values.IsAdmin = isAdmin;
    lookups = std::make_unique<SystemLookups>(RealSystemApi());
    constants = std::make_unique<TConstants>(values, *lookups);
    context = std::make_unique<TInstallContext>(data, *constants, RealSystemApi(), RealInstallServices(), ui);
    context->setupProgramPath = engine;
    context->messagesBlock = {'Z', 'M', 's', 'g', 0, 1};
  }

  ScratchDir dir;
  SavedTmp tmp{dir.path()};
  std::string engine, engineBytes;
  TSetupData data;
  FakeInstallUi ui;
  std::unique_ptr<SystemLookups> lookups;
  std::unique_ptr<TConstants> constants;
  std::unique_ptr<TInstallContext> context;
};

void expectProgramFiles(const std::string& program, const std::string& engineBytes) {
  std::string marked = engineBytes;
  marked.replace(kModeMarkerOffset, 4, kRegistrationMarker);
  EXPECT_TRUE(ReadWholeFile(program) == marked);
  const std::string base = program.substr(0, program.size() - 4);
  EXPECT_EQ(ReadWholeFile(base + ".msg"), std::string("ZMsg\0\1", 6));
  EXPECT_EQ(ReadWholeFile(base + ".lst"),
            "* List of files to be registered on the next reboot. DO NOT EDIT! *\r\n\r\n"
            "[s.]C:\\App\\a.dll\r\n[Tq]C:\\App\\b.tlb\r\n");
}

const std::vector<TRegistrationItem> kQueue = {{"C:\\App\\a.dll", false, false, false},
                                               {"C:\\App\\b.tlb", true, true, true}};

TEST(RestartRegistrationOnTheSystem, AUsersHandOffLandsInTheTemporaryFolderAndTheUsersRunOnce) {
  HandOff handOff(false);
  ScheduleRegistrationAtLogon(*handOff.context, kQueue);
  const auto values = runOnceValuesIn(HKEY_CURRENT_USER, handOff.dir.path());
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].first.substr(0, 17), "ZelkSetupRegFile.");
  EXPECT_EQ(values[0].first.size(), 27u);
  const std::string& command = values[0].second;
  ASSERT_EQ(command.substr(command.size() - 7), "\" /REGU");
  const std::string program = command.substr(1, command.size() - 8);
  EXPECT_EQ(program.substr(0, handOff.dir.path().size() + 4), handOff.dir.path() + "\\zs-");
  expectProgramFiles(program, handOff.engineBytes);

  handOff.context->rollback.Restore();
  EXPECT_TRUE(runOnceValuesIn(HKEY_CURRENT_USER, handOff.dir.path()).empty());
  for (const char* extension : {".exe", ".msg", ".lst"}) {
    EXPECT_FALSE(FileOrDirExistsRedir(false, program.substr(0, program.size() - 4) + extension)) << extension;
  }
}

TEST(RestartRegistrationOnTheSystem, AnAdministratorsCopyGoesToTheWindowsFolder) {
  HandOff handOff(true);
  ScheduleRegistrationAtLogon(*handOff.context, kQueue);
  // The program's own name in the Windows folder is what the value names.
  const std::string windowsDir = RealSystemApi().files.WindowsFolder();
  auto values = runOnceValuesIn(HKEY_LOCAL_MACHINE, windowsDir + "\\zs-");
  std::string program;
  for (const auto& [name, command] : values) {
    const std::string candidate = command.substr(1, command.size() - 7);
    if (FileExistsRedir(false, candidate) && ReadWholeFile(candidate).size() == handOff.engineBytes.size() &&
        command.substr(command.size() - 6) == "\" /REG") {
      program = candidate;
    }
  }
  ASSERT_FALSE(program.empty());
  expectProgramFiles(program, handOff.engineBytes);
  handOff.context->rollback.Restore();
  EXPECT_FALSE(FileOrDirExistsRedir(false, program));
  for (const auto& [name, command] : runOnceValuesIn(HKEY_LOCAL_MACHINE, windowsDir + "\\zs-")) {
    EXPECT_EQ(command.find(program), std::string::npos);
  }
}

}  // namespace
