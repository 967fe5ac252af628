#include "setup/install/install_registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/mode_dispatch.h"
#include "setup/foundation/system_codes.h"
#include "setup/foundation/path_text.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/forwarding_system_files.h"
#include "tests/setup/install/run_entries_fixture.h"

namespace {

constexpr char kRunOnce[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

class Registration : public InstallContextTest {
 protected:
  // What the box shows for a failed registration: the file, an empty line,
  // the message with the error, an empty line and the advice.
  std::string boxText(const std::string& file, int message) {
    return file + "\r\n\r\n" +
           Utf16ToUtf8(ActiveMessages().FormatMessageText(message, {"registering " + file + " failed"})) + "\r\n\r\n" +
           Utf16ToUtf8(ActiveMessages().Text(Msg::RegisterAbortRetryIgnore));
  }
};

TEST_F(Registration, EachQueuedFileIsRegisteredInOrderWithItsLogLines) {
  TInstallContext& c = context();
  c.registrationQueue = {{"C:\\App\\a.dll", false, false, false},
                         {"C:\\App\\b.dll", true, false, true},
                         {"C:\\App\\c.tlb", false, true, false},
                         {"C:\\App\\d.tlb", true, true, false}};
  ProcessRegistrationQueue(c);
  EXPECT_EQ(services.calls, (std::vector<std::string>{"register 32 C:\\App\\a.dll", "register 64 C:\\App\\b.dll quiet",
                                                      "typelib 32 C:\\App\\c.tlb", "typelib 64 C:\\App\\d.tlb"}));
  EXPECT_EQ(logLines, (std::vector<std::string>{
                          "Registering 32-bit DLL/OCX: C:\\App\\a.dll", "Registration successful.",
                          "Registering 64-bit DLL/OCX: C:\\App\\b.dll", "Registration successful.",
                          "Registering 32-bit type library: C:\\App\\c.tlb", "Registration successful.",
                          "Registering 64-bit type library: C:\\App\\d.tlb", "Registration successful."}));
  EXPECT_TRUE(QueuedMessageBoxes::texts.empty());
}

TEST_F(Registration, AFailureAsksAndRetryRegistersAgainUntilIgnored) {
  struct Case {
    const char* what;
    TRegistrationItem item;
    std::vector<int> answers;
    int message;            // in the box
    size_t attempts;        // registrations of the failing file
    bool abort;             // the step is aborted
  };
  const Case cases[] = {
      {"a server, ignored", {"C:\\App\\bad.dll", false, false, false}, {MsgBox::kIdIgnore}, Msg::ErrorRegisterServer, 1,
       false},
      {"a server, retried twice", {"C:\\App\\bad.dll", true, false, false},
       {MsgBox::kIdRetry, MsgBox::kIdRetry, MsgBox::kIdIgnore}, Msg::ErrorRegisterServer, 3, false},
      {"a type library", {"C:\\App\\bad.tlb", false, true, false}, {MsgBox::kIdRetry, MsgBox::kIdIgnore},
       Msg::ErrorRegisterTypeLib, 2, false},
      {"aborted", {"C:\\App\\bad.dll", false, false, false}, {MsgBox::kIdAbort}, Msg::ErrorRegisterServer, 1, true},
      {"no answer", {"C:\\App\\bad.dll", false, false, false}, {}, Msg::ErrorRegisterServer, 1, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    resetContext();
    logLines.clear();
    QueuedMessageBoxes::texts.clear();
    services.calls.clear();
    services.failingRegistrations = {FakeSystemApi::Norm(test.item.FileName)};
    QueuedMessageBoxes::answers.assign(test.answers.begin(), test.answers.end());
    TInstallContext& c = context();
    c.registrationQueue = {test.item, {"C:\\App\\good.dll", false, false, false}};
    if (test.abort) {
      EXPECT_THROW(ProcessRegistrationQueue(c), EAbort);
    } else {
      ProcessRegistrationQueue(c);
    }
    const std::string kind = test.item.TypeLibrary ? "typelib " : "register ";
    const std::string failing = kind + (test.item.Is64Bit ? "64 " : "32 ") + test.item.FileName;
    std::vector<std::string> expected(test.attempts, failing);
    if (!test.abort) expected.push_back("register 32 C:\\App\\good.dll");
    EXPECT_EQ(services.calls, expected);
    EXPECT_EQ(QueuedMessageBoxes::texts,
              std::vector<std::string>(test.attempts, boxText(test.item.FileName, test.message)));
    const std::string failedLine = "Registration failed:\r\nregistering " + test.item.FileName + " failed";
    EXPECT_EQ(std::count(logLines.begin(), logLines.end(), failedLine), static_cast<long>(test.attempts));
  }
}

TEST_F(Registration, NoRegErrorOnlyLogsTheFailure) {
  services.failingRegistrations = {FakeSystemApi::Norm("C:\\App\\bad.dll")};
  TInstallContext& c = context();
  c.registrationQueue = {{"C:\\App\\bad.dll", false, false, true}, {"C:\\App\\good.dll", false, false, false}};
  ProcessRegistrationQueue(c);
  EXPECT_EQ(services.calls,
            (std::vector<std::string>{"register 32 C:\\App\\bad.dll quiet", "register 32 C:\\App\\good.dll"}));
  EXPECT_EQ(logLines, (std::vector<std::string>{"Registering 32-bit DLL/OCX: C:\\App\\bad.dll",
                                                "Registration failed:\r\nregistering C:\\App\\bad.dll failed",
                                                "Registering 32-bit DLL/OCX: C:\\App\\good.dll",
                                                "Registration successful."}));
  EXPECT_TRUE(QueuedMessageBoxes::texts.empty());
}

// --- The hand-off to the next logon -------------------------------------------

class RestartRegistration : public InstallContextTest {
 protected:
  void SetUp() override {
    InstallContextTest::SetUp();
    system.addDir("C:\\");
    system.addDir("C:\\WINDOWS");
    system.addDir("D:\\");
    system.addDir("C:\\Users\\alice\\Temp");
    system.environment["TMP"] = "C:\\Users\\alice\\Temp";
    system.addKey(TRegView::View32, kHKeyLocalMachine, kRunOnce);
    system.addKey(TRegView::View32, kHKeyCurrentUser, kRunOnce);
    // Longer than one copy piece, so that only the marker's four bytes change.
    engine = std::string(0x30, 'M') + "SETUP" + std::string(0x12345, 'x');
    system.addFile("D:\\setup.exe", engine);
    queue = {{"C:\\App\\a.dll", false, false, false},
             {"C:\\App\\b.dll", true, false, true},
             {"C:\\App\\c.tlb", false, true, false},
             {"C:\\App\\d.tlb", true, true, true}};
  }

  TInstallContext& prepared() {
    TInstallContext& c = context();
    c.setupProgramPath = "D:\\setup.exe";
    c.messagesBlock = {'Z', 'M', 0, 1, 2, 0xFF};
    c.needsRestart = true;
    c.registrationQueue = queue;
    return c;
  }

  // The files of a folder (Norm'd) whose names start with "zs-".
  std::vector<std::string> madeFiles(const std::string& folder) const {
    std::vector<std::string> found;
    const std::string prefix = FakeSystemApi::Norm(folder) + "\\zs-";
    for (const auto& [name, node] : system.nodes) {
      if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
    }
    return found;
  }

  void expectHandedOff(const std::string& folder, uint32_t root, const std::string& valueName, const char* mode) {
    const std::vector<std::string> made = madeFiles(folder);
    ASSERT_EQ(made.size(), 3u) << system.describe();
    const std::string base = made[0].substr(0, made[0].size() - 4);
    EXPECT_EQ(made, (std::vector<std::string>{base + ".exe", base + ".lst", base + ".msg"}));
    std::string marked = engine;
    marked.replace(kModeMarkerOffset, 4, kRegistrationMarker);
    EXPECT_TRUE(system.nodes.at(base + ".exe").contents == marked);
    EXPECT_EQ(system.nodes.at(base + ".msg").contents, std::string("ZM\0\1\2\xFF", 6));
    EXPECT_EQ(system.nodes.at(base + ".lst").contents,
              "* List of files to be registered on the next reboot. DO NOT EDIT! *\r\n\r\n"
              "[s.]C:\\App\\a.dll\r\n[Sq]C:\\App\\b.dll\r\n[t.]C:\\App\\c.tlb\r\n[Tq]C:\\App\\d.tlb\r\n");
    const std::optional<std::string> command = system.valueText(TRegView::View32, root, kRunOnce, valueName);
    ASSERT_TRUE(command.has_value());
    const size_t quoteEnd = command->rfind('"') + 1;
    EXPECT_EQ(FakeSystemApi::Norm(command->substr(0, quoteEnd)), "\"" + base + ".exe\"");
    EXPECT_EQ(command->substr(quoteEnd), std::string(" ") + mode);
  }

  std::string engine;
  std::vector<TRegistrationItem> queue;
};

TEST_F(RestartRegistration, AnAdministratorsCopyGoesToTheWindowsFolderAndRunsFromTheMachinesRunOnce) {
  // Numbers already taken are passed over.
  system.setValue(TRegView::View32, kHKeyLocalMachine, kRunOnce, "ZelkSetupRegFile.0000000001", "other");
  TInstallContext& c = prepared();
  ProcessRegistrationQueue(c);
  EXPECT_EQ(logLines,
            std::vector<std::string>{"Delaying registration of all files until the next logon since a restart is needed."});
  EXPECT_TRUE(services.calls.empty());
  EXPECT_TRUE(ui.errorsShown.empty()) << ui.errorsShown[0];
  expectHandedOff("C:\\WINDOWS", kHKeyLocalMachine, "ZelkSetupRegFile.0000000002", "/REG");
  EXPECT_EQ(system.valueText(TRegView::View32, kHKeyLocalMachine, kRunOnce, "ZelkSetupRegFile.0000000001"), "other");
  EXPECT_TRUE(madeFiles("C:\\Users\\alice\\Temp").empty());
}

TEST_F(RestartRegistration, OtherUsersGetTheirTemporaryFolderAndTheirOwnRunOnce) {
  values.IsAdmin = false;
  ScheduleRegistrationAtLogon(prepared(), queue);
  expectHandedOff("C:\\Users\\alice\\Temp", kHKeyCurrentUser, "ZelkSetupRegFile.0000000001", "/REGU");
  EXPECT_TRUE(madeFiles("C:\\WINDOWS").empty());
  EXPECT_TRUE(system.keys.at(FakeSystemApi::RegName(TRegView::View32, kHKeyLocalMachine, kRunOnce)).values.empty());
}

TEST_F(RestartRegistration, AWindowsFolderThatRefusesTheCopySendsItToTheTemporaryFolder) {
  system.windowsFolder = "C:\\ReadOnlyWindows";  // not there: nothing can be created in it
  ScheduleRegistrationAtLogon(prepared(), queue);
  expectHandedOff("C:\\Users\\alice\\Temp", kHKeyLocalMachine, "ZelkSetupRegFile.0000000001", "/REG");
}

TEST_F(RestartRegistration, AFailedHandOffIsShownAndLeavesNothingBehind) {
  system.deniedKeys.insert(FakeSystemApi::RegName(TRegView::View32, kHKeyLocalMachine, kRunOnce));
  const FakeSystemApi::Snapshot before = system.snapshot();
  TInstallContext& c = prepared();
  ProcessRegistrationQueue(c);
  ASSERT_EQ(ui.errorsShown.size(), 1u);
  EXPECT_EQ(ui.errorsShown[0],
            Utf16ToUtf8(ActiveMessages().FormatMessageText(Msg::ErrorRegWriteKey, {"HKEY_LOCAL_MACHINE", kRunOnce}) +
                        u"\r\n\r\n" + FunctionFailedMessage("RegSetValueEx", kErrorAccessDenied)));
  EXPECT_TRUE(system.snapshot() == before) << system.describe();
}

TEST_F(RestartRegistration, ANameWhoseMessagesFileIsTakenIsPassedOver) {
  // The messages file of the first program name looked at is another
  // program's: it is there, and cannot be created again.
  class FirstMessagesNameTaken : public ForwardingSystemFiles {
   public:
    using ForwardingSystemFiles::ForwardingSystemFiles;
    uint32_t GetAttributes(bool redirectionOff, const std::string& name) override {
      if (taken.empty() && EndsWithTextAscii(name, ".exe")) taken = name.substr(0, name.size() - 4) + ".msg";
      if (SameTextAscii(name, taken)) return kFileAttributeArchive;
      return inner_.GetAttributes(redirectionOff, name);
    }
    bool Open(bool redirectionOff, const std::string& name, FileCreateDisposition disposition, FileAccess access,
              FileSharing sharing, SystemFileHandle& file) override {
      if (SameTextAscii(name, taken)) return false;  // LastError stays the inner facet's
      return inner_.Open(redirectionOff, name, disposition, access, sharing, file);
    }
    std::string taken;
  } files(system.api().files);
  const SystemApi& fakeApi = system.api();
  const SystemApi withTakenName{files,          fakeApi.registry, fakeApi.ini,   fakeApi.shell,
                                fakeApi.processes, fakeApi.clock,  fakeApi.memory};
  api = &withTakenName;
  ScheduleRegistrationAtLogon(prepared(), queue);
  ASSERT_FALSE(files.taken.empty());
  expectHandedOff("C:\\WINDOWS", kHKeyLocalMachine, "ZelkSetupRegFile.0000000001", "/REG");
  EXPECT_EQ(madeFiles("C:\\WINDOWS").size(), 3u);
  EXPECT_FALSE(system.exists(files.taken));
  EXPECT_FALSE(system.exists(files.taken.substr(0, files.taken.size() - 4) + ".exe"));
}

TEST_F(RestartRegistration, AnEngineTooShortForTheMarkerIsNoProgramToLeave) {
  system.addFile("D:\\setup.exe", std::string(0x31, 'M'));
  const FakeSystemApi::Snapshot before = system.snapshot();
  EXPECT_THROW(ScheduleRegistrationAtLogon(prepared(), queue), EFileError);
  EXPECT_TRUE(system.snapshot() == before) << system.describe();
}

TEST_F(RestartRegistration, ARollbackRemovesTheRunOnceValueAndTheFiles) {
  system.setValue(TRegView::View32, kHKeyLocalMachine, kRunOnce, "Other", "keep me");
  const FakeSystemApi::Snapshot before = system.snapshot();
  TInstallContext& c = prepared();
  ScheduleRegistrationAtLogon(c, queue);
  ASSERT_EQ(madeFiles("C:\\WINDOWS").size(), 3u);
  c.rollback.Restore();
  EXPECT_TRUE(system.snapshot() == before) << system.describe();
}

TEST_F(RestartRegistration, EveryFailingCallLeavesNoneOfTheFilesNorTheValue) {
  const FakeSystemApi::Snapshot before = system.snapshot();
  FaultSweep sweep;
  sweep.setUp = [&] {
    system.nodes = before.nodes;
    system.keys = before.keys;
  };
  sweep.operation = [&] { ScheduleRegistrationAtLogon(prepared(), queue); };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    EXPECT_EQ(system.OpenFiles(), 0u);
    EXPECT_EQ(system.OpenKeys(), 0u);
    if (attempt.thrown) {
      EXPECT_TRUE(system.snapshot() == before) << system.describe();
      return;
    }
    // A failure the hand-off goes around (the Windows folder, an
    // environment variable): all of it is there, in one folder.
    const size_t made = madeFiles("C:\\WINDOWS").size() + madeFiles("C:\\Users\\alice\\Temp").size();
    EXPECT_EQ(made, 3u) << system.describe();
  };
  sweep.afterSuccess = [&] { expectHandedOff("C:\\WINDOWS", kHKeyLocalMachine, "ZelkSetupRegFile.0000000001", "/REG"); };
  const uint64_t failures =
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return system; }, kErrorAccessDenied), sweep);
  EXPECT_GE(failures, 10u);
}

}  // namespace
