// A folder as a setup: names sorted as paths, so that the same tree gives the
// same setup whatever order the file system lists it in.
#include "tools/setuptool/folder_setup.h"

#include <algorithm>
#include <filesystem>

#include "setup/foundation/path_text.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/system_text.h"
#include "tools/setupwriter/setup_defaults.h"
#include "tools/setupwriter/source_file_time.h"

TFolderSetup DescribeFolderSetup(const std::string& sourceDir) {
  namespace fs = std::filesystem;
  TFolderSetup setup;
  TSetupData& d = setup.data;
  TSetupHeader& h = d.Header;
  std::string appName = PathExtractName(RemovePathSeparator(sourceDir), SystemLeadBytes());
  if (appName.empty() || appName == "." || appName == "..") appName = "Application";
  h.AppName = appName;
  h.AppVersionedName = appName;
  h.AppId = appName;
  h.DefaultDirName = "{pf}\\" + appName;
  h.DefaultGroupName = appName;
  h.MinVersion = DefaultMinVersion();
  h.ShowLanguageDialog = TSetupShowLanguageDialog::No;
  h.LanguageDetectionMethod = TSetupLanguageDetection::None;
  h.BackColor = 0xFF0000;
  h.WizardImageBackColor = 0x400000;
  for (TSetupHeaderOption option : {TSetupHeaderOption::Uninstallable, TSetupHeaderOption::CreateAppFolder,
                                    TSetupHeaderOption::UninstallRegKey, TSetupHeaderOption::NoGroupPage,
                                    TSetupHeaderOption::AllowNoShortcuts}) {
    h.Options.Include(option);
  }
  d.Languages.push_back(EnglishLanguageEntry());
  d.WizardImage = DefaultWizardImage();
  d.WizardSmallImage = DefaultWizardSmallImage();

  TSetupDirEntry app;
  app.DirName = "{app}";
  app.MinVersion = DefaultMinVersion();
  d.Dirs.push_back(app);
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(sourceDir))) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  for (const fs::path& p : entries) {
    std::string relative = fs::relative(p, fs::path(sourceDir)).string();
    std::replace(relative.begin(), relative.end(), '/', '\\');
    if (fs::is_directory(p)) {
      TSetupDirEntry dir;
      dir.DirName = "{app}\\" + relative;
      dir.MinVersion = DefaultMinVersion();
      d.Dirs.push_back(dir);
    } else if (fs::is_regular_file(p)) {
      TSetupFileEntry file;
      file.SourceFilename = relative;
      file.DestName = "{app}\\" + relative;
      file.MinVersion = DefaultMinVersion();
      file.LocationEntry = int32_t(setup.files.size());
      file.Options.Include(TSetupFileOption::CustomDestName);
      file.Options.Include(TSetupFileOption::IgnoreVersion);
      d.Files.push_back(file);
      TPackageFile source;
      source.SourcePath = p.string();
      source.Entry.TimeStamp = SourceFileTime(p.string());
      source.Entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
      setup.files.push_back(source);
    }
  }
  return setup;
}
