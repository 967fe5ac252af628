// The description language of setuptool build: each kind of mistake gives
// its exact error line (file, line, column, and what to write instead), and a
// good description gives the records it spells out.
#include "tools/setupbuild/setup_description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/real_system_api.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupbuild/description_keys.h"

namespace {


// The engine's own errors (constants, expressions) read as the tool shows them.
void loadEnglish() {
  // The initializer of a function's static runs once per process, so the messages are parsed at
  // the first call and stay in place for the later tests. Without them the expected lines that
  // quote the engine, such as "Invalid token '' found", could not match.
  static const bool loaded = [] {
    ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
    return true;
  }();
  (void)loaded;
}

// The result of one reading. setup is empty when the description has mistakes, and errors is empty
// when a good one is read, so a test must check one before it uses the other.
struct Described {
  std::optional<TDescribedSetup> setup;
  std::vector<std::string> errors;  // with the scratch folder's path taken off
};

// Writes text as setup.txt in the scratch folder and reads it as the build command would. Calling
// it again with the same folder replaces setup.txt but keeps the other files, so a test puts its
// includes, licences and message files there before the call.
Described describe(const ScratchDir& dir, const std::string& text) {
  loadEnglish();
  WriteWholeFile(dir.file("setup.txt"), text);
  // A source file that exists, so that a [Files] case meets just the mistake it is about. Together
  // with setup.txt it also makes *.txt match two files, which the CustomDestName case needs.
  WriteWholeFile(dir.file("a.txt"), "a");
  TDiagnostics diagnostics;
  Described result;
  result.setup = ReadSetupDescription(RealSystemFiles(), dir.file("setup.txt"), diagnostics);
  // The separator belongs to the prefix, so what is left of a path is plain "setup.txt" and the
  // expected lines are the same on each machine and platform.
  const std::string prefix = dir.path() + PathSeparator();
  for (std::string line : diagnostics.Lines()) {
    // A line can name more than one place, as "given twice in [Setup] (first at setup.txt:2:1)"
    // does, so the prefix is removed wherever it occurs. Each round shortens the line, which ends
    // the loop.
    for (size_t at; (at = line.find(prefix)) != std::string::npos;) line.erase(at, prefix.size());
    result.errors.push_back(line);
  }
  return result;
}

// AppName is required, so bodies without a [Setup] of their own are put after this head. It takes
// two lines and leaves [Setup] open: a body that starts with a key rather than a section adds to
// [Setup].
const char kHead[] = "[Setup]\nAppName: Demo\n";

// One row of the table below: a label for the failure message, the text with one mistake in it,
// and the only error line it may give.
struct BadDescription {
  const char* what;
  // A std::string and not a char pointer, because one body is put together at run time, the AppId
  // of 128 characters.
  std::string body;  // after kHead, so line 3 is its first line
  const char* error;
};

// Lines and columns count from 1, and the column is that of the wrong word and not of its key or
// entry. In the first case "SourceFilename: a.txt; DestName: {app}; Options: " is 49 characters
// long, so the misspelt flag is at 50. In "Components: main or mian" it is the second name that is
// pointed at, at 37. A new row must hold a single mistake and be valid otherwise, since the test
// allows one error for each row.
const BadDescription kBadDescriptions[] = {
    {"a misspelt flag", "[Files]\nSourceFilename: a.txt; DestName: {app}; Options: ignoreversoin\n",
     "setup.txt:4:50: unknown flag 'ignoreversoin' in [Files]; did you mean 'ignoreversion'?"},
    {"a misspelt key", "[Files]\nSourceFilename: a.txt; DestDir: {app}\n",
     "setup.txt:4:24: unknown key 'DestDir' in [Files]; did you mean 'DestName'?"},
    {"a misspelt section", "[Fils]\n", "setup.txt:3:1: unknown section '[Fils]'; did you mean '[Files]'?"},
    {"a key without a colon", "[Dirs]\nDirName {app}\n",
     "setup.txt:4:9: expected ':' after 'DirName'; write 'DirName: value'"},
    {"a quote that does not end", "[Dirs]\nDirName: \"{app}\\x\n",
     "setup.txt:4:10: the quoted value of 'DirName' does not end; close it with '\"' (write \"\" for a quote inside)"},
    {"text after a quoted value", "[Dirs]\nDirName: \"{app}\" x\n",
     "setup.txt:4:18: text after the quoted value of 'DirName'; put ';' between pairs"},
    {"a misspelt constant", "[Dirs]\nDirName: {ap}\\data\n",
     "setup.txt:4:10: unknown constant '{ap}' in 'DirName'; did you mean '{app}'?"},
    {"a constant that does not end", "[Dirs]\nDirName: {app\n",
     "setup.txt:4:10: the constant in 'DirName' has no closing '}'; write '{{' for a brace of its own"},
    {"a bad escape in a prefixed constant", "[Dirs]\nDirName: {reg:HKXX\\Software,Path|{pf}}\n",
     "setup.txt:4:10: in 'DirName': Failed to parse \"reg\" constant"},
    {"an unknown component", "[Components]\nName: main\n[Dirs]\nDirName: {app}; Components: main or mian\n",
     "setup.txt:6:37: unknown component 'mian' in 'Components'; did you mean 'main'?"},
    {"a task of no [Tasks]", "[Dirs]\nDirName: {app}; Tasks: desktop\n",
     "setup.txt:4:24: unknown task 'desktop' in 'Tasks'; [Tasks] defines none"},
    {"a bad expression", "[Dirs]\nDirName: {app}; Languages: english and (\n",
     "setup.txt:4:28: in 'Languages': Invalid token '' found"},
    {"a Check without [Code]", "[Dirs]\nDirName: {app}; Check: IsAdmin\n",
     "setup.txt:4:24: 'Check' calls 'IsAdmin', but the description has no [Code]"},
    {"a Check of a missing function",
     "[Dirs]\nDirName: {app}; Check: NeedsIt\n[Code]\nfunction Other: Boolean;\nbegin\n  Result := True;\nend;\n",
     "setup.txt:4:24: 'Check' calls 'NeedsIt': [Code] has no routine 'NeedsIt'"},
    {"a Check of a procedure",
     "[Dirs]\nDirName: {app}; Check: Prepare\n[Code]\nprocedure Prepare;\nbegin\nend;\n",
     "setup.txt:4:24: 'Check' calls 'Prepare': 'Prepare' is a procedure; write a function that returns Boolean"},
    {"a Check with the wrong parameters",
     "[Dirs]\nDirName: {app}; Check: Wanted('x', 2)\n[Code]\nfunction Wanted(S: String): Boolean;\nbegin\n"
     "  Result := S = '';\nend;\n",
     "setup.txt:4:24: 'Check' calls 'Wanted': 'Wanted' takes 1 parameter, the call gives 2"},
    {"an AfterInstall of a function",
     "[Dirs]\nDirName: {app}; AfterInstall: Done\n[Code]\nfunction Done: Boolean;\nbegin\n  Result := True;\nend;\n",
     "setup.txt:4:31: 'AfterInstall' calls 'Done': 'Done' is a function; write a procedure"},
    {"a code constant of a procedure",
     "[Dirs]\nDirName: {code:Where|x}\n[Code]\nprocedure Where(S: String);\nbegin\nend;\n",
     "setup.txt:4:10: in 'DirName': 'Where' is a procedure; write a function that returns String"},
    {"an event declared otherwise than the engine calls it",
     "[Code]\nvar Steps: Integer;\n\nfunction CurStepChanged(CurStep: Integer): Boolean;\nbegin\n  Steps := CurStep;\n"
     "  Result := True;\nend;\n",
     "setup.txt:6:1: the engine calls 'CurStepChanged' as an event; declare it 'procedure CurStepChanged(CurStep: "
     "Integer);'"},
    {"an event's var parameter taken by value",
     "[Code]\nprocedure CancelButtonClick(CurPageID: Integer; Cancel, Confirm: Boolean);\nbegin\nend;\n",
     "setup.txt:4:1: the engine calls 'CancelButtonClick' as an event; declare it 'procedure "
     "CancelButtonClick(CurPageID: Integer; var Cancel, Confirm: Boolean);'"},
    {"an error in the code", "[Code]\nprocedure Main;\nbegin\n  Missing;\nend;\n",
     "setup.txt:6:3: Unknown identifier 'Missing'"},
    {"a component's unknown setup type", "[Types]\nName: full\n[Components]\nName: main; Types: full compact\n",
     "setup.txt:6:25: unknown setup type 'compact' in 'Types'; [Types] defines full"},
    {"an unknown permission set", "[Dirs]\nDirName: {app}; PermissionsEntry: open\n",
     "setup.txt:4:35: unknown permission set 'open' in 'PermissionsEntry'; [Permissions] defines none"},
    {"an unknown group of a permission set", "[Permissions]\nName: open; Permissions: usres-modify\n",
     "setup.txt:4:26: unknown group 'usres' in 'Permissions'; did you mean 'users'?"},
    {"a number out of range", "[Components]\nName: main; Level: 4294967296\n",
     "setup.txt:4:20: '4294967296' is no number that 'Level' can take; write a decimal number from -2147483648 to "
     "2147483647, or $ and hexadecimal digits"},
    {"a bad version range", "[Dirs]\nDirName: {app}; MinVersion: 6.1\n",
     "setup.txt:4:29: '6.1' is no version range for 'MinVersion'; write the Windows 95 family's and the NT "
     "family's version, such as '4.0, 6.1' or '0, 5.0sp4' (0: not on that family)"},
    {"a value of no enumeration", "[Run]\nFilename: {app}\\a.exe; Wait: untilidel\n",
     "setup.txt:4:30: unknown value 'untilidel' for 'Wait'; did you mean 'untilidle'?"},
    {"a registry root of no list", "[Registry]\nRootKey: HKEY_LOCAL; Subkey: Software\\Demo\n",
     "setup.txt:4:10: unknown value 'HKEY_LOCAL' for 'RootKey'; write HKCR, HKCU, HKLM, HKU or HKCC"},
    {"DWORD data that is no number",
     "[Registry]\nRootKey: HKCU; Subkey: Software\\Demo; ValueType: DWord; ValueName: n; ValueData: 12a\n",
     "setup.txt:4:82: '12a' is no number that 'ValueData' can take; write a decimal number from 0 to 4294967295, or "
     "$ and hexadecimal digits"},
    {"a key given twice in an entry", "[Dirs]\nDirName: {app}; DirName: {app}\\x\n",
     "setup.txt:4:17: 'DirName' is given twice in this entry; give it once"},
    {"a key given twice in [Setup]", "[Setup]\nAppName: Other\n",
     "setup.txt:4:1: 'AppName' is given twice in [Setup] (first at setup.txt:2:1); give it once"},
    {"an option that another key sets", "Options: Uninstallable PasswordRequired\n",
     "setup.txt:3:24: 'PasswordRequired' follows from 'Password'; leave it out of 'Options' and give 'Password' "
     "instead"},
    {"a character the setup's code page has not", "AppPublisher: \xCE\xA9mega\n",
     "setup.txt:3:15: '\xCE\xA9' in 'AppPublisher' is no character of Windows-1252, the code page of the setup's "
     "texts; write it otherwise"},
    {"slices of a one-file setup", "SliceSize: 1000000\n",
     "setup.txt:3:1: 'SliceSize' applies to 'Layout: Separate'; a one-file setup has no slices"},
    {"an AppId too long", "AppId: " + std::string(128, 'x') + "\n",
     "setup.txt:3:8: 'AppId' has 128 characters; the engine takes at most 127"},
    {"a required key left out", "[Icons]\nIconName: {group}\\Demo\n",
     "setup.txt:4:1: this [Icons] entry has no 'Filename'; write 'Filename: ...'"},
    {"a source that matches nothing", "[Files]\nSourceFilename: missing.txt; DestName: {app}\n",
     "setup.txt:4:17: no file matches 'missing.txt'; give SkipIfSourceMissing in 'Options' if that may be so"},
    {"a custom name for many files", "[Files]\nSourceFilename: *.txt; DestName: {app}\\x.txt; Options: CustomDestName\n",
     "setup.txt:4:17: with CustomDestName, 'DestName' names one file; give one source file without wildcards, or "
     "leave CustomDestName out so that 'DestName' is the folder"},
    {"a hot key without modifiers", "[Icons]\nIconName: {group}\\Demo; Filename: {app}\\a.exe; HotKey: D\n",
     "setup.txt:4:56: 'D' is no hot key; write modifiers and a key joined by '+', such as 'Ctrl+Alt+D' or "
     "'Shift+F5' (modifiers Shift, Ctrl and Alt)"},
    {"an unknown attribute", "[Dirs]\nDirName: {app}; Attribs: hiden\n",
     "setup.txt:4:26: unknown attribute 'hiden' in 'Attribs'; did you mean 'hidden'?"},
    {"binary data that is not hexadecimal",
     "[Registry]\nRootKey: HKCU; Subkey: Software\\Demo; ValueType: Binary; ValueName: b; ValueData: 01 2\n",
     "setup.txt:4:86: binary 'ValueData' is bytes in hexadecimal separated by blanks, such as '01 0a ff'"},
    {"an unknown language of a custom message", "[CustomMessages]\nName: Hi; Value: Hello; LanguageIndex: englsh\n",
     "setup.txt:4:40: unknown language 'englsh' in 'LanguageIndex'; did you mean 'english'?"},
};

TEST(BuildDescription, EachMistakeGivesItsErrorLine) {
  for (const BadDescription& c : kBadDescriptions) {
    SCOPED_TRACE(c.what);
    // A folder for each row, so no file of an earlier row can satisfy a later one.
    ScratchDir dir;
    const Described described = describe(dir, std::string(kHead) + c.body);
    // A single mistake is enough to withhold the whole setup, so a caller cannot go on with half a
    // description.
    EXPECT_FALSE(described.setup.has_value());
    // Guards the two reads of the list below. A failure here ends the test, so the rows after it
    // are not run.
    ASSERT_FALSE(described.errors.empty());
    EXPECT_EQ(described.errors[0], c.error);
    // One mistake must not bring further errors in its train; if it does, the last of them is
    // shown.
    EXPECT_EQ(described.errors.size(), 1u) << described.errors.back();
  }
}

TEST(BuildDescription, TextBeforeTheFirstSectionAndAMissingAppName) {
  ScratchDir dir;
  const Described described = describe(dir, "AppName: Demo\n[Setup]\nAppVersion: 1\n");
  ASSERT_EQ(described.errors.size(), 2u);
  EXPECT_EQ(described.errors[0], "setup.txt:1:1: text before the first section; begin with a section such as [Setup]");
  EXPECT_EQ(described.errors[1], "setup.txt:3:1: [Setup] has no 'AppName'; write 'AppName: My Program'");
}

TEST(BuildDescription, EveryErrorOfADescriptionIsListed) {
  ScratchDir dir;
  const Described described =
      describe(dir, std::string(kHead) + "[Dirs]\nDirName: {ap}\n; a comment\nDirName: {app}; Flags: x\n");
  ASSERT_EQ(described.errors.size(), 2u);
  EXPECT_EQ(described.errors[0], "setup.txt:4:10: unknown constant '{ap}' in 'DirName'; did you mean '{app}'?");
  // "Flags" is not close enough to a key to be suggested one, so the message lists the section's
  // keys. Only the start of that list is compared, which lets [Dirs] gain keys without a change
  // here.
  EXPECT_EQ(described.errors[1].rfind("setup.txt:6:17: unknown key 'Flags' in [Dirs]; its keys are DirName, ", 0), 0u)
      << described.errors[1];
}

TEST(BuildDescription, IncludesAreRelativeToTheirFileAndACycleIsRefused) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.file("parts"));
  // "more.txt" is looked for in parts, beside the file that includes it, and not beside setup.txt.
  // more.txt has no heading, so its DirName counts only because the [Dirs] opened here is still in
  // force.
  WriteWholeFile(dir.file("parts/dirs.txt"), "[Dirs]\nDirName: {app}\\one\n#include \"more.txt\"\n");
  WriteWholeFile(dir.file("parts/more.txt"), "DirName: {app}\\two\n");
  // The last DirName follows the include with no heading of its own: a section opened in an
  // included file also stays open after the return to the including one.
  Described described = describe(dir, std::string(kHead) + "#include \"parts/dirs.txt\"\nDirName: {app}\\three\n");
  // The message after << is evaluated only when the assertion fails. That matters because errors
  // has no first element when the setup was read.
  ASSERT_TRUE(described.setup) << described.errors[0];
  std::vector<std::string> dirs;
  for (const TSetupDirEntry& d : described.setup->data.Dirs) dirs.push_back(d.DirName);
  // The entries come in the order in which the text is met, with the included files read in place.
  EXPECT_EQ(dirs, (std::vector<std::string>{"{app}\\one", "{app}\\two", "{app}\\three"}));

  // Now dirs.txt includes more.txt, which includes dirs.txt again. The misspelt constant before it
  // shows that errors inside included files are still collected when a cycle is found.
  WriteWholeFile(dir.file("parts/more.txt"), "DirName: {ap}\n#include \"dirs.txt\"\n");
  described = describe(dir, std::string(kHead) + "#include \"parts/dirs.txt\"\n");
  ASSERT_EQ(described.errors.size(), 2u);
  // The slash stays a forward one on Windows too, because the name is shown as written in the
  // #include and not in the platform's form.
  const std::string parts = "parts/";  // as the include names it
  EXPECT_EQ(described.errors[0], parts + "more.txt:1:10: unknown constant '{ap}' in 'DirName'; did you mean '{app}'?");
  // Column 10 is the opening quote of the file name, after the nine characters of "#include ". The
  // error is placed at the line that closes the circle and names the file that would be read
  // again.
  EXPECT_EQ(described.errors[1], parts + "more.txt:2:10: '" + parts +
                                     "dirs.txt' includes itself through this line; include each file once, from one place");
}

TEST(BuildDescription, AGoodDescriptionGivesItsRecords) {
  ScratchDir dir;
  // The line end is CR LF on purpose: the text is compared below byte for byte, so a reader that
  // changed line ends would fail.
  WriteWholeFile(dir.file("license.txt"), "Use it well.\r\n");
  // One description touches most sections once, and the checks below follow the values from text
  // to record. Many of them concern what the text does not say: defaults, and entries added by the
  // reader.
  const Described described = describe(dir,
                                        "[Setup]\n"
                                        "AppName: Demo\n"
                                        "AppVersion: 1.5\n"
                                        "LicenseText: license.txt\n"
                                        "Options: Uninstallable CreateAppFolder\n"
                                        "MinVersion: 0, 5.1sp2\n"
                                        "CompressMethod: zlib\n"
                                        "BackColor: $00FF8000\n"
                                        "[Types]\n"
                                        "Name: full; Description: Everything; Kind: Full\n"
                                        "[Components]\n"
                                        "Name: main; Description: Main files; Types: full; Options: Fixed Restart\n"
                                        "[Tasks]\n"
                                        "Name: icons; Description: \"Make icons; many\"; Components: main\n"
                                        "[Permissions]\n"
                                        "Name: open; Permissions: users-modify\n"
                                        "[Dirs]\n"
                                        "DirName: {app}\\data; Attribs: hidden system; PermissionsEntry: open\n"
                                        "[Registry]\n"
                                        "RootKey: HKLM; Subkey: Software\\Demo; ValueType: Binary; ValueName: b; "
                                        "ValueData: 01 ff; Options: UninsDeleteKey Force64Bit\n"
                                        "[Icons]\n"
                                        "IconName: {group}\\Demo; Filename: {app}\\a.exe; HotKey: Ctrl+Alt+d\n"
                                        "IconName: {group}\\Help; Filename: {app}\\a.exe; HotKey: shift+F5\n"
                                        "[INI]\n"
                                        "Filename: {app}\\a.ini; Section: s; Entry: k; Value: v\n"
                                        "[Run]\n"
                                        "Filename: {app}\\a.exe; Wait: NoWait; ShowCmd: Minimized; Options: PostInstall\n"
                                        "[CustomMessages]\n"
                                        "Name: Hi; Value: Hello %1; LanguageIndex: english\n");
  ASSERT_TRUE(described.setup) << described.errors[0];
  const TSetupData& d = described.setup->data;
  // This and the next two values are not in the description. They are made from the name and
  // version: "Demo" and "1.5" joined, the name as AppId, and the name below {pf} as the default
  // folder.
  EXPECT_EQ(d.Header.AppVersionedName, "Demo 1.5");
  EXPECT_EQ(d.Header.AppId, "Demo");
  EXPECT_EQ(d.Header.DefaultDirName, "{pf}\\Demo");
  EXPECT_EQ(d.Header.LicenseText, "Use it well.\r\n");
  // The whole set is compared, so an option that the reader turned on by itself would fail here.
  EXPECT_EQ(d.Header.Options, (TSetupHeaderOptions{TSetupHeaderOption::Uninstallable, TSetupHeaderOption::CreateAppFolder}));
  // "0, 5.1sp2" has two halves. The 0 rules out the Windows 95 family, 5.1 is packed as the NT
  // version, and the service pack goes into a field of its own with its major number in the high
  // byte: sp2 gives 0x0200.
  EXPECT_EQ(d.Header.MinVersion, (TSetupVersionData{0, PackWindowsVersion(5, 1), 0x0200}));
  EXPECT_EQ(d.Header.CompressMethod, 1);
  // The $ starts a hexadecimal number, which is stored as written, with no change to the order of
  // its bytes.
  EXPECT_EQ(d.Header.BackColor, 0x00FF8000u);
  // The description has no [Languages], yet one language is there: english with the built-in
  // messages, which is also what the LanguageIndex of the custom message refers to.
  ASSERT_EQ(d.Languages.size(), 1u);
  EXPECT_EQ(d.Languages[0].Name, "english");
  EXPECT_FALSE(d.Languages[0].Data.empty());
  ASSERT_EQ(d.Types.size(), 1u);
  EXPECT_EQ(d.Types[0].Kind, TSetupTypeKind::Full);
  ASSERT_EQ(d.Components.size(), 1u);
  EXPECT_EQ(d.Components[0].Options, (TSetFlags<TSetupComponentOption, 1>{TSetupComponentOption::Fixed,
                                                                            TSetupComponentOption::Restart}));
  // The value is quoted, so the semicolon in it does not end the pair.
  EXPECT_EQ(d.Tasks[0].Description, "Make icons; many");
  // The expected text below is given with its length, 20, because it contains zero bytes, at the
  // first of which a string made from the pointer alone would end.
  ASSERT_EQ(d.Permissions.size(), 1u);
  // S-1-5-32-545 (users) with the modify rights of files.
  EXPECT_EQ(d.Permissions[0].Permissions,
            std::string("\0\0\0\0\0\x05\x02\0\x20\0\0\0\x21\x02\0\0\xbf\x01\x13\0", 20));
  // Hidden is 0x02 and system 0x04 among the Windows file attributes; the names are combined to
  // 0x06.
  EXPECT_EQ(d.Dirs[0].Attribs, 0x06u);
  // The name of the permission set is replaced by its index in d.Permissions, and "open" is the
  // first. Sets moved in the list need other numbers here.
  EXPECT_EQ(d.Dirs[0].PermissionsEntry, 0);
  // An entry without a MinVersion of its own takes each Windows version; it does not inherit the
  // 5.1sp2 of [Setup].
  EXPECT_EQ(d.Dirs[0].MinVersion, kEveryWindows);
  // The root is stored as the value that Windows gives HKEY_LOCAL_MACHINE.
  EXPECT_EQ(d.RegistryEntries[0].RootKey, 0x80000002u);
  // Binary data is written as hexadecimal and stored as raw bytes: "01 ff" becomes two characters,
  // not five.
  EXPECT_EQ(d.RegistryEntries[0].ValueData, "\x01\xff");
  EXPECT_EQ(d.RegistryEntries[0].Options, (TSetFlags<TSetupRegistryOption, 2>{TSetupRegistryOption::UninsDeleteKey,
                                                                               TSetupRegistryOption::Force64Bit}));
  // The high byte holds the modifiers, Shift 1, Ctrl 2 and Alt 4, and the low byte the virtual key
  // code. Ctrl+Alt+d is 0x0600 + 0x44 = 0x0644; the letter is raised to upper case because key
  // codes of letters are those of the capitals.
  EXPECT_EQ(d.Shortcuts[0].HotKey, 0x0600 + 'D');
  // Shift is 0x0100 and F5 is key code 0x74. The description writes "shift" in lower case, so the
  // names of modifiers are matched without regard to case.
  EXPECT_EQ(d.Shortcuts[1].HotKey, 0x0100 + 0x74);
  // The entry gives no ShowCmd, so this is the default.
  EXPECT_EQ(d.Shortcuts[0].ShowCmd, kShowNormal);
  // No option is written in the [INI] entry; the flag follows from its having a Value.
  EXPECT_TRUE(d.IniEntries[0].Options.Has(TSetupIniOption::HasValue));
  EXPECT_EQ(d.RunEntries[0].Wait, TSetupRunWait::NoWait);
  // 7 is SW_SHOWMINNOACTIVE of the Windows API: minimized, without taking the focus.
  EXPECT_EQ(d.RunEntries[0].ShowCmd, 7);
  EXPECT_EQ(d.CustomMessages[0].LanguageIndex, 0);
  // The uninstaller program's entry comes with Uninstallable.
  ASSERT_EQ(d.Files.size(), 1u);
  // It is the only file entry, as the description has no [Files]. Like an external file it has no
  // location, since the setup carries no separate copy of it.
  EXPECT_EQ(d.Files[0].FileType, TSetupFileType::UninstExe);
  EXPECT_EQ(d.Files[0].DestName, "{uninstallexe}");
  EXPECT_EQ(d.Files[0].LocationEntry, -1);
}

TEST(BuildDescription, LanguagesTakeTheirMessagesAndTextsFromFiles) {
  ScratchDir dir;
  std::string messages = ReadWholeFile(SourceFile("setup/languages/English.msgtxt"));
  // The line feed in front makes sure that the match is the key at the start of a line; "148="
  // alone could also be found at the end of a longer number or inside a text.
  const size_t title = messages.find("\n148=");
  ASSERT_NE(title, std::string::npos);
  // Five characters are skipped, the line feed and "148=", so the words land at the start of the
  // message. The rest of the file stays complete, and that one change is what tells the two
  // languages apart below.
  messages.insert(title + 5, "Installatie - ");
  WriteWholeFile(dir.file("dutch.msgtxt"), messages);
  // A message file with a single line, for the failing case at the end.
  WriteWholeFile(dir.file("bad.msgtxt"), "1=only one\n");
  WriteWholeFile(dir.file("licentie.txt"), "Gebruik het goed.");
  Described described = describe(dir, std::string(kHead) +
                                          "[Languages]\n"
                                          "Name: english\n"
                                          "Name: dutch; LanguageName: Nederlands; Data: dutch.msgtxt; "
                                          "LicenseText: licentie.txt; LanguageID: $0413\n"
                                          "[CustomMessages]\n"
                                          "Name: Hi; Value: Hallo; LanguageIndex: dutch\n"
                                          "[Dirs]\n"
                                          "DirName: {app}\\nl; Languages: dutch\n");
  ASSERT_TRUE(described.setup) << described.errors[0];
  const TSetupData& d = described.setup->data;
  ASSERT_EQ(d.Languages.size(), 2u);
  EXPECT_EQ(d.Languages[0].Name, "english");
  // english has neither Data nor LanguageID here, so its number comes from the built-in language,
  // while the one for dutch comes from the $0413 of its entry.
  EXPECT_EQ(d.Languages[0].LanguageID, 0x0409u);
  // Unlike the byte strings around it, the language name is stored as UTF-16.
  EXPECT_EQ(d.Languages[1].LanguageName, u"Nederlands");
  EXPECT_EQ(d.Languages[1].LanguageID, 0x0413u);
  // The file has no line end and none is added.
  EXPECT_EQ(d.Languages[1].LicenseText, "Gebruik het goed.");
  EXPECT_NE(d.Languages[1].Data, d.Languages[0].Data);
  EXPECT_NE(d.Languages[1].Data.find("Installatie - "), std::string::npos);
  // The custom message names its language, and the record holds the index: dutch is the second
  // entry, so 1.
  EXPECT_EQ(d.CustomMessages[0].LanguageIndex, 1);
  // With two languages the dialog is offered when none fits.
  EXPECT_EQ(d.Header.ShowLanguageDialog, TSetupShowLanguageDialog::Auto);

  // The same folder is used again, so bad.msgtxt is still there while setup.txt is replaced.
  described = describe(dir, std::string(kHead) + "[Languages]\nName: x; Data: bad.msgtxt\n");
  ASSERT_EQ(described.errors.size(), 1u);
  // The error is placed in setup.txt, at the value of Data after the 15 characters of "Name: x;
  // Data: ", and not in the message file. The reason after the colon is left open.
  EXPECT_EQ(described.errors[0].rfind("setup.txt:4:16: the messages in 'bad.msgtxt': ", 0), 0u) << described.errors[0];
}

// A description may be written in UTF-8 or in the code page itself. Each value here is judged by
// its own bytes: the name is converted, while the publisher in the same file, which is no valid
// UTF-8, is kept as it stands. A character that the code page lacks is an error, as the table
// above has it.
TEST(BuildDescription, TextsAreStoredInTheSetupsCodePage) {
  ScratchDir dir;
  // UTF-8 é and the euro sign, and a byte that is no UTF-8 (an ANSI é).
  const Described described = describe(dir, "[Setup]\nAppName: Caf\xC3\xA9 \xE2\x82\xAC\nAppPublisher: Caf\xE9\n");
  ASSERT_TRUE(described.setup) << described.errors[0];
  // In Windows-1252 é is E9 and the euro sign 80, so the two bytes and three bytes of UTF-8 become
  // one byte each.
  EXPECT_EQ(described.setup->data.Header.AppName, "Caf\xE9 \x80");
  EXPECT_EQ(described.setup->data.Header.AppPublisher, "Caf\xE9");
}

// The counterpart of the [Code] rows in the table: the same kinds of call, declared as the engine
// needs them. Nothing is run here; the test shows that the code compiles and that the declarations
// fit their callers.
TEST(BuildDescription, CodeIsCompiledAndItsRoutinesCallable) {
  ScratchDir dir;
  // Folder takes the text after the bar and returns a String, as a code constant must. The Check
  // passes a string, a number and a Boolean, so each kind of argument is matched with its
  // parameter. BeforeInstall calls a procedure. The remaining three are events, which no entry
  // names; their declarations are held against those the engine expects, including the var
  // parameters and the long list of strings.
  const Described described = describe(dir, std::string(kHead) +
                                                "[Dirs]\nDirName: {code:Folder|x}; Check: Wanted('a', 1, True); "
                                                "BeforeInstall: Note('b')\n"
                                                "[Code]\n"
                                                "function Folder(Param: String): String;\nbegin\n  Result := Param;\nend;\n"
                                                "function Wanted(S: String; N: Integer; B: Boolean): Boolean;\nbegin\n"
                                                "  Result := B;\nend;\n"
                                                "procedure Note(S: String);\nbegin\nend;\n"
                                                "function InitializeSetup: Boolean;\nbegin\n  Result := True;\nend;\n"
                                                "procedure CancelButtonClick(CurPageID: Integer; var Cancel, Confirm: "
                                                "Boolean);\nbegin\n  Cancel := CurPageID = 1;\nend;\n"
                                                "function UpdateReadyMemo(Space, NewLine, MemoUserInfoInfo, MemoDirInfo, "
                                                "MemoTypeInfo, MemoComponentsInfo, MemoGroupInfo, MemoTasksInfo: String): "
                                                "String;\nbegin\n  Result := Space;\nend;\n");
  ASSERT_TRUE(described.setup) << described.errors[0];
  // The compiled code travels in the header, so an empty text would mean that [Code] was checked
  // and then lost.
  EXPECT_FALSE(described.setup->data.Header.CompiledCodeText.empty());
}

}  // namespace
