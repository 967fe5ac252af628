// One installation's context over the fake system, for the step's tests:
// the setup data, the constants, the fake services and installing page, and
// the log the step would create.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "setup/data/setup_data.h"
#include "setup/install/constants.h"
#include "setup/install/install_context.h"
#include "setup/install/setup_uninstall_log.h"
#include "setup/install/system_lookups.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"
#include "tests/setup/install/install_fakes.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

struct InstallRig {
  InstallRig() {
    data.Header.AppId = "ZelkTestApp";
    data.Header.AppName = "Zelk Test App";
    data.Header.AppVersionedName = "Zelk Test App 1.0";
    data.Header.UninstallFilesDir = "{app}";
    data.Header.Options.Include(TSetupHeaderOption::CreateAppFolder);
    data.Header.Options.Include(TSetupHeaderOption::Uninstallable);
    data.Header.Options.Include(TSetupHeaderOption::UninstallRegKey);
    TConstantValues& v = constants.Values();
    v.AppDir = "C:\\Program Files\\Zelk Test";
    v.GroupName = "Zelk Test";
    v.IsAdmin = true;
    system.addDir("C:\\Program Files");
  }

  // The log as the step creates it, in the context.
  TSetupUninstallLog& makeLog() {
    TSetupUninstallLogIdentity identity;
    identity.AppId = data.Header.AppId;
    identity.AppName = data.Header.AppName;
    identity.InstallMode64Bit = constants.Values().Is64BitInstallMode;
    identity.UserIsAdmin = constants.Values().IsAdmin;
    log = std::make_unique<TSetupUninstallLog>(ui, identity);
    context.log = log.get();
    return *log;
  }

  // The setup's file data: one LZMA chunk of these contents, written by the
  // setup writer and put in the fake's C:\Setup beside setup.exe, with the
  // extractor the step takes it from. Sets the setup's file locations.
  void addFileData(const std::vector<std::string>& contents) {
    ScratchDir scratch;
    {
      TSliceWriter slices(scratch.path(), "setup", 1, 0);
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
    system.addDir("C:\\Setup");
    for (const auto& item : std::filesystem::directory_iterator(scratch.path()))
      system.addFile("C:\\Setup\\" + item.path().filename().string(), ReadWholeFile(item.path().string()));
    data.Header.CompressMethod = kCompressLzma;
    context.extractor = [this]() -> TFileExtractor& {
      if (!extractor) {
        TFileExtractorSettings settings;
        settings.CompressMethod = kCompressLzma;
        settings.SetupProgramPath = "C:\\Setup\\setup.exe";
        settings.SourceDir = "C:\\Setup";
        settings.FileLocations = data.FileLocations;
        extractor = std::make_unique<TFileExtractor>(settings, system.api().files, system.api().memory);
      }
      return *extractor;
    };
  }

  FakeSystemApi system;
  SystemLookups lookups{system.api()};
  TSetupData data;
  TConstants constants{TConstantValues{}, lookups};
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TInstallContext context{data, constants, system.api(), services, ui};
  std::unique_ptr<TSetupUninstallLog> log;
  std::unique_ptr<TFileExtractor> extractor;
};
