// One installation's context over the real system, for the Windows tests of
// the step and its parts: a scratch folder, constants as the driver fills
// them, the real facets and services, and a recording installing page. Its
// AppId and own key carry the process id, so that tests running side by
// side never look at each other's.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/foundation/helper64_win32.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "setup/foundation/user_rights_win32.h"
#include "setup/install/folder_values.h"
#include "setup/install/install_context.h"
#include "setup/install/real_install_services_win32.h"
#include "setup/install/system_lookups.h"
#include "setup/install/uninstall_key.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/process_id.h"
#include "tests/common/system_snapshot_win32.h"
#include "tests/common/test_paths.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

struct RealInstallRig {
  RealInstallRig()
      : pid(std::to_string(CurrentProcessId())),
        appId("ZelkStepWinTest" + pid),
        ownKey("Software\\ZelkStepWinTest" + pid),
        uninstallKey(UninstallKeyPath(appId)),
        app(dir.path() + "\\App") {
    TConstantValues& v = constants.Values();
    v.IsWin64 = IsWin64();
    v.IsAdmin = IsAdminLoggedOn();
    v.LeadBytes = SystemLeadBytes();
    v.Folders = PrepareFolderValues(lookups, true, v.IsWin64);
    v.AppDir = app;
    v.GroupName = "Zelk Step Test";
    v.LanguageName = "english";
    data.Header.AppId = appId;
    data.Header.AppName = "Zelk Step Test";
    data.Header.AppVersionedName = "Zelk Step Test 1.0";
    data.Header.UninstallFilesDir = "{app}";
    data.Header.Options.Include(TSetupHeaderOption::CreateAppFolder);
    data.Header.Options.Include(TSetupHeaderOption::Uninstallable);
    data.Header.Options.Include(TSetupHeaderOption::UninstallRegKey);
  }
  ~RealInstallRig() { removeKeys(); }

  // The root the uninstall key goes under for this user.
  HKEY uninstallRoot() { return constants.Values().IsAdmin ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
  const char* uninstallLabel() { return constants.Values().IsAdmin ? "hklm32" : "hkcu32"; }

  // The folder, and this test's own key and uninstall key in both roots and
  // views.
  TSnapshot snapshot() const {
    TSnapshot s;
    SnapshotTree("dir", dir.path(), s);
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      const std::string rootName = root == HKEY_CURRENT_USER ? "hkcu" : "hklm";
      for (REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
        const std::string label = rootName + (view == KEY_WOW64_32KEY ? "32" : "64");
        SnapshotKey(label, root, ownKey, view, s);
        SnapshotKey(label, root, uninstallKey, view, s);
      }
    }
    return s;
  }

  void setString(HKEY root, const std::string& key, const char* name, const std::string& text) const {
    HKEY opened;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegSetValueExA(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
    RegCloseKey(opened);
  }

  void removeKeys() const {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      for (REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
        for (const std::string& key : {ownKey, uninstallKey}) {
          const size_t cut = key.rfind('\\');
          HKEY parent;
          if (RegOpenKeyExA(root, key.substr(0, cut).c_str(), 0, KEY_ALL_ACCESS | view, &parent) != ERROR_SUCCESS)
            continue;
          RegDeleteTreeA(parent, key.substr(cut + 1).c_str());
          RegDeleteKeyExA(parent, key.substr(cut + 1).c_str(), view, 0);
          RegCloseKey(parent);
        }
      }
    }
  }

  // The setup's file data: one LZMA chunk of these contents in the folder's
  // "Setup" beside a setup.exe, with the extractor the step takes it from.
  void addFileData(const std::vector<std::string>& contents) {
    const std::string setupDir = dir.path() + "\\Setup";
    CreateDirectoryA(setupDir.c_str(), nullptr);
    {
      TSliceWriter slices(setupDir, "setup", 1, 0);
      TFileDataOptions options;
      options.Compressor.level = 1;
      options.Compressor.dictionarySize = 1 << 16;
      TChunkWriter writer(slices, options);
      writer.BeginChunk(true, false);
      for (const std::string& file : contents) {
        size_t at = 0;
        TSetupFileLocationEntry entry;
        entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
        writer.AddFile([&](void* buffer, uint32_t count) {
          const size_t n = std::min<size_t>(count, file.size() - at);
          file.copy(static_cast<char*>(buffer), n, at);
          at += n;
          return uint32_t(n);
        }, entry);
      }
      writer.EndChunk();
      slices.Finish();
      data.FileLocations = writer.Locations();
    }
    data.Header.CompressMethod = kCompressLzma;
    context.extractor = [this, setupDir]() -> TFileExtractor& {
      if (!extractor) {
        TFileExtractorSettings settings;
        settings.CompressMethod = kCompressLzma;
        settings.SetupProgramPath = setupDir + "\\setup.exe";
        settings.SourceDir = setupDir;
        settings.FileLocations = data.FileLocations;
        extractor = std::make_unique<TFileExtractor>(settings, RealSystemApi().files, RealSystemApi().memory);
      }
      return *extractor;
    };
  }

  ScratchDir dir;
  const std::string pid, appId, ownKey, uninstallKey, app;
  SystemLookups lookups{RealSystemApi()};
  TSetupData data;
  TConstants constants{TConstantValues{}, lookups};
  FakeInstallUi ui;
  TInstallContext context{data, constants, RealSystemApi(), RealInstallServices(), ui};
  std::unique_ptr<TFileExtractor> extractor;  // before the folder goes: it holds a slice open
};
