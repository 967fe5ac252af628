// setuptool build DESCRIPTION: the setup a description describes, checked
// first (every error at its file, line and column), then written through the
// package writer with the engine files from a folder, beside the tool by
// default. A progress bar shows on stderr when it is a terminal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/system_text.h"
#include "tools/setupbuild/progress_line.h"
#include "tools/setupbuild/setup_description.h"
#include "tools/setuptool/setuptool_commands.h"
#include "tools/setupwriter/setup_defaults.h"

namespace {

// Turns the command line into a written setup in one pass. The arguments become a BuildArguments,
// the description is read into a setup, and a copy of its package options is completed with engine
// paths, output folder, salts, progress and module images before the writer gets it. Each stage
// that fails prints its reason and ends the command, so no output folder is made until the
// description has been accepted and the needed engine files have been found.
struct BuildArguments {
  std::string description;
  std::string outputDir;
  std::string engineFolder;
  bool quiet = false;
  bool randomSalts = false;
};

// Each branch also tests that its field is still unset, so a repeated option or a second plain
// name falls through to the last else and refuses the whole line. An option missing its value ends
// there too, because it starts with '-'.
std::optional<BuildArguments> parseArguments(const std::vector<std::string>& args) {
  BuildArguments a;
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--output" && hasValue && a.outputDir.empty()) {
      a.outputDir = args[++i];
    } else if (arg == "--engine-folder" && hasValue && a.engineFolder.empty()) {
      a.engineFolder = args[++i];
    } else if (arg == "--salt" && hasValue && args[i + 1] == "random" && !a.randomSalts) {
      a.randomSalts = true;
      // Steps over "random", which the next round would otherwise take as the description.
      i++;
    } else if (arg == "--quiet" && !a.quiet) {
      a.quiet = true;
    } else if (!arg.empty() && arg[0] != '-' && a.description.empty()) {
      a.description = arg;
    } else {
      return std::nullopt;
    }
  }
  if (a.description.empty()) return std::nullopt;
  return a;
}

// A file of the engine folder, read whole: the support modules are small
// programs the setup data carries as byte strings.
std::string moduleImage(const std::string& path) {
  // Opening or reading can throw, so the caller keeps this inside its try block. An empty file
  // skips the read and gives an empty string.
  TFile in(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  std::string bytes(size_t(in.Size()), '\0');
  if (!bytes.empty()) in.ReadBuffer(bytes.data(), uint32_t(bytes.size()));
  return bytes;
}

// Climbs to the nearest existing folder, then creates downwards as the calls return: with only "a"
// present, "a/b/c" makes "a/b" first and "a/b/c" second. The parent != path test ends the climb at
// a root that is its own parent.
bool makeFolders(const std::string& path) {
  if (DirExistsRedir(false, path)) return true;
  const std::string parent = PathExtractDir(path, SystemLeadBytes());
  if (!parent.empty() && parent != path && !makeFolders(parent)) return false;
  // The second look accepts a folder that something else created since the first check.
  return CreateDirectoryRedir(false, path) || DirExistsRedir(false, path);
}

int build(const std::vector<std::string>& args) {
  const std::optional<BuildArguments> a = parseArguments(args);
  if (!a) return UsageError(kBuildCommand);
  // The engine's own checks raise its messages; they read as the installer
  // would show them.
  try {
    ActiveMessages().ParseMessagesBlock(BuildMessagesBlock(BuiltInEnglishMessages()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "setuptool: the built-in English messages: %s\n", e.what());
    return kExitFailed;
  }

  TDiagnostics diagnostics;
  std::optional<TDescribedSetup> setup = ReadSetupDescription(RealSystemFiles(), a->description, diagnostics);
  if (!setup) {
    for (const std::string& line : diagnostics.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailed;
  }

  TPackageOptions options = setup->package;
  const std::string engineFolder = a->engineFolder.empty() ? ToolFolder() : RemovePathSeparator(a->engineFolder);
  // Pairs the address of each path to fill with its file name. The strings live in options and in
  // two locals, so growing the vector leaves the addresses valid. A one-file setup with method 2
  // and a password looks for four files.
  std::vector<std::pair<std::string*, const char*>> needed = {{&options.EnginePath, "Setup.exe"}};
  if (options.Layout == TPackageLayout::OneFile) needed.push_back({&options.LoaderPath, "SetupLoader.exe"});
  std::string decompressorPath, decryptionPath;
  // With another method decompressorPath stays empty, which later means no module is loaded;
  // decryptionPath works the same way without a password.
  if (options.CompressMethod == 1 || options.CompressMethod == 2) needed.push_back({&decompressorPath, "zsdecmp.dll"});
  if (options.Password) needed.push_back({&decryptionPath, "zscrypt.dll"});
  for (auto& [path, name] : needed) {
    *path = AddPathSeparator(engineFolder) + name;
    if (!FileExistsRedir(false, *path)) {
      std::fprintf(stderr, "setuptool: %s is not in %s; give --engine-folder DIR, the folder of the engine files\n",
                   name, engineFolder.c_str());
      return kExitFailed;
    }
  }

  if (a->outputDir.empty()) {
    const std::string folder = PathExtractDir(a->description, SystemLeadBytes());
    options.OutputDir = AddPathSeparator(folder.empty() ? "." : folder) + "Output";
  } else {
    options.OutputDir = RemovePathSeparator(a->outputDir);
  }
  options.Salts = a->randomSalts ? TSaltSource::Random : TSaltSource::Contents;
  TTerminalProgress progress(stderr);
  if (!a->quiet && StderrIsTerminal()) {
    // The lambda refers to progress, which therefore has to outlive the writer call; declared
    // outside the try block, it can also be finished from the catch.
    options.Progress = [&](uint64_t done, uint64_t total) { progress.Update(done, total); };
  }
  try {
    if (!decompressorPath.empty()) options.DecompressorModule = moduleImage(decompressorPath);
    if (!decryptionPath.empty()) options.DecryptionModule = moduleImage(decryptionPath);
    if (!makeFolders(options.OutputDir)) {
      throw ESetupError("cannot make the output folder " + options.OutputDir + ": " + SystemErrorText(LastErrorCode()));
    }
    // The data is given away here and must not be read afterwards, while options stays whole for
    // the closing message.
    WriteSetupPackage(std::move(setup->data), setup->files, options);
  } catch (const std::exception& e) {
    progress.Finish();
    std::fprintf(stderr, "setuptool: %s\n", e.what());
    return kExitFailed;
  }
  progress.Finish();
  if (!a->quiet) {
    std::fprintf(stderr, "setuptool: %s%c%s%s written\n", options.OutputDir.c_str(), PathSeparator(),
                 options.BaseName.c_str(), options.Layout == TPackageLayout::OneFile ? ".exe" : ".exe and its data");
  }
  return kExitOk;
}

}  // namespace

// Setup.exe, SetupLoader.exe and the support modules come from beside
// setuptool unless --engine-folder names their folder.
const SetuptoolCommand kBuildCommand = {
    "build",
    "build DESCRIPTION [--output DIR] [--quiet] [--engine-folder DIR] [--salt random]",
    build,
};
