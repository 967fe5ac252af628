// The DLL name rules of external routines in the installer and the
// uninstaller: prefixes, constants, and "files:" extraction on first use.
#include "setup/script/dll_import.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/script/script_constants.h"

namespace {

// "{tmp}" and "{app}" expand; "{bad}" raises, as a wrong constant does.
class FakeConstants : public TScriptConstants {
 public:
  // {bad} is looked for after both replacements, so it raises wherever it stands in the text, and
  // text without any constant comes back unchanged.
  std::string ExpandConstant(const std::string& text) override {
    std::string out = text;
    Replace(out, "{app}", "C:\\App");
    Replace(out, "{tmp}", "C:\\Tmp");
    if (out.find("{bad}") != std::string::npos) throw ESetupError("Unknown constant \"bad\"");
    return out;
  }
  std::string EvaluateForDebugger(const std::string& text) override { return text; }

 private:
  static void Replace(std::string& s, const std::string& what, const std::string& with) {
    // The search restarts at the front after a replacement, so this ends only because no
    // replacement contains its own constant: "C:\App" holds no "{app}".
    for (size_t at; (at = s.find(what)) != std::string::npos;) s.replace(at, what.size(), with);
  }
};

class FakeTemporaryFiles : public TTemporaryFiles {
 public:
  std::string TemporaryFolder() override { return "C:\\Tmp\\is-1\\"; }
  bool FileExists(const std::string& path) override { return present.count(path) != 0; }
  void ExtractTemporaryFile(const std::string& name) override {
    extracted.push_back(name);
    // Recording the full path makes FileExists true for the next import of the same name. The
    // folder already ends in a backslash, so plain joining gives C:\Tmp\is-1\helper.dll.
    present.insert(TemporaryFolder() + name);
  }
  std::set<std::string> present;
  std::vector<std::string> extracted;
};

struct Case {
  const char* name;
  const char* installer;    // the rewritten name, "" = unavailable (and lazily)
  const char* uninstaller;
};

// Prefixes are peeled off one after another: "setup:setup:a.dll" becomes a.dll.
// "uninstall:files:x.dll" is unavailable on both sides, since the installer stops at the first
// prefix and the uninstaller at the second. In "files:{app}.dll" the constant is expanded first
// and the result is then appended to the temporary folder.
const Case kCases[] = {
    {"kernel32.dll", "kernel32.dll", "kernel32.dll"},
    {"{app}\\my.dll", "C:\\App\\my.dll", "C:\\App\\my.dll"},
    {"setup:{app}\\my.dll", "C:\\App\\my.dll", ""},
    {"uninstall:{app}\\my.dll", "", "C:\\App\\my.dll"},
    {"setup:setup:a.dll", "a.dll", ""},
    {"uninstall:files:x.dll", "", ""},
    {"setup:files:x.dll", "C:\\Tmp\\is-1\\x.dll", ""},
    {"files:x.dll", "C:\\Tmp\\is-1\\x.dll", ""},
    {"files:{app}.dll", "C:\\Tmp\\is-1\\C:\\App.dll", ""},
    // The prefixes are exact: anything else is a file name.
    {"Setup:a.dll", "Setup:a.dll", "Setup:a.dll"},
};

TEST(DllImport, RewritesEachNameForEachPersonality) {
  for (const Case& c : kCases) {
    for (bool uninstaller : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (uninstaller ? " uninstaller" : " installer"));
      FakeConstants constants;
      FakeTemporaryFiles files;
      // The uninstaller has no temporary files object, so a "files:" name must come out empty
      // there without the null pointer being used.
      TDllImportContext context{uninstaller, &constants, uninstaller ? nullptr : &files};
      std::string name = c.name;
      bool lazily = false;
      RewriteDllImport(context, name, lazily);
      std::string expected = uninstaller ? c.uninstaller : c.installer;
      EXPECT_EQ(name, expected);
      EXPECT_EQ(lazily, expected.empty());
    }
  }
}

TEST(DllImport, KeepsTheLazyFlagItWasGiven) {
  FakeConstants constants;
  // A null files pointer is enough here because a.dll has no "files:" prefix.
  TDllImportContext context{false, &constants, nullptr};
  std::string name = "a.dll";
  // The rewrite may raise this flag but must not clear it, even when the name is available.
  bool lazily = true;
  RewriteDllImport(context, name, lazily);
  EXPECT_TRUE(lazily);
}

TEST(DllImport, FilesAreExtractedOnlyWhenNotThereYet) {
  FakeConstants constants;
  FakeTemporaryFiles files;
  TDllImportContext context{false, &constants, &files};
  for (int i = 0; i < 2; ++i) {
    // The name is set afresh because the rewrite overwrites it, while both passes share the files
    // object: the first extracts, the second finds the file present.
    std::string name = "files:helper.dll";
    bool lazily = false;
    RewriteDllImport(context, name, lazily);
    EXPECT_EQ(name, "C:\\Tmp\\is-1\\helper.dll");
    EXPECT_FALSE(lazily);
  }
  EXPECT_EQ(files.extracted, std::vector<std::string>{"helper.dll"});
}

TEST(DllImport, ABadConstantFailsTheImport) {
  FakeConstants constants;
  FakeTemporaryFiles files;
  TDllImportContext context{false, &constants, &files};
  for (const char* text : {"{bad}.dll", "files:{bad}.dll"}) {
    SCOPED_TRACE(text);
    std::string name = text;
    bool lazily = false;
    EXPECT_THROW(RewriteDllImport(context, name, lazily), ESetupError);
  }
  // Expansion has to fail before extraction starts, or the "files:" text would leave an entry
  // here.
  EXPECT_TRUE(files.extracted.empty());
}

}  // namespace
