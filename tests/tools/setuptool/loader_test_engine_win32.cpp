// Stands in for the engine behind the setup loader in the tests: checks the
// loader-mode command line, reads the setup data and every file through the
// engine's own reader and extractor, sends the loader its notifications and
// writes what it saw to the file named by "/REPORT=", then exits with the
// code of "/EXIT=".
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "setup/data/loader_notify.h"
#include "setup/data/extract.h"
#include "setup/data/setup_data.h"
#include "setup/data/setup_location.h"
#include "setup/data/support_modules.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"

namespace {


std::string valueOf(const std::vector<std::string>& options, const std::string& prefix) {
  for (const std::string& o : options) {
    if (o.compare(0, prefix.size(), prefix) == 0) return o.substr(prefix.size());
  }
  return {};
}

}  // namespace

// "/WITNESS=FILE": a top-level window that writes "end session" to FILE when
// Windows asks it to end (a restart), or "no end session" after a minute.
std::string gWitnessFile;

void WriteFileText(const std::string& fileName, const std::string& text) {
  FILE* f = std::fopen(fileName.c_str(), "wb");
  if (f) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}

LRESULT CALLBACK WitnessProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_QUERYENDSESSION || message == WM_ENDSESSION) {
    WriteFileText(gWitnessFile, "end session");
    PostQuitMessage(0);
    return TRUE;
  }
  if (message == WM_TIMER) {
    WriteFileText(gWitnessFile, "no end session");
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int RunWitness(HINSTANCE instance, const std::string& file) {
  gWitnessFile = file;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = WitnessProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"ZelkEndSessionWitness";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"witness", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
  SetTimer(window, 1, 60000, nullptr);
  WriteFileText(file + ".ready", "ready");
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; i++) args.push_back(Utf16ToAnsi(reinterpret_cast<const char16_t*>(argv[i])));
  if (args.size() == 2 && args[1].compare(0, 9, "/WITNESS=") == 0) return RunWitness(instance, args[1].substr(9));
  char ownPath[MAX_PATH];
  GetModuleFileNameA(nullptr, ownPath, MAX_PATH);

  const TSetupDataLocation location = LocateSetupData(args, ownPath);
  const std::vector<std::string> options(args.begin() + std::min(location.FirstOptionIndex, args.size()), args.end());
  std::string report = "self=" + std::string(ownPath) + "\n";
  char currentDir[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, currentDir);
  report += "cwd=" + std::string(currentDir) + "\n";
  report += "mode=" + std::string(location.LoaderMode ? "loader" : "plain") + "\n";
  report += "program=" + location.SetupProgramPath + "\n";
  report += "setupdata=" + std::to_string(location.SetupDataOffset) + "\n";
  report += "filedata=" + std::to_string(location.FileDataOffset) + "\n";
  for (const std::string& o : options) report += "option=" + o + "\n";
  const HWND loader = HWND(uintptr_t(location.LoaderWindow));
  wchar_t className[64] = L"";
  if (location.LoaderMode) GetClassNameW(loader, className, 64);
  report += "window=" + Utf16ToAnsi(reinterpret_cast<const char16_t*>(className)) + "\n";

  try {
    TFile file(RealSystemFiles(), location.DataFileName, FileCreateDisposition::OpenExisting, FileAccess::Read,
               FileSharing::Read);
    TSetupDataReadOptions readOptions;
    readOptions.RunningWindows = {PackWindowsVersion(10, 0, 19045), 0, true};
    TSetupData data;
    ReadSetupData(file, location.SetupDataOffset, readOptions, RealSystemApi().memory, data);
    report += "app=" + data.Header.AppName + "\n";
    // The modules the setup carries, loaded as the engine loads them; the
    // extractor below then decompresses and decrypts through them.
    const std::string supportFolder = std::string(ownPath) + ".support";
    CreateDirectoryA(supportFolder.c_str(), nullptr);
    auto modules = std::make_unique<TSetupSupportModules>(supportFolder, data);
    report += "modules=" + std::to_string(data.DecompressorModule.size() > 0) + "," +
              std::to_string(data.DecryptionModule.size() > 0) + "\n";
    TFileExtractorSettings settings;
    settings.CompressMethod = data.Header.CompressMethod;
    settings.SetupProgramPath = location.SetupProgramPath;
    settings.SourceDir = location.SourceDir;
    settings.FileDataOffset = location.FileDataOffset;
    settings.SlicesPerDisk = data.Header.SlicesPerDisk;
    auto extractor = std::make_unique<TFileExtractor>(settings, RealSystemFiles(), RealSystemApi().memory);
    extractor->SetCryptKey(AnsiToUtf16(valueOf(options, "/PASSWORD=")));
    const std::string scratch = std::string(ownPath) + ".out";
    for (const TSetupFileEntry& entry : data.Files) {
      const TSetupFileLocationEntry& l = data.FileLocations.at(size_t(entry.LocationEntry));
      {
        TFile out(RealSystemFiles(), scratch, FileCreateDisposition::CreateAlways, FileAccess::ReadWrite,
                  FileSharing::None);
        extractor->SeekTo(l, {});
        extractor->DecompressFile(l, out, true, {});
      }
      report += "file=" + entry.DestName + " " + std::to_string(l.FileSize) + "\n";
    }
    DeleteFileA(scratch.c_str());
    extractor.reset();
    modules.reset();
    DeleteFileA((supportFolder + "\\" + kDecompressorModuleFileName).c_str());
    DeleteFileA((supportFolder + "\\" + kCryptModuleFileName).c_str());
    RemoveDirectoryA(supportFolder.c_str());
  } catch (const std::exception& e) {
    // No messages are loaded here, so a message's text is empty.
    report += "error=" + std::string(*e.what() ? e.what() : "(a message without text)") + "\n";
  }

  if (location.LoaderMode) {
    // Sent with a reply so that the report shows the loader answered; the
    // engine itself only posts this one.
    DWORD_PTR result = 0;
    const LRESULT sent = SendMessageTimeoutW(loader, kLoaderNotifyMessage, kLoaderNotifyLanguageChanged, 3, SMTO_ABORTIFHUNG, 10000, &result);
    report += "language_notify=" + std::string(sent ? "answered" : "failed") + " " + std::to_string(result) + "\n";
    NotifyLoaderLanguageChanged(location.LoaderWindow, 0);
    if (!valueOf(options, "/RESTART=").empty()) {
      result = 0;
      report += "restart_notify=answered " + std::to_string(NotifyLoaderRestart(location.LoaderWindow)) + "\n";
    }
  }

  const std::string reportFile = valueOf(options, "/REPORT=");
  if (!reportFile.empty()) WriteFileText(reportFile, report);
  return std::atoi(valueOf(options, "/EXIT=").c_str());
}
