// Constant expansion: the scan of a text, the simple constants, the shell
// folders and the prefixed forms with their own parts and escapes.
#include "setup/install/constants.h"

#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/system_text.h"

namespace {
// Replaces "{...}" constants in a text by their values. expand copies plain text and hands each
// constant's body to expandIndividual, which tries the fixed names, then the prefixed forms, the
// shell folders and finally the caller's own constants. The prefixed forms follow one order: split
// at separators outside nested constants, decode percent escapes, then expand the parts, which
// leads back into expand with a growing depth. SkipPastConst and ConstPos supply the brace
// matching for it all. Malformed or unknown constants mostly raise an internal error.
constexpr size_t npos = std::string_view::npos;
// Stored texts can nest constants without bound; a crafted one must not be
// able to exhaust the stack.
constexpr int kMaxNestingDepth = 64;

[[noreturn]] void internalError(std::string_view text) { RaiseMessage(Msg::ErrorInternal, {text}); }

[[noreturn]] void internalError(std::string_view before, std::string_view name, std::string_view after) {
  std::string text(before);
  text.append(name).append(after);
  internalError(text);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Splits at the first ch outside constants: the part before, and after it
// (empty and absent when there is no ch).
struct Split {
  // Both parts are views into the text that was split and are valid only while it lives.
  std::string_view before;
  std::string_view after;
  bool found = false;
};
// Separators inside nested constants do not count: "{a|b}|c" split at "|" gives "{a|b}" and "c".
Split splitAt(char ch, std::string_view text, const TLeadBytes& leadBytes) {
  const size_t at = ConstPos(ch, text, leadBytes);
  if (at == npos) return {text, {}, false};
  return {text.substr(0, at), text.substr(at + 1), true};
}

struct RootName {
  const char* name;
  uint32_t key;
};
// The names carry no "32" or "64" suffix; expandRegistry strips that before comparing.
constexpr RootName kRootNames[] = {
    {"HKCR", kHKeyClassesRoot}, {"HKCU", kHKeyCurrentUser},   {"HKLM", kHKeyLocalMachine},
    {"HKU", kHKeyUsers},        {"HKCC", kHKeyCurrentConfig},
};
}  // namespace

// start must be the index of a "{". The result is the index just past the matching "}", so
// "{app}\x" from 0 gives 5; an escaped "{{" gives start + 2. npos means that the text ended first.
size_t SkipPastConst(std::string_view text, size_t start, const TLeadBytes& leadBytes) {
  size_t i = start + 1;
  if (i >= text.size()) return npos;
  if (text[i] == '{') return i + 1;
  int depth = 1;
  size_t lastOpen = npos;
  while (i < text.size()) {
    const char c = text[i];
    if (IsLeadByte(leadBytes, static_cast<uint8_t>(c))) {
      // The byte after a lead byte belongs to the same character and may have the value of a
      // brace, so both are stepped over together.
      i += 2;
      continue;
    }
    if (c == '{') {
      // "{{" inside a constant is an escaped brace: the second one undoes
      // the first.
      if (lastOpen != npos && lastOpen + 1 == i) {
        // In "{a{{b}" the brace at 2 raises the depth to 2, the one at 3 takes it back to 1, and
        // the "}" at 5 closes the constant. lastOpen stays at 2, so a third brace in a row would
        // open a real nested constant.
        --depth;
      } else {
        ++depth;
        lastOpen = i;
      }
    } else if (c == '}') {
      if (--depth == 0) return i + 1;
    }
    ++i;
  }
  return npos;
}

// Index of the first ch that lies outside constants and is not the second byte of a double-byte
// character. An unclosed constant before it also gives npos, as if ch were absent.
size_t ConstPos(char ch, std::string_view text, const TLeadBytes& leadBytes) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsLeadByte(leadBytes, static_cast<uint8_t>(c))) {
      i += 2;
    } else if (c == ch) {
      return i;
    } else if (c == '{') {
      i = SkipPastConst(text, i, leadBytes);
      if (i == npos) return npos;
    } else {
      ++i;
    }
  }
  return npos;
}

TConstants::TConstants(TConstantValues values, SystemLookups& lookups, ScriptCalls* script)
    : values_(std::move(values)), lookups_(lookups), script_(script), shellFolders_(lookups) {}

std::string TConstants::ExpandConst(std::string_view text) { return expand(text, {}, 0); }

std::string TConstants::ExpandConstEx(std::string_view text, std::span<const TCustomConstant> extra) {
  return expand(text, extra, 0);
}

std::string TConstants::GetShellFolder(bool common, TShellFolderID id) {
  return shellFolders_.Get(common, id, values_.IsNT && values_.IsAdmin, values_.LeadBytes);
}

std::string TConstants::expand(std::string_view text, std::span<const TCustomConstant> extra, int depth) {
  // The outer text has depth 0 and each nested constant adds 1, so depth 64 still expands and 65
  // raises.
  if (depth > kMaxNestingDepth) internalError("Constants are nested too deeply");
  const TLeadBytes& leadBytes = values_.LeadBytes;
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (IsLeadByte(leadBytes, static_cast<uint8_t>(c))) {
      // substr copies a single byte when a lead byte ends the text, and the loop then stops.
      out.append(text.substr(i, 2));
      i += 2;
    } else if (c != '{') {
      out += c;
      ++i;
    } else if (i + 1 < text.size() && text[i + 1] == '{') {
      out += '{';
      i += 2;
    } else {
      const size_t end = SkipPastConst(text, i, leadBytes);
      if (end == npos) internalError("Unclosed constant");
      // end lies past the "}", so the body is what remains without both braces: for "{app}" at 0,
      // end is 5 and the length is 3.
      const std::string value = expandIndividual(text.substr(i + 1, end - i - 2), extra, depth + 1);
      // The value is appended without being scanned again, so a brace inside a folder name or
      // variable stays literal.
      out += value;
      i = end;
      // "{app}\file" with a folder that ends in a separator keeps one.
      if (i < text.size() && text[i] == '\\' && PathEndsWithSeparator(value, leadBytes)) ++i;
    }
  }
  return out;
}

// Runs after the split and before expansion, so an escaped separator such as "%7C" becomes part of
// a value instead of dividing it. part is replaced only on success; on false it keeps its old
// text.
bool TConstants::percentDecode(std::string& part) const {
  const TLeadBytes& leadBytes = values_.LeadBytes;
  std::string out;
  out.reserve(part.size());
  size_t i = 0;
  while (i < part.size()) {
    const char c = part[i];
    if (IsLeadByte(leadBytes, static_cast<uint8_t>(c))) {
      out.append(part, i, 2);
      i += 2;
    } else if (c == '%') {
      // Two digits must follow the "%": "50%" fails here, while "a%2C" passes.
      if (i + 2 >= part.size()) return false;
      const int high = hexDigit(part[i + 1]);
      const int low = hexDigit(part[i + 2]);
      if (high < 0 || low < 0) return false;
      // "%2C" gives 2 * 16 + 12 = 44, a comma.
      out += char(high * 16 + low);
      i += 3;
    } else if (c == '{') {
      // Nested constants keep their escapes for their own expansion.
      const size_t end = SkipPastConst(part, i, leadBytes);
      if (end == npos) return false;
      // Copied with its braces, since decoding here and again in the nested expansion would treat
      // the same escapes twice.
      out.append(part, i, end - i);
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  part = std::move(out);
  return true;
}

// found starts as true and turns false only when no name matched, so a known constant with an
// empty value still counts as found. Names compare with regard to case.
std::string TConstants::simpleConstant(std::string_view body, int depth, bool& found) {
  const TConstantValues& v = values_;
  const TFolderValues& f = v.Folders;
  found = true;
  if (body == "\\") return "\\";
  if (body == "app") {
    if (v.AppDir.empty()) {
      internalError(v.IsUninstaller
                        ? "An attempt was made to expand the \"app\" constant but Setup didn't create the \"app\" dir"
                        : "An attempt was made to expand the \"app\" constant before it was initialized");
    }
    return v.AppDir;
  }
  if (body == "win") return f.WinDir;
  if (body == "sys") return f.SystemDir;
  if (body == "syswow64") {
    if (!f.SysWow64Dir.empty()) return f.SysWow64Dir;
    // On 64-bit Windows a missing folder is an error, because falling back to the system folder
    // would name the 64-bit one. Elsewhere the system folder is the 32-bit one and serves as the
    // answer.
    if (v.IsWin64) internalError("Cannot expand \"syswow64\" constant because there is no SysWOW64 directory");
    return f.SystemDir;
  }
  if (body == "src") return v.SourceDir;
  if (body == "srcexe") return v.SetupProgramPath;
  if (body == "tmp") return v.TempDir;
  if (body == "sd") return f.SystemDrive;
  if (body == "pf") return v.Is64BitInstallMode ? f.ProgramFiles64Dir : f.ProgramFiles32Dir;
  if (body == "cf") return v.Is64BitInstallMode ? f.CommonFiles64Dir : f.CommonFiles32Dir;
  if (body == "pf32") return f.ProgramFiles32Dir;
  if (body == "cf32") return f.CommonFiles32Dir;
  if (body == "pf64" || body == "cf64") {
    if (!v.IsWin64) internalError("Cannot expand \"", body, "\" constant on this version of Windows");
    return body == "pf64" ? f.ProgramFiles64Dir : f.CommonFiles64Dir;
  }
  // The depth is passed on so that this inner expansion counts towards the nesting limit. "{cf}"
  // follows the install mode, and so does this folder.
  if (body == "dao") return expand("{cf}\\Microsoft Shared\\DAO", {}, depth);
  if (body == "cmd") return f.CmdFilename;
  if (body == "computername") return lookups_.ComputerName();
  if (body == "username") return lookups_.UserName();
  if (body == "groupname" || body == "group") {
    if (v.IsUninstaller) {
      // Uninstall relies on the values handed in with the constants and does not work the group
      // folder out again.
      const std::string& stored = body == "group" ? v.UninstallGroupDir : v.GroupName;
      if (stored.empty()) {
        internalError("Cannot expand \"", body, "\" constant because it was not available at install time");
      }
      return stored;
    }
    if (v.GroupName.empty())
      internalError("An attempt was made to expand the \"", body, "\" constant before it was initialized");
    if (body == "groupname") return v.GroupName;
    // The common Programs folder is asked for unless the group is to be personal always.
    const std::string programs = GetShellFolder(!v.PersonalGroupAlways, TShellFolderID::Programs);
    if (programs.empty()) internalError("Failed to expand \"group\" constant");
    return AddBackslash(programs, v.LeadBytes) + v.GroupName;
  }
  if (body == "sysuserinfoname") return f.RegisteredOwner;
  if (body == "sysuserinfoorg") return f.RegisteredOrganization;
  if (body == "userinfoname") return v.UserInfoName;
  if (body == "userinfoorg") return v.UserInfoOrg;
  if (body == "uninstallexe") return v.UninstallExe;
  if (body == "language") return v.LanguageName;
  if (body == "hwnd") return std::to_string(v.MainWindowHandle);
  if (body == "wizardhwnd") return std::to_string(v.WizardWindowHandle);
  found = false;
  return {};
}

std::string TConstants::expandIndividual(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  if (values_.IsUninstaller) {
    // Checked ahead of simpleConstant, which would answer these names without looking at the mode.
    for (const char* refused : {"src", "srcexe", "userinfoname", "userinfoorg", "hwnd", "wizardhwnd"}) {
      if (body == refused) internalError("Cannot evaluate \"", body, "\" constant during Uninstall");
    }
    if (startsWith(body, "cm:")) internalError("Cannot evaluate \"cm\" constant during Uninstall");
  }

  bool found = false;
  // Fixed names come first, so a constant passed in by the caller cannot replace one such as
  // "app".
  std::string value = simpleConstant(body, depth, found);
  if (found) return value;

  if (startsWith(body, "%")) return expandEnvironment(body.substr(1), extra, depth);
  if (startsWith(body, "reg:")) return expandRegistry(body.substr(4), extra, depth);
  if (startsWith(body, "ini:")) return expandIni(body.substr(4), extra, depth);
  if (startsWith(body, "param:")) return expandParam(body.substr(6), extra, depth);
  if (startsWith(body, "code:")) return expandCode(body.substr(5), extra, depth);
  if (startsWith(body, "drive:")) return expandDrive(body.substr(6), extra, depth);
  if (startsWith(body, "cm:")) return expandCustomMessage(body.substr(3), extra, depth);

  if (const auto folder = FindShellFolderConstant(body)) {
    std::string path = GetShellFolder(folder->common, folder->id);
    if (path.empty()) internalError("Failed to expand shell folder constant \"", body, "\"");
    return path;
  }
  for (const TCustomConstant& c : extra) {
    // The first match wins, and its value is returned as given, without expansion.
    if (body == c.name) return std::string(c.value);
  }
  internalError("Unknown constant \"", body, "\"");
}

std::string TConstants::expandEnvironment(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  // "{%NAME|default}" arrives here as "NAME|default"; without a "|" the default is empty.
  const Split parts = splitAt('|', body, values_.LeadBytes);
  std::string name(parts.before);
  std::string defaultValue(parts.after);
  // A bad escape here is no error: the value is simply empty.
  if (!percentDecode(name) || !percentDecode(defaultValue)) return {};
  std::string value = lookups_.EnvironmentVariable(expand(name, extra, depth));
  // An empty variable is treated like an unset one. The default is expanded only when needed, so a
  // bad constant in it goes unnoticed while the variable has a value.
  if (value.empty()) value = expand(defaultValue, extra, depth);
  return value;
}

std::string TConstants::expandRegistry(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  const TLeadBytes& leadBytes = values_.LeadBytes;
  // "HKLM32\Software\X,Val|def" is taken apart from the outside in: root "HKLM32", then default
  // "def", then subkey "Software\X" and value name "Val".
  const Split rootAndRest = splitAt('\\', body, leadBytes);
  std::string_view root = rootAndRest.before;
  if (rootAndRest.found && !root.empty()) {
    // Without a suffix the view follows the install mode; "32" or "64" after the root name
    // overrides it.
    TRegView view = values_.Is64BitInstallMode ? TRegView::View64 : TRegView::View32;
    if (root.size() >= 2 && root.substr(root.size() - 2) == "32") {
      view = TRegView::View32;
      root.remove_suffix(2);
    } else if (root.size() >= 2 && root.substr(root.size() - 2) == "64") {
      if (!values_.IsWin64)
        internalError("Cannot access a 64-bit key in a \"reg\" constant on this version of Windows");
      view = TRegView::View64;
      root.remove_suffix(2);
    }
    uint32_t rootKey = 0;
    for (const RootName& r : kRootNames) {
      // An unknown root leaves rootKey at 0, which leads to the parse error at the end.
      if (SameTextAscii(root, r.name)) rootKey = r.key;
    }
    const Split keyAndDefault = splitAt('|', rootAndRest.after, leadBytes);
    const Split subkeyAndValue = splitAt(',', keyAndDefault.before, leadBytes);
    // The comma is required even for an empty value name, as in "HKLM\Software\X,".
    if (rootKey != 0 && subkeyAndValue.found) {
      std::string subkey(subkeyAndValue.before);
      std::string valueName(subkeyAndValue.after);
      std::string defaultValue(keyAndDefault.after);
      if (percentDecode(subkey) && percentDecode(valueName) && percentDecode(defaultValue)) {
        // Expanded before the lookup, unlike the default of an environment constant, so an error
        // in it raises even when the value exists.
        std::string result = expand(defaultValue, extra, depth);
        std::string data;
        if (lookups_.ReadRegistryString(view, rootKey, expand(subkey, extra, depth), expand(valueName, extra, depth),
                                        data)) {
          // A successful read replaces the default even when the data is empty.
          result = std::move(data);
        }
        return result;
      }
    }
  }
  internalError("Failed to parse \"reg\" constant");
}

std::string TConstants::expandIni(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  const TLeadBytes& leadBytes = values_.LeadBytes;
  // The form is "file,section,key|default". The file may not be empty and both commas must be
  // present; the default may be left out.
  const Split fileAndRest = splitAt(',', body, leadBytes);
  if (fileAndRest.found && !fileAndRest.before.empty()) {
    const Split sectionAndRest = splitAt(',', fileAndRest.after, leadBytes);
    if (sectionAndRest.found) {
      const Split keyAndDefault = splitAt('|', sectionAndRest.after, leadBytes);
      std::string fileName(fileAndRest.before);
      std::string section(sectionAndRest.before);
      std::string key(keyAndDefault.before);
      std::string defaultValue(keyAndDefault.after);
      if (percentDecode(fileName) && percentDecode(section) && percentDecode(key) && percentDecode(defaultValue)) {
        // All four parts are expanded before the file is read, so an error in the default raises
        // even when the key exists.
        fileName = expand(fileName, extra, depth);
        section = expand(section, extra, depth);
        key = expand(key, extra, depth);
        defaultValue = expand(defaultValue, extra, depth);
        std::string value;
        return lookups_.ReadIniString(fileName, section, key, value) ? value : defaultValue;
      }
    }
  }
  internalError("Failed to parse \"ini\" constant");
}

std::string TConstants::expandParam(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  const Split parts = splitAt('|', body, values_.LeadBytes);
  std::string name(parts.before);
  std::string defaultValue(parts.after);
  if (!percentDecode(name) || !percentDecode(defaultValue)) internalError("Failed to parse \"param\" constant");
  name = expand(name, extra, depth);
  defaultValue = expand(defaultValue, extra, depth);
  // With name "DIR" the prefix is "/DIR=", 5 characters, and the option "/DIR=C:\x" yields "C:\x".
  // The first matching option wins, whatever the case of its letters, and its text is not
  // expanded.
  const std::string prefix = "/" + name + "=";
  for (const std::string& option : values_.InstallerOptions) {
    if (StartsWithTextAscii(option, prefix)) {
      return option.substr(prefix.size());
    }
  }
  return defaultValue;
}

std::string TConstants::expandCode(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  const Split parts = splitAt('|', body, values_.LeadBytes);
  std::string functionName(parts.before);
  std::string param(parts.after);
  if (!percentDecode(functionName) || !percentDecode(param)) internalError("Failed to parse \"code\" constant");
  // Only the parameter is expanded; the function name is used as decoded. This happens before the
  // checks below, so an error in the parameter is raised first.
  param = expand(param, extra, depth);
  if (script_ == nullptr) internalError("\"code\" constant with no CodeRunner");
  // Checked before the call, so nothing of the script has run when this raises.
  if (values_.SideEffectsForbidden) internalError("Cannot evaluate \"code\" constant because of possible side effects");
  const TScriptValue argument[] = {param};
  return script_->RunStringFunction(functionName, argument, true, "");
}

std::string TConstants::expandDrive(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  std::string path(body);
  if (!percentDecode(path)) internalError("Failed to parse \"drive\" constant");
  // Expansion comes first, so the drive can be taken from a nested constant as in "{drive:{app}}".
  return PathExtractDrive(expand(path, extra, depth), values_.LeadBytes);
}

std::string TConstants::expandCustomMessage(std::string_view body, std::span<const TCustomConstant> extra, int depth) {
  const TLeadBytes& leadBytes = values_.LeadBytes;
  Split parts = splitAt(',', body, leadBytes);
  const std::string_view name = parts.before;
  // Arguments past the ninth are ignored; %1 to %9 is all a message has.
  std::vector<std::u16string> args;
  // Each pass cuts one argument off the rest: "Name,a,b" gives "a" and "b". A trailing comma, as
  // in "Name,", gives one empty argument, while "Name" alone gives none.
  while (parts.found && args.size() < 9) {
    parts = splitAt(',', parts.after, leadBytes);
    std::string arg(parts.before);
    if (!percentDecode(arg)) internalError("Failed to parse \"cm\" constant");
    args.push_back(AnsiToUtf16(expand(arg, extra, depth)));
  }

  const TSetupCustomMessageEntry* chosen = nullptr;
  // The loop runs to the end on purpose of the rule that the last match wins: an entry for the
  // active language after a general one (-1) replaces it, and so does a general one that comes
  // later.
  for (const TSetupCustomMessageEntry& entry : values_.CustomMessages) {
    if (SameTextAscii(entry.Name, name) &&
        (entry.LanguageIndex == -1 || entry.LanguageIndex == values_.ActiveLanguage)) {
      chosen = &entry;
    }
  }
  if (chosen == nullptr) internalError("Unknown custom message name \"", name, "\" in \"cm\" constant");
  // The message is formatted as UTF-16, hence the conversions. Its own text is not expanded for
  // constants; only the arguments were.
  return Utf16ToAnsi(FormatMessageString(AnsiToUtf16(chosen->Value), args));
}
