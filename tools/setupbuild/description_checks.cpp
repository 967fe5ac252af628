// The checks run the engine's expansion and expression parser on stand-in
// values: what only the target system knows (folders, the registry, the
// user's choices) is given a placeholder, so that every error the engine
// would raise for the text itself shows at build time, and no lookup of the
// build machine changes the result.
#include "tools/setupbuild/description_checks.h"

#include "setup/foundation/path_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/install/constants.h"
#include "setup/install/name_list.h"
#include "setup/install/shell_folders.h"
#include "setup/install/simple_expression.h"
#include "setup/install/system_lookups.h"

namespace {

// Every shell folder exists, under a name of its own; nothing is created.
class TStandInShell : public SystemShell {
 public:
  uint32_t LastError() override { return 0; }
  // The number keeps the paths distinct: folder 5 becomes C:\ShellFolder5, so a constant built on
  // a shell folder gets a usable path whatever the build machine has.
  std::string FolderPath(int csidl) override { return "C:\\ShellFolder" + std::to_string(csidl); }
  bool CreateShortcut(const std::string&, const TShortcutSpec&) override { return false; }
  bool AddFont(const std::string&) override { return false; }
  bool RemoveFont(const std::string&) override { return false; }
  void BroadcastFontChange() override {}
  void BroadcastEnvironmentChange() override {}
  void NotifyFileCreated(const std::string&) override {}
  void NotifyFolderCreated(const std::string&) override {}
  void NotifyFileDeleted(const std::string&) override {}
  void NotifyFolderRemoved(const std::string&) override {}
  void NotifyFolderChanged(const std::string&) override {}
  void NotifyAssociationsChanged() override {}
};

// The comparison is exact, so a string given in a call fits only a parameter declared with this
// one type.
bool isStringType(VType type) { return type == VType::String; }
// A call's int32_t value fits a parameter of any of these widths; the value itself is not compared
// with the range of the narrower types.
bool isIntegerType(VType type) {
  return type == VType::Integer || type == VType::Cardinal || type == VType::Int64 || type == VType::Byte ||
         type == VType::Word || type == VType::ShortInt || type == VType::SmallInt;
}

// Names "code" constants and Check calls against the exports of [Code];
// the first mismatch is kept for the report.
class TCheckingScript : public ScriptCalls {
 public:
  explicit TCheckingScript(const TCompiledCode& code) : code_(code) {}
  std::string problem;

  // Lookup goes through TCompiledCode::Find, so the case of the name does not matter and only
  // exported routines count.
  bool FunctionExists(const std::string& name) override { return code_.Find(name) != nullptr; }
  void RunProcedure(const std::string& name, std::span<const TScriptValue> params, bool) override {
    check(name, params, false, VType::Void);
  }
  // The routine is never run. Once its declaration fits, true stands for its result, and a
  // mismatch leaves through the exception thrown by check.
  bool RunBooleanFunction(const std::string& name, std::span<const TScriptValue> params, bool, bool) override {
    check(name, params, true, VType::Boolean);
    return true;
  }
  // A "code" constant lands here during expansion. The fixed text returned takes the place of the
  // routine's result, so the rest of the expansion can go on.
  std::string RunStringFunction(const std::string& name, std::span<const TScriptValue> params, bool,
                                const std::string&) override {
    check(name, params, true, VType::String);
    return "code";
  }

  // Empty when a routine of [Code] takes this call.
  std::string mismatch(const std::string& name, std::span<const TScriptValue> params, bool function,
                       VType result) const {
    // The tests run from the coarsest to the finest and the first failure gives the message. The
    // order matters: routine must be found before it is read, and the parameter counts must agree
    // before the loop indexes routine->params. Expression calls this directly, while the expansion
    // reaches it through check.
    const TScriptRoutine* routine = code_.Find(name);
    if (!routine) return "[Code] has no routine '" + name + "'";
    if (function && !routine->isFunction) {
      return "'" + routine->name + "' is a procedure; write a function that returns " +
             (result == VType::String ? "String" : "Boolean");
    }
    if (!function && routine->isFunction) return "'" + routine->name + "' is a function; write a procedure";
    // The result type matters only for a function; for a procedure call the caller's result
    // argument is ignored.
    if (function && routine->result != result) {
      return "'" + routine->name + "' does not return " + (result == VType::String ? "String" : "Boolean");
    }
    if (routine->params.size() != params.size()) {
      return "'" + routine->name + "' takes " + std::to_string(routine->params.size()) + " parameter" +
             (routine->params.size() == 1 ? "" : "s") + ", the call gives " + std::to_string(params.size());
    }
    // Each given value is a string, an int32_t or, failing both, a Boolean. For a call that gives
    // ('a', 5), a routine declared with (String, Integer) passes, while (String, String) fails at
    // i = 1 and is reported as parameter 2.
    for (size_t i = 0; i < params.size(); i++) {
      const VType type = routine->params[i];
      const bool fits = std::holds_alternative<std::string>(params[i])  ? isStringType(type)
                        : std::holds_alternative<int32_t>(params[i]) ? isIntegerType(type)
                                                                      : type == VType::Boolean;
      // A var parameter is refused even when its type fits, because the call supplies a plain
      // value and no variable to write back to. A routine with fewer modes than parameters has the
      // remaining ones treated as not var.
      if (!fits || (i < routine->modes.size() && routine->modes[i] == ParamMode::Var)) {
        return "parameter " + std::to_string(i + 1) + " of '" + routine->name + "' does not take the value given";
      }
    }
    return {};
  }

 private:
  // The mismatch is both stored and thrown: the exception stops the expansion, and the stored text
  // survives whatever wording the exception has when it reaches expandOne. Once a problem is
  // stored, later calls return without checking until expandOne clears it.
  void check(const std::string& name, std::span<const TScriptValue> params, bool function, VType result) {
    if (!problem.empty()) return;
    problem = mismatch(name, params, function, result);
    if (!problem.empty()) throw ESetupError(problem);
  }
  const TCompiledCode& code_;
};

// These values only have to be present and plausible, since the expanded text is thrown away and
// just the errors count. The first defined language is used so that the language constant names a
// real one where there is one.
TConstantValues standInValues(const TCheckedNames& names) {
  TConstantValues v;
  v.IsNT = true;
  v.IsWin64 = true;
  v.IsAdmin = true;
  v.Folders.WinDir = "C:\\Windows";
  v.Folders.SystemDir = "C:\\Windows\\System32";
  v.Folders.SysWow64Dir = "C:\\Windows\\SysWOW64";
  v.Folders.SystemDrive = "C:";
  v.Folders.ProgramFiles32Dir = "C:\\Program Files (x86)";
  v.Folders.CommonFiles32Dir = "C:\\Program Files (x86)\\Common Files";
  v.Folders.ProgramFiles64Dir = "C:\\Program Files";
  v.Folders.CommonFiles64Dir = "C:\\Program Files\\Common Files";
  v.Folders.CmdFilename = "C:\\Windows\\System32\\cmd.exe";
  v.AppDir = "C:\\App";
  v.GroupName = "Group";
  v.SourceDir = "C:\\Source";
  v.SetupProgramPath = "C:\\Source\\setup.exe";
  v.TempDir = "C:\\Temp";
  v.UninstallExe = "C:\\App\\unins000.exe";
  v.LanguageName = names.languages.empty() ? "english" : names.languages.front();
  // A message of any one language counts for all of them here.
  v.CustomMessages = names.customMessages;
  for (TSetupCustomMessageEntry& message : v.CustomMessages) message.LanguageIndex = -1;
  return v;
}

// This list only feeds the "did you mean" suggestion. Whether a constant is known is decided by
// the engine's expansion, so a name absent here is still accepted if the engine expands it; it is
// just never suggested.
const char* const kSimpleConstants[] = {
    "app", "win", "sys", "syswow64", "src", "srcexe", "tmp", "sd", "pf", "cf", "pf32", "cf32", "pf64", "cf64",
    "dao", "cmd", "computername", "username", "groupname", "group", "sysuserinfoname", "sysuserinfoorg",
    "userinfoname", "userinfoorg", "uninstallexe", "language", "hwnd", "wizardhwnd", "userdesktop",
    "userstartmenu", "userprograms", "userstartup", "sendto", "fonts", "userappdata", "userdocs",
    "usertemplates", "userfavorites", "localappdata", "commondesktop", "commonstartmenu", "commonprograms",
    "commonstartup", "commonappdata", "commondocs", "commontemplates", "commonfavorites",
};

// Drops the engine's prefix and one final full stop, so that the text can follow "in 'Key': ".
// Constants also depends on this, as it recognises an unknown constant by how the remaining text
// begins.
std::string withoutInternalPrefix(std::string text) {
  static const std::string kPrefix = "Internal error: ";
  if (text.compare(0, kPrefix.size(), kPrefix) == 0) text.erase(0, kPrefix.size());
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// The offset of name as a whole word of text (without regard to case), or 0.
size_t wordOffset(const std::string& text, const std::string& name) {
  // Both strings are lowered once, so offsets in lower are offsets in text too. The backslash
  // counts as part of a word because names can be paths: looking for "help" in "main\help or help"
  // rejects offset 5, which follows a backslash, and returns 13.
  const std::string lower = AsciiLowerCase(text), word = AsciiLowerCase(name);
  auto isWordChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '\\' || (c >= 'A' && c <= 'Z');
  };
  for (size_t at = lower.find(word); at != std::string::npos; at = lower.find(word, at + 1)) {
    const bool before = at == 0 || !isWordChar(lower[at - 1]);
    const bool after = at + word.size() >= lower.size() || !isWordChar(lower[at + word.size()]);
    if (before && after) return at;
  }
  // Callers add the result to the position of the value, so a name that is not found is reported
  // at the start of the value.
  return 0;
}

}  // namespace

// Members are initialised in the order they are declared, and that order is needed: system is
// built from shell, lookups from system, and constants from names, lookups and the address of
// script. Moving one of them up would hand an unbuilt object to another.
struct TDescriptionChecker::Impl {
  Impl(TCheckedNames n, const TCompiledCode& c)
      : names(std::move(n)),
        code(c),
        script(c),
        system{RealSystemFiles(), RealSystemRegistry(), RealSystemIni(), shell, RealSystemProcesses(),
               RealSystemClock(), RealSystemApi().memory},
        lookups(system),
        constants(standInValues(names), lookups, code.present ? &script : nullptr) {}

  TCheckedNames names;
  // Held by reference, as in script, so the caller's TCompiledCode must outlive the checker.
  const TCompiledCode& code;
  TCheckingScript script;
  TStandInShell shell;
  SystemApi system;
  SystemLookups lookups;
  TConstants constants;

  // The expansion of one constant; an error names what is wrong.
  std::string expandOne(const std::string& text, const std::vector<std::string>& extraNames, std::string& error) {
    // Clears what an earlier constant left behind; otherwise check would skip its test and the old
    // message would be reported for this constant.
    script.problem.clear();
    std::vector<TCustomConstant> extra;
    // The extra names are known for this one expansion only, so they remain errors in keys whose
    // caller does not pass them.
    for (const std::string& name : extraNames) extra.push_back({name, ""});
    try {
      return constants.ExpandConstEx(text, extra);
    } catch (const std::exception& e) {
      // The script's own message is preferred because it says exactly which part of the call does
      // not fit. The error parameter is left untouched on success, so the caller must pass it in
      // empty.
      error = script.problem.empty() ? withoutInternalPrefix(e.what()) : script.problem;
      return {};
    }
  }
};

TDescriptionChecker::TDescriptionChecker(TCheckedNames names, const TCompiledCode& code)
    : impl_(std::make_unique<Impl>(std::move(names), code)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it and
// the header only declares it.
TDescriptionChecker::~TDescriptionChecker() = default;

// Cuts the value into its constants and expands each one alone, so that one bad constant does not
// hide the next and each error points at its own opening brace. In "a{{b{app}" the pair at 1 and 2
// is skipped, the constant starts at 4 and end is 9.
void TDescriptionChecker::Constants(const TPair& pair, TDiagnostics& diagnostics,
                                    const std::vector<std::string>& extraNames) {
  const std::string& text = pair.value;
  const TLeadBytes noLeadBytes{};
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '{') continue;
    if (i + 1 < text.size() && text[i + 1] == '{') {
      // Together with the loop's own step this passes both braces, so the second is not taken for
      // the start of a constant.
      i++;
      continue;
    }
    const size_t end = SkipPastConst(text, i, noLeadBytes);
    if (end == std::string::npos) {
      diagnostics.Error(Advanced(pair.valuePos, i),
                        "the constant in '" + pair.key + "' has no closing '}'; write '{{' for a brace of its own");
      // Without a closing brace there is no telling where the next constant would start, so the
      // rest of the value is left alone.
      return;
    }
    const std::string constant = text.substr(i, end - i);
    std::string error;
    // The expanded text is ignored; only error tells the outcome.
    impl_->expandOne(constant, extraNames, error);
    if (!error.empty()) {
      std::string message;
      if (error.rfind("Unknown constant", 0) == 0) {
        // The braces come off before the comparison: "{ap}" is looked up as "ap", which is one
        // slip from "app", and the message puts the braces back around the suggestion.
        const std::string body = constant.substr(1, constant.size() - 2);
        std::vector<std::string> known(std::begin(kSimpleConstants), std::end(kSimpleConstants));
        known.insert(known.end(), extraNames.begin(), extraNames.end());
        const std::string nearest = NearestName(body, known);
        message = "unknown constant '" + constant + "' in '" + pair.key + "'" +
                  (nearest.empty() ? "; write '{{' for a brace of its own" : "; did you mean '{" + nearest + "}'?");
      } else {
        message = "in '" + pair.key + "': " + error;
      }
      diagnostics.Error(Advanced(pair.valuePos, i), message);
    }
    // The loop adds one, so the scan resumes at the first character after the constant.
    i = end - 1;
  }
}

// Key names are compared without regard to case. "Types" counts only in the Components section,
// matching the separate branch for it in Expression.
bool IsExpressionKey(TSectionKind kind, const std::string& key) {
  for (const char* name : {"Components", "Tasks", "Languages", "Check", "BeforeInstall", "AfterInstall"}) {
    if (SameTextAscii(key, name)) return true;
  }
  return kind == TSectionKind::Components && SameTextAscii(key, "Types");  // a name list
}

void TDescriptionChecker::Expression(TSectionKind kind, const TPair& pair, TDiagnostics& diagnostics) {
  if (pair.value.empty()) return;
  const TCheckedNames& names = impl_->names;
  if (kind == TSectionKind::Components && SameTextAscii(pair.key, "Types")) {
    // Types is a plain list without operators, so it is split rather than evaluated, and each
    // unknown item gets an error at its own place in the value.
    for (const std::string& item : ParseNameList(pair.value)) {
      if (NameListContains(names.types, item)) continue;
      diagnostics.Error(Advanced(pair.valuePos, wordOffset(pair.value, item)),
                        "unknown setup type '" + item + "' in 'Types'" + DidYouMeanOrDefined(item, names.types, "[Types]"));
    }
    return;
  }
  // Gives the key one fixed spelling, so the exact comparisons below work however the description
  // wrote it. BeforeInstall and AfterInstall share "call", since both name a procedure to run.
  const std::string key = SameTextAscii(pair.key, "Components") ? "Components"
                          : SameTextAscii(pair.key, "Tasks")    ? "Tasks"
                          : SameTextAscii(pair.key, "Languages") ? "Languages"
                          : SameTextAscii(pair.key, "Check")     ? "Check"
                                                                 : "call";
  TSimpleExpressionOptions options;
  options.Lazy = false;  // every identifier is looked at
  // Stays null for Check and the install calls, which tells onIdentifier that an identifier is a
  // routine of [Code] and not a name from a list.
  const std::vector<std::string>* known = nullptr;
  const char* what = "";
  if (key == "Components") {
    options.SilentOrAllowed = true;
    known = &names.components;
    what = "component";
  } else if (key == "Tasks") {
    options.SilentOrAllowed = true;
    known = &names.tasks;
    what = "task";
  } else if (key == "Languages") {
    options.SilentOrAllowed = true;
    known = &names.languages;
    what = "language";
  } else {
    options.ParametersAllowed = true;
    // Set for BeforeInstall and AfterInstall but not for Check, whose value is evaluated as a full
    // expression.
    options.SingleIdentifierMode = key == "call";
  }
  // Set once an identifier has been reported, so that an exception from the evaluation afterwards
  // does not add a second, vaguer error for the same key.
  bool reported = false;
  // Returns true even after reporting an error, so the evaluation goes on and the remaining
  // identifiers are checked in the same run. The value of the whole expression is not used.
  auto onIdentifier = [&](const std::string& name, std::span<const TScriptValue> params) {
    const TSourcePos at = Advanced(pair.valuePos, wordOffset(pair.value, name));
    if (known) {
      if (!NameListContains(*known, name)) {
        const std::string section = key == "Languages" ? "[Languages]" : "[" + key + "]";
        diagnostics.Error(at, "unknown " + std::string(what) + " '" + name + "' in '" + pair.key + "'" +
                                  DidYouMeanOrDefined(name, *known, section));
        reported = true;
      }
      return true;
    }
    if (!impl_->code.present) {
      diagnostics.Error(at, "'" + pair.key + "' calls '" + name + "', but the description has no [Code]");
      reported = true;
      return true;
    }
    // Check needs a function returning Boolean; the other two keys need a procedure, for which the
    // Boolean passed here has no effect.
    const std::string problem = impl_->script.mismatch(name, params, key == "Check", VType::Boolean);
    if (!problem.empty()) {
      diagnostics.Error(at, "'" + pair.key + "' calls '" + name + "': " + problem);
      reported = true;
    }
    return true;
  };
  // Constants inside call parameters go through the same check as those in ordinary values. The
  // text is handed back unexpanded, which is enough because mismatch looks at the type of a
  // parameter and not at its content.
  auto onConstant = [&](const std::string& text) {
    TPair inner = pair;
    inner.value = text;
    Constants(inner, diagnostics);
    return text;
  };
  try {
    EvaluateSimpleExpression(pair.value, options, onIdentifier, onConstant);
  } catch (const std::exception& e) {
    // Mostly syntax errors arrive here, and they are placed at the start of the value.
    if (!reported) diagnostics.Error(pair.valuePos, "in '" + pair.key + "': " + e.what());
  }
}
