#include "setup/install/install_fonts.h"

#include <span>

#include "setup/foundation/log_file.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/install/retry_box.h"

namespace {

constexpr char kFontsKeyNT[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
constexpr char kFontsKey9x[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";

void writeFontsValue(TInstallContext& context, const std::string& fontName, const std::string& fontFile) {
  SystemRegistry& registry = context.system.registry;
  const TRegView view = context.values().Is64BitInstallMode ? TRegView::View64 : TRegView::View32;
  RegKey key = 0;
  if (registry.OpenKey(view, kHKeyLocalMachine, context.values().IsNT ? kFontsKeyNT : kFontsKey9x, kKeySetValue,
                       key) != kRegSuccess) {
    LogLine("Failed to open Fonts registry key.");
    return;
  }
  std::string data = fontFile;
  data.push_back('\0');
  if (registry.SetValue(key, fontName, kRegSz,
                        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size())) !=
      kRegSuccess) {
    LogLine("Failed to set value in Fonts registry key.");
  }
  registry.CloseKey(key);
}

}  // namespace

std::string FontFileName(TInstallContext& context, const std::string& path) {
  const TLeadBytes& leadBytes = context.values().LeadBytes;
  const std::string fonts = context.constants.GetShellFolder(false, TShellFolderID::Fonts);
  if (!fonts.empty() &&
      SameTextAscii(RemoveBackslash(PathExtractDir(path, leadBytes), leadBytes), RemoveBackslash(fonts, leadBytes))) {
    return PathExtractName(path, leadBytes);
  }
  return path;
}

void RegisterFont(TInstallContext& context, const std::string& fontName, const std::string& fontFile,
                  bool waitsForRestart) {
  LogLineFmt("Registering file as a font (\"%s\")", fontName.c_str());
  writeFontsValue(context, fontName, fontFile);
  if (waitsForRestart) return;
  SystemShell& shell = context.system.shell;
  while (!shell.AddFont(fontFile)) {
    const uint32_t code = shell.LastError();
    const std::u16string text = ActiveMessages().FormatMessageText(
        Msg::ErrorRegisteringFont, {"AddFontResource", std::to_string(code), SystemErrorText(code)});
    if (RetryIgnoreAbortBox(text, Msg::EntryAbortRetryIgnore) == TRetryAnswer::Ignore) return;
  }
  shell.BroadcastFontChange();
}
