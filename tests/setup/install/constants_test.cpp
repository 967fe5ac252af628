// Constant expansion against the fake system: every constant, the escapes and
// nesting, the prefixed forms with their parts, the errors, the uninstaller.
#include "setup/install/constants.h"

#include <gtest/gtest.h>

#include "tests/setup/install/install_fakes.h"

namespace {
// These numbers are the keys of system.shellFolders and shellFolderAsks, so they must match the
// ones TConstants asks for. User and common folders form pairs, such as 0x02 and 0x17 for
// Programs.
constexpr int kCsidlPrograms = 0x02;
constexpr int kCsidlPersonal = 0x05;
constexpr int kCsidlDesktop = 0x10;
constexpr int kCsidlCommonPrograms = 0x17;
constexpr int kCsidlCommonDesktop = 0x19;
constexpr int kCsidlAppData = 0x1A;
constexpr int kCsidlCommonAppData = 0x23;
constexpr int kCsidlCommonDocuments = 0x2E;
constexpr int kCsidlSendTo = 0x09;

// Each test adjusts values, system or script first and then calls make(). A later change to an
// existing object goes through its Values().
class ConstantsTest : public ::testing::Test {
 protected:
  // The expected errors are compared as complete text, so the messages have to be loaded before
  // the first test.
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  ConstantsTest() {
    // The user's Programs folder ends in a backslash while the others do not. {userprograms} and
    // {group} are expected without a doubled or trailing one, which shows that it is trimmed.
    system.shellFolders = {
        {kCsidlPrograms, "C:\\Users\\alice\\Start Menu\\Programs\\"},
        {kCsidlCommonPrograms, "C:\\ProgramData\\Start Menu\\Programs"},
        {kCsidlPersonal, "C:\\Users\\alice\\Documents"},
        {kCsidlCommonDocuments, "C:\\Users\\Public\\Documents"},
        {kCsidlDesktop, "C:\\Users\\alice\\Desktop"},
        {kCsidlCommonDesktop, "C:\\Users\\Public\\Desktop"},
        {kCsidlAppData, "C:\\Users\\alice\\AppData\\Roaming"},
        {kCsidlCommonAppData, "C:\\ProgramData"},
        {kCsidlSendTo, "C:\\Users\\alice\\SendTo"},
    };
    system.environment = {{"PATH", "C:\\bin"}, {"HOMEDRIVE", "D:"}};
    // The same key and value name exist in both registry views with different data, so the result
    // tells which view was read: C:\Maker from View32, C:\Maker64 from View64.
    system.setValue(TRegView::View32, kHKeyLocalMachine, "Software\\Maker\\App", "Path", "C:\\Maker");
    system.setValue(TRegView::View32, kHKeyCurrentUser, "Software\\Maker\\App", "", "default data");
    // The comma and the bar are separators inside a reg constant, so this key and value can be
    // reached only through %2C and %7C.
    system.setValue(TRegView::View32, kHKeyCurrentUser, "Soft,ware", "Na|me", "escaped");
    system.setValue(TRegView::View64, kHKeyLocalMachine, "Software\\Maker\\App", "Path", "C:\\Maker64");
    system.setValue(TRegView::View32, kHKeyClassesRoot, "C:\\Apps\\My App", "V", "nested key");
    fake.setIni("C:\\Apps\\My App\\app.ini", "Options", "Color", "blue");
    // A key that exists with an empty value must give the empty string, not the default after the
    // bar. Size, which is never set, covers the missing key.
    fake.setIni("C:\\Apps\\My App\\app.ini", "Options", "Empty", "");

    values.Folders.WinDir = "C:\\WINDOWS";
    values.Folders.SystemDir = "C:\\WINDOWS\\system32";
    values.Folders.SystemDrive = "C:";
    values.Folders.ProgramFiles32Dir = "C:\\Program Files";
    values.Folders.CommonFiles32Dir = "C:\\Program Files\\Common Files";
    values.Folders.CmdFilename = "C:\\WINDOWS\\system32\\cmd.exe";
    values.Folders.RegisteredOwner = "Owner";
    values.Folders.RegisteredOrganization = "Org";
    values.AppDir = "C:\\Apps\\My App";
    values.GroupName = "My Group";
    values.SourceDir = "E:\\";
    values.SetupProgramPath = "E:\\setup.exe";
    values.TempDir = "C:\\Temp\\is-1";
    values.UserInfoName = "Alice";
    values.UserInfoOrg = "Alice Inc";
    values.UninstallExe = "C:\\Apps\\My App\\unins000.exe";
    values.LanguageName = "english";
    values.WizardWindowHandle = 1234;
    // Option names are matched whole and without regard to case: {param:DIR} finds /Dir, but
    // {param:Mo|none} does not find /Mode.
    values.InstallerOptions = {"/LANG=en", "/Dir=C:\\x", "/Mode=fast"};
    // The last field is a language index, with -1 for every language. Under ActiveLanguage 0 just
    // the -1 entries apply; under 1 the entry "greeting" joins them and competes with "Greeting",
    // since names ignore case.
    values.CustomMessages = {{"Greeting", "Hello %1 and %2", -1},
                             {"greeting", "Hallo %1", 1},
                             {"Other", "other language", 2},
                             {"Literal", "{app} %%1 100%", -1}};
    values.ActiveLanguage = 0;
  }

  // The script is passed by pointer, so calls made during an expansion can be read from
  // script.calls afterwards.
  TConstants make() { return TConstants(values, lookups, &script); }

  // Has to stay ahead of system and lookups: members are initialised in declaration order, and
  // both are references into it.
  FakeLookupSystem fake;
  FakeSystemApi& system = fake.system;
  SystemLookups& lookups = fake.lookups;
  FakeScript script;
  TConstantValues values;
};

struct Expansion {
  const char* text;
  const char* expected;
};

TEST_F(ConstantsTest, ExpandsEveryConstantOfTheInstaller) {
  script.functions = {"GetDir"};
  script.strings = {{"GetDir", "D:\\From Code"}};
  // A nested constant must be consumed whole: in {%MISSING|{app}} the first closing brace ends
  // {app}, the second the outer constant. A %XX pair yields a character that no longer separates,
  // so a%7Cb is one default, "a|b". In an environment constant a bad pair such as %zz gives an
  // empty string, not even the default, whereas the other prefixed forms raise an error. In
  // {cm:Greeting,{app},{{} the doubled brace is the second argument, "{", and the last brace
  // closes the constant.
  const Expansion cases[] = {
      {"plain text", "plain text"},
      {"{app}\\file.txt", "C:\\Apps\\My App\\file.txt"},
      {"{{app}", "{app}"},
      {"{{", "{"},
      {"a}b", "a}b"},
      {"{\\}", "\\"},
      {"{win}|{sys}|{syswow64}", "C:\\WINDOWS|C:\\WINDOWS\\system32|C:\\WINDOWS\\system32"},
      {"{src}|{srcexe}|{tmp}|{sd}", "E:\\|E:\\setup.exe|C:\\Temp\\is-1|C:"},
      {"{pf}|{cf}|{pf32}|{cf32}",
       "C:\\Program Files|C:\\Program Files\\Common Files|C:\\Program Files|"
       "C:\\Program Files\\Common Files"},
      {"{dao}", "C:\\Program Files\\Common Files\\Microsoft Shared\\DAO"},
      {"{cmd}", "C:\\WINDOWS\\system32\\cmd.exe"},
      {"{computername}/{username}", "BUILDBOX/alice"},
      {"{groupname}", "My Group"},
      {"{group}\\Readme", "C:\\Users\\alice\\Start Menu\\Programs\\My Group\\Readme"},
      {"{sysuserinfoname}, {sysuserinfoorg}", "Owner, Org"},
      {"{userinfoname}, {userinfoorg}", "Alice, Alice Inc"},
      {"{uninstallexe}", "C:\\Apps\\My App\\unins000.exe"},
      {"{language}", "english"},
      {"{hwnd} {wizardhwnd}", "0 1234"},
      // shell folders: a non-administrator gets the user's, except documents
      // and application data
      {"{userdocs}|{commondocs}", "C:\\Users\\alice\\Documents|C:\\Users\\Public\\Documents"},
      {"{userappdata}|{commonappdata}", "C:\\Users\\alice\\AppData\\Roaming|C:\\ProgramData"},
      {"{commondesktop}", "C:\\Users\\alice\\Desktop"},
      {"{sendto}", "C:\\Users\\alice\\SendTo"},
      {"{userprograms}", "C:\\Users\\alice\\Start Menu\\Programs"},
      // environment
      {"{%PATH}", "C:\\bin"},
      {"{%MISSING|fallback}", "fallback"},
      {"{%MISSING|{app}}", "C:\\Apps\\My App"},
      {"{%MISSING}", ""},
      {"{%PA%54H}", "C:\\bin"},
      {"{%MISSING|a%7Cb}", "a|b"},
      {"{%PA%zzTH|x}", ""},
      {"{%MISSING|bad%}", ""},
      // registry
      {"{reg:HKLM\\Software\\Maker\\App,Path|none}", "C:\\Maker"},
      {"{reg:hklm\\Software\\Maker\\App,Path}", "C:\\Maker"},
      {"{reg:HKLM32\\Software\\Maker\\App,Path}", "C:\\Maker"},
      {"{reg:HKLM\\Software\\Maker\\App,Missing|{pf}\\Maker}", "C:\\Program Files\\Maker"},
      {"{reg:HKLM\\Software\\Nothing,Path}", ""},
      {"{reg:HKCU\\Software\\Maker\\App,|x}", "default data"},
      {"{reg:HKCU\\Soft%2Cware,Na%7Cme}", "escaped"},
      {"{reg:HKCR\\{app},V}", "nested key"},
      {"{reg:HKLM\\Software\\Nothing,V|{cm:Greeting,a,b}}", "Hello a and b"},
      // INI
      {"{ini:{app}\\app.ini,Options,Color|red}", "blue"},
      {"{ini:{app}\\app.ini,Options,Empty|red}", ""},
      {"{ini:{app}\\app.ini,Options,Size|{%MISSING|12}}", "12"},
      {"{ini:{app}\\app.ini,Options,Size}", ""},
      // installer options
      {"{param:mode|slow}", "fast"},
      {"{param:DIR}", "C:\\x"},
      {"{param:Mo|none}", "none"},
      {"{param:missing|{app}}", "C:\\Apps\\My App"},
      // script
      {"{code:GetDir|{app}}\\x", "D:\\From Code\\x"},
      // drive
      {"{drive:{app}}", "C:"},
      {"{drive:\\\\server\\share\\dir\\file}", "\\\\server\\share"},
      {"{drive:relative\\path}", ""},
      // custom messages
      {"{cm:Greeting,a,b}", "Hello a and b"},
      {"{cm:GREETING,x%2Cy,z}", "Hello x,y and z"},
      {"{cm:Greeting,{app},{{}", "Hello C:\\Apps\\My App and {"},
      {"{cm:Greeting,1,2,3,4,5,6,7,8,9,10,11}", "Hello 1 and 2"},
      {"{cm:Greeting}", "Hello %1 and %2"},
      // a value is not scanned again
      {"{cm:Literal}", "{app} %1 100%"},
  };
  // One object serves every case, so this also checks that an expansion leaves nothing behind that
  // alters a later one.
  TConstants constants = make();
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constants.ExpandConst(c.text), c.expected);
  }
  // Just one case contains a code constant, so exactly one call is expected. The assertion stops
  // the test here if there is none, since calls[0] would then be out of range.
  ASSERT_EQ(script.calls.size(), 1u);
  EXPECT_EQ(script.calls[0].kind, "string");
  // The script receives the parameter already expanded: C:\Apps\My App, not {app}.
  EXPECT_EQ(std::get<std::string>(script.calls[0].params.at(0)), "C:\\Apps\\My App");
}

TEST_F(ConstantsTest, FolderValueEndingInBackslashEatsOneFollowingBackslash) {
  const Expansion cases[] = {
      {"{app}\\file", "C:\\Apps\\file"},
      {"{app}file", "C:\\Apps\\file"},
      {"{app}\\\\file", "C:\\Apps\\\\file"},
      {"{app}", "C:\\Apps\\"},
  };
  values.AppDir = "C:\\Apps\\";
  TConstants constants = make();
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constants.ExpandConst(c.text), c.expected);
  }
}

TEST_F(ConstantsTest, CustomMessagesTakeTheLastMatchOfTheActiveLanguage) {
  // Both "Greeting" for every language and "greeting" for language 1 now match, and the later
  // entry wins. Its text has no %2, so the argument b disappears without an error.
  values.ActiveLanguage = 1;
  TConstants constants = make();
  EXPECT_EQ(constants.ExpandConst("{cm:Greeting,a,b}"), "Hallo a");
  // "Other" exists, but for language 2. A message of another language counts as unknown.
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{cm:Other}"); }),
            Internal("Unknown custom message name \"Other\" in \"cm\" constant"));
}

TEST_F(ConstantsTest, ExtraConstantsAreKnownToOneExpansion) {
  TConstants constants = make();
  // Built by length, because "\0" as a literal would become an empty string.
  const std::string zero(1, '\0');
  const std::string oldData = "a" + zero + "b";
  // Both values contain a zero byte, which has to come through the expansion without cutting the
  // text short.
  const TCustomConstant extra[] = {{"olddata", oldData}, {"break", zero}};
  EXPECT_EQ(constants.ExpandConstEx("{olddata}{break}X", extra), "a" + zero + "b" + zero + "X");
  // Extra constants are also known inside a nested constant: the environment name becomes the
  // value of olddata. No such variable exists, so the default d is taken.
  EXPECT_EQ(constants.ExpandConstEx("{%{olddata}|d}", extra), "d");
  // The same object has just expanded olddata, yet the plain call must not remember it.
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{olddata}"); }), Internal("Unknown constant \"olddata\""));
}

struct Failure {
  const char* text;
  std::string error;
};

TEST_F(ConstantsTest, BadConstantsRaiseTheirInternalErrors) {
  // Constant names are case-sensitive, so {APP} is unknown although {app} works; registry roots
  // are not, as hklm shows elsewhere. In x{reg:HKCU\{app},V the only brace closes {app}, which
  // leaves the outer constant open. A bad % pair is an error in any part of a reg constant, the
  // default included. The last row shows that an error inside a default carries the name of the
  // nested constant, not that of reg.
  const Failure cases[] = {
      {"{nothing}", Internal("Unknown constant \"nothing\"")},
      {"{}", Internal("Unknown constant \"\"")},
      {"{APP}", Internal("Unknown constant \"APP\"")},
      {"{app", Internal("Unclosed constant")},
      {"x{reg:HKCU\\{app},V", Internal("Unclosed constant")},
      {"{", Internal("Unclosed constant")},
      {"{pf64}", Internal("Cannot expand \"pf64\" constant on this version of Windows")},
      {"{cf64}", Internal("Cannot expand \"cf64\" constant on this version of Windows")},
      {"{reg:HKCU}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKCU,Value}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKXX\\Key,Value}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:\\Key,Value}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:32\\Key,Value}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKCU\\Key}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKCU\\Key,Val%G0}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKCU\\Key,Value|%}", Internal("Failed to parse \"reg\" constant")},
      {"{reg:HKLM64\\Key,Value}",
       Internal("Cannot access a 64-bit key in a \"reg\" constant on this version of Windows")},
      {"{ini:,Section,Key}", Internal("Failed to parse \"ini\" constant")},
      {"{ini:file.ini,Section}", Internal("Failed to parse \"ini\" constant")},
      {"{ini:file%1.ini,Section,Key}", Internal("Failed to parse \"ini\" constant")},
      {"{param:a%|b}", Internal("Failed to parse \"param\" constant")},
      {"{code:F%x}", Internal("Failed to parse \"code\" constant")},
      {"{drive:%}", Internal("Failed to parse \"drive\" constant")},
      {"{cm:Greeting,%q}", Internal("Failed to parse \"cm\" constant")},
      {"{cm:Nobody}", Internal("Unknown custom message name \"Nobody\" in \"cm\" constant")},
      {"{reg:HKCU\\Key,V|{nothing}}", Internal("Unknown constant \"nothing\"")},
  };
  // The object is shared by all rows, so it has to stay usable after each error.
  TConstants constants = make();
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst(c.text); }), c.error);
  }
}

TEST_F(ConstantsTest, ValuesNotYetKnownRaise) {
  // An empty string stands for a value that is not known yet. Both {groupname} and {group} depend
  // on GroupName, and each error names the constant that was asked for.
  values.AppDir.clear();
  values.GroupName.clear();
  TConstants constants = make();
  const Failure cases[] = {
      {"{app}", Internal("An attempt was made to expand the \"app\" constant before it was initialized")},
      {"{groupname}", Internal("An attempt was made to expand the \"groupname\" constant before it was initialized")},
      {"{group}", Internal("An attempt was made to expand the \"group\" constant before it was initialized")},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst(c.text); }), c.error);
  }
}

TEST_F(ConstantsTest, MissingShellFoldersRaise) {
  // With both Programs folders gone, {group} has no folder to build on for either kind of user.
  // {userfavorites} needs no such step, because its folder is not in the table at all.
  system.shellFolders.erase(kCsidlPrograms);
  system.shellFolders.erase(kCsidlCommonPrograms);
  TConstants constants = make();
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{userfavorites}"); }),
            Internal("Failed to expand shell folder constant \"userfavorites\""));
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{group}"); }), Internal("Failed to expand \"group\" constant"));
}

TEST_F(ConstantsTest, AdministratorsGetTheCommonFoldersUnlessEmpty) {
  values.IsAdmin = true;
  // With the common desktop missing, {commondesktop} falls back to the user's desktop instead of
  // raising, even for an administrator.
  system.shellFolders.erase(kCsidlCommonDesktop);
  TConstants constants = make();
  EXPECT_EQ(constants.ExpandConst("{group}"), "C:\\ProgramData\\Start Menu\\Programs\\My Group");
  EXPECT_EQ(constants.ExpandConst("{commonprograms}"), "C:\\ProgramData\\Start Menu\\Programs");
  EXPECT_EQ(constants.ExpandConst("{commondesktop}"), "C:\\Users\\alice\\Desktop");

  // This setting outweighs IsAdmin for {group}, which moves from the common Programs folder to the
  // user's.
  values.PersonalGroupAlways = true;
  TConstants personal = make();
  EXPECT_EQ(personal.ExpandConst("{group}"), "C:\\Users\\alice\\Start Menu\\Programs\\My Group");

  values.IsNT = false;  // the 9x family has no all-users folders for anyone
  // Reset so that IsNT alone explains the result below: IsAdmin is still true, yet
  // {commonprograms} gives the user's folder.
  values.PersonalGroupAlways = false;
  TConstants oldWindows = make();
  EXPECT_EQ(oldWindows.ExpandConst("{commonprograms}"), "C:\\Users\\alice\\Start Menu\\Programs");
}

TEST_F(ConstantsTest, ShellFoldersAreAskedOnceAndKeepRoots) {
  // The backslash of a drive root has to stay, since D: without it means the current directory of
  // that drive. Longer folder values lose theirs.
  system.shellFolders[kCsidlPersonal] = "D:\\";
  // Makes {commondocs} fall back to the user's documents, which gives a third use of the same
  // folder.
  system.shellFolders.erase(kCsidlCommonDocuments);
  TConstants constants = make();
  EXPECT_EQ(constants.ExpandConst("{userdocs}|{userdocs}|{commondocs}"), "D:\\|D:\\|D:\\");
  // Three uses but one question: {userdocs} twice and the fallback of {commondocs} share the
  // remembered answer.
  EXPECT_EQ(system.shellFolderAsks[kCsidlPersonal], 1);
  // The common folder is asked for first and found missing, and that takes one question as well.
  EXPECT_EQ(system.shellFolderAsks[kCsidlCommonDocuments], 1);
}

TEST_F(ConstantsTest, SixtyFourBitWindowsAndInstallMode) {
  // The two flags are separate: IsWin64 says what the system offers, and Is64BitInstallMode
  // chooses what the names without a number mean.
  values.IsWin64 = true;
  values.Is64BitInstallMode = true;
  values.Folders.SysWow64Dir = "C:\\WINDOWS\\SysWOW64";
  values.Folders.ProgramFiles64Dir = "C:\\Program Files64";
  values.Folders.CommonFiles64Dir = "C:\\Program Files64\\Common Files";
  TConstants constants = make();
  // In 64-bit mode {pf}, {cf}, {dao} and a plain HKLM turn to the 64-bit side, while the suffix 32
  // or 64 picks a side regardless of the mode. So HKLM gives C:\Maker64 here and HKLM32 still
  // gives C:\Maker.
  const Expansion cases[] = {
      {"{pf}|{cf}", "C:\\Program Files64|C:\\Program Files64\\Common Files"},
      {"{pf32}|{pf64}|{cf64}", "C:\\Program Files|C:\\Program Files64|C:\\Program Files64\\Common Files"},
      {"{syswow64}", "C:\\WINDOWS\\SysWOW64"},
      {"{reg:HKLM\\Software\\Maker\\App,Path}", "C:\\Maker64"},
      {"{reg:HKLM64\\Software\\Maker\\App,Path}", "C:\\Maker64"},
      {"{reg:HKLM32\\Software\\Maker\\App,Path}", "C:\\Maker"},
      {"{dao}", "C:\\Program Files64\\Common Files\\Microsoft Shared\\DAO"},
  };
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constants.ExpandConst(c.text), c.expected);
  }
  // Changed through Values() so that the existing object sees it. On 64-bit Windows an empty
  // directory is an error, whereas on 32-bit Windows {syswow64} falls back to the system
  // directory.
  constants.Values().Folders.SysWow64Dir.clear();
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{syswow64}"); }),
            Internal("Cannot expand \"syswow64\" constant because there is no SysWOW64 directory"));
}

TEST_F(ConstantsTest, CodeConstantsNeedAScriptWithoutSideEffectRefusal) {
  // The script is optional. Without one, a code constant raises an error instead of giving an
  // empty text.
  TConstants noScript(values, lookups, nullptr);
  EXPECT_EQ(SetupErrorText([&] { noScript.ExpandConst("{code:F|x}"); }),
            Internal("\"code\" constant with no CodeRunner"));

  // F exists, so the refusal below can come only from SideEffectsForbidden.
  script.functions = {"F"};
  values.SideEffectsForbidden = true;
  TConstants debuggerEvaluation = make();
  EXPECT_EQ(SetupErrorText([&] { debuggerEvaluation.ExpandConst("{code:F|x}"); }),
            Internal("Cannot evaluate \"code\" constant because of possible side effects"));
  // The refusal has to come before the call: a script function that has already run cannot be
  // undone.
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(ConstantsTest, ScriptErrorsPassThrough) {
  script.functions = {"F"};
  // F is both known and failing, so it is called and raises; Missing is not known at all. Both
  // messages arrive as the script gave them, without the internal error text around them.
  script.failing = {"F"};
  TConstants constants = make();
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{code:F}"); }), "Runtime Error (at 1:2):\r\n\r\nF failed");
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{code:Missing}"); }), "Script error: could not call proc");
}

TEST_F(ConstantsTest, TheUninstallerRefusesInstallTimeConstants) {
  values.IsUninstaller = true;
  // Empty values get other messages here than in Setup: the uninstaller cannot expect them to be
  // filled in later, so the text says that they were not available at install time.
  values.AppDir.clear();
  values.GroupName.clear();
  TConstants constants = make();
  const Failure cases[] = {
      {"{src}", Internal("Cannot evaluate \"src\" constant during Uninstall")},
      {"{srcexe}", Internal("Cannot evaluate \"srcexe\" constant during Uninstall")},
      {"{userinfoname}", Internal("Cannot evaluate \"userinfoname\" constant during Uninstall")},
      {"{userinfoorg}", Internal("Cannot evaluate \"userinfoorg\" constant during Uninstall")},
      {"{hwnd}", Internal("Cannot evaluate \"hwnd\" constant during Uninstall")},
      {"{wizardhwnd}", Internal("Cannot evaluate \"wizardhwnd\" constant during Uninstall")},
      {"{cm:Greeting}", Internal("Cannot evaluate \"cm\" constant during Uninstall")},
      {"{app}", Internal("An attempt was made to expand the \"app\" constant but Setup didn't create the \"app\" dir")},
      {"{group}", Internal("Cannot expand \"group\" constant because it was not available at install time")},
      {"{groupname}", Internal("Cannot expand \"groupname\" constant because it was not available at install time")},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst(c.text); }), c.error);
  }

  constants.Values().AppDir = "C:\\Stored";
  // The uninstaller takes {group} whole from this stored path. It does not join a shell folder
  // with GroupName, so the two may differ.
  constants.Values().UninstallGroupDir = "C:\\Start\\Stored Group";
  constants.Values().GroupName = "Stored Group";
  EXPECT_EQ(constants.ExpandConst("{app}|{group}|{groupname}|{language}|{win}"),
            "C:\\Stored|C:\\Start\\Stored Group|Stored Group|english|C:\\WINDOWS");
}

TEST_F(ConstantsTest, LeadBytesHideBracesAndBackslashes) {
  // LeadBytes is a bit set with one bit for each byte value: c >> 3 selects the byte and c & 7 the
  // bit. For 0x95 that is byte 18, bit 5.
  for (int c = 0x81; c <= 0xFE; ++c) values.LeadBytes[c >> 3] |= uint8_t(1 << (c & 7));
  values.AppDir = "C:\\\x95\\";  // ends in a double-byte character whose second byte is 0x5C
  // The name is one double-byte character whose second byte is the closing brace, so a scan byte
  // by byte would end the constant too early.
  values.CustomMessages.push_back({"\x95}", "dbcs name", -1});
  TConstants constants = make();
  // After a lead byte the next byte belongs to the same character. So \x81{ opens no constant, and
  // the backslash after {app} is kept because the folder does not really end in one. A lead byte
  // at the very end, with nothing after it, comes out unchanged.
  const Expansion cases[] = {
      {"\x81{app}", "\x81{app}"},
      {"{app}\\x", "C:\\\x95\\\\x"},
      {"{cm:\x95}}", "dbcs name"},
      {"a\x81", "a\x81"},
  };
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(constants.ExpandConst(c.text), c.expected);
  }
  // The only closing brace is the second half of a character, so nothing closes the constant.
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst("{\x95}"); }), Internal("Unclosed constant"));
}

TEST_F(ConstantsTest, DeepNestingIsAnErrorNotACrash) {
  std::string text;
  // Each round opens an environment constant inside the name of the one before, so the depth
  // reaches 2000.
  for (int i = 0; i < 2000; ++i) text += "{%";
  text += "X";
  // Every opened constant is closed as well. The text is therefore well formed, and only its depth
  // can cause the error.
  text.append(2000, '}');
  TConstants constants = make();
  EXPECT_EQ(SetupErrorText([&] { constants.ExpandConst(text); }), Internal("Constants are nested too deeply"));
}
}  // namespace
