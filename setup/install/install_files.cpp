/*
 * Installs the file entries in stored order, writing each file under a temporary name beside its
 * destination and then swapping it in. InstallFileEntries hands an entry to TFileEntryInstaller,
 * which installs it directly from the setup's data or searches the disk for external sources. Each
 * file then goes through installOneFile, whose loop repeats installAttempt until it succeeds, the
 * user ignores the error or an abort passes through. An attempt decides whether to replace, writes
 * the contents, and then records, registers and sets permissions. The progress bar relies on
 * countedSize giving the same figure for the maximum and for the walk.
 */
#include "setup/install/install_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/shared_files.h"
#include "setup/foundation/system_text.h"
#include "setup/install/file_replace_decision.h"
#include "setup/install/file_slots.h"
#include "setup/install/file_swap.h"
#include "setup/install/install_context.h"
#include "setup/install/install_file_contents.h"
#include "setup/install/install_folders.h"
#include "setup/install/install_fonts.h"
#include "setup/install/permission_sets.h"
#include "setup/install/retry_box.h"
#include "setup/uninstall/uninstall_records.h"

namespace {

using Opt = TSetupFileOption;
// With this value the error box shows no heading message between the destination and the error
// text.
constexpr int kNoOperation = -1;

// The size an entry moves the progress bar by. A negative LocationEntry means an external file,
// whose size is the one stored in the entry; zero or less counts as nothing, since the sum is
// unsigned.
uint64_t countedSize(const TSetupData& data, const TSetupFileEntry& entry) {
  if (entry.LocationEntry < 0) return entry.ExternalSize > 0 ? uint64_t(entry.ExternalSize) : 0;
  return data.FileLocations[size_t(entry.LocationEntry)].FileSize;
}

bool isUninstaller(const TSetupFileEntry& entry) { return entry.FileType == TSetupFileType::UninstExe; }

bool hasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A file written under a temporary name is deleted unless it was handed on:
// moved into place, left for a restart or for the uninstaller's own step.
class TTemporaryFile {
 public:
  TTemporaryFile(SystemFiles& files, bool is64Bit) : files_(files), is64Bit_(is64Bit) {}
  // An empty path means there is nothing to delete: either no file was created yet or it was
  // handed on.
  ~TTemporaryFile() {
    if (!path_.empty()) files_.Delete(is64Bit_, path_);
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  void Created(const std::string& path) { path_ = path; }
  // Returns the name and empties path_ in one step, after which the destructor leaves the file
  // alone and the caller answers for it.
  std::string HandOn() { return std::exchange(path_, std::string()); }

 private:
  SystemFiles& files_;
  bool is64Bit_;
  std::string path_;
};

// The read-only attribute stripped from an existing file comes back unless
// the new file took the old one's place.
class TAttributesBack {
 public:
  // Without a value in attributes nothing was stripped, and the destructor does nothing.
  TAttributesBack(SystemFiles& files, bool is64Bit, const std::string& path, std::optional<uint32_t> attributes)
      : files_(files), is64Bit_(is64Bit), path_(path), attributes_(attributes) {}
  ~TAttributesBack() {
    if (attributes_) files_.SetAttributes(is64Bit_, path_, *attributes_);
  }
  TAttributesBack(const TAttributesBack&) = delete;
  TAttributesBack& operator=(const TAttributesBack&) = delete;
  void Dismiss() { attributes_.reset(); }

 private:
  SystemFiles& files_;
  bool is64Bit_;
  std::string path_;
  std::optional<uint32_t> attributes_;
};

// One pass of the loop that installs a file; what an error box needs to know.
struct TFileAttempt {
  // Empty until installAttempt has expanded the name. Both fields are filled in as the attempt
  // goes on, so after an exception they tell how far it got.
  std::string destination;
  int currentOperation = kNoOperation;
};

// Carries what one entry leaves for later ones: where extracted data was installed, and which
// files this step created. One object must therefore serve the whole walk over the entries.
class TFileEntryInstaller {
 public:
  explicit TFileEntryInstaller(TInstallContext& context)
      : context_(context), files_(context.system.files), slots_(context.data.FileLocations.size()) {}

  void InstallEntry(const TSetupFileEntry& entry) {
    const bool is64Bit = entryIs64Bit(entry);
    if (entry.LocationEntry >= 0) {
      installOneFile(entry, is64Bit, nullptr, countedSize(context_.data, entry), nullptr);
    } else {
      installExternal(entry, is64Bit);
    }
  }

 private:
  // Decides which view of the file system the entry uses. The uninstaller is always handled in the
  // 32-bit view, even in 64-bit mode; then Force64Bit, Force32Bit and the install mode decide, in
  // that order. The error is raised outside installOneFile's loop, so no retry box is offered for
  // it.
  bool entryIs64Bit(const TSetupFileEntry& entry) {
    if (isUninstaller(entry)) return false;
    if (entry.Options.Has(Opt::Force64Bit)) {
      if (!context_.values().IsWin64) {
        RaiseMessage(Msg::ErrorInternal, {"Cannot install files to 64-bit locations on this version of Windows"});
      }
      return true;
    }
    if (entry.Options.Has(Opt::Force32Bit)) return false;
    return context_.values().Is64BitInstallMode;
  }

  // --- External files ------------------------------------------------------

  void installExternal(const TSetupFileEntry& entry, bool is64Bit) {
    const TLeadBytes& leadBytes = context_.values().LeadBytes;
    // An external uninstaller entry has no source name of its own to expand: it copies the running
    // engine.
    const std::string source =
        isUninstaller(entry) ? context_.setupProgramPath : context_.expand(entry.SourceFilename);
    const uint64_t before = context_.progress.Value();
    const uint64_t total = countedSize(context_.data, entry);
    for (;;) {
      // A new search starts from the beginning, so the bar and the size still to be shared out
      // start again too.
      if (context_.progress.Value() != before) context_.progress.Set(before);
      uint64_t left = total;
      if (searchSources(entry, is64Bit, PathExtractPath(source, leadBytes), "", PathExtractName(source, leadBytes),
                        left)) {
        break;
      }
      // Reached only when the search found no file. Errors in files that were found are dealt with
      // in installOneFile.
      if (entry.Options.Has(Opt::SkipIfSourceMissing)) break;
      const Messages& messages = ActiveMessages();
      const std::u16string text = messages.Text(Msg::ErrorReadingSource) + u"\r\n" +
                                  messages.FormatMessageText(Msg::SourceDoesntExist, {source});
      if (RetryIgnoreAbortBox(text, Msg::FileAbortRetryIgnore) == TRetryAnswer::Ignore) break;
    }
  }

  // The folder a file found in sub goes to; sub is empty or ends in a backslash. DestName is a
  // folder, unless CustomDestName makes it a full file name whose last part is dropped here.
  std::string destinationFolderFor(const TSetupFileEntry& entry, const std::string& sub) {
    const TLeadBytes& leadBytes = context_.values().LeadBytes;
    const std::string dest = context_.expand(entry.DestName);
    if (entry.Options.Has(Opt::CustomDestName)) return PathExtractPath(dest, leadBytes) + sub;
    return AddBackslash(dest, leadBytes) + sub;
  }

  // With CustomDestName the source's own name is not used: DestName "C:\App\a.txt" with sub
  // "docs\" gives "C:\App\docs\a.txt". Without it, DestName "C:\App" and name "b.txt" give
  // "C:\App\docs\b.txt".
  std::string destinationFor(const TSetupFileEntry& entry, const std::string& sub, const std::string& name) {
    const TLeadBytes& leadBytes = context_.values().LeadBytes;
    if (!entry.Options.Has(Opt::CustomDestName)) return destinationFolderFor(entry, sub) + name;
    const std::string dest = context_.expand(entry.DestName);
    if (sub.empty()) return dest;
    return PathExtractPath(dest, leadBytes) + sub + PathExtractName(dest, leadBytes);
  }

  // Every file matching folder + sub + pattern, then the subfolders' with
  // RecurseSubdirs. True when any file was found here or below.
  bool searchSources(const TSetupFileEntry& entry, bool is64Bit, const std::string& folder, const std::string& sub,
                     const std::string& pattern, uint64_t& left) {
    const bool wildcards = hasWildcards(pattern);
    // Listed first: installing goes through the same facet.
    std::vector<FoundFile> found;
    files_.FindFiles(is64Bit, folder + sub + pattern, [&](const FoundFile& file) {
      if ((file.attributes & kFileAttributeDirectory) != 0) return true;
      // Hidden files are passed over only for a pattern with wildcards; one named outright is
      // installed.
      if (wildcards && (file.attributes & kFileAttributeHidden) != 0) return true;
      found.push_back(file);
      return true;
    });
    bool installed = false;
    for (const FoundFile& file : found) {
      // Without wildcards the entry's own spelling of the name is kept, not the one on the disk.
      const std::string name = wildcards ? file.name : pattern;
      const std::string source = folder + sub + name;
      const std::string destination = destinationFor(entry, sub, name);
      // Limits the file to what is left of the entry's counted size, which keeps the subtraction
      // below from wrapping. With 100 counted and files of 70 and 50 bytes, the first moves the
      // bar by 70 and the second by 30.
      const uint64_t size = std::min(file.size, left);
      installOneFile(entry, is64Bit, &source, size, &destination);
      left -= size;
      // Means found, not necessarily replaced: a file that was skipped or whose error was ignored
      // counts too, so the missing-source box stays away.
      installed = true;
    }
    if (entry.Options.Has(Opt::RecurseSubdirs)) {
      // The names are collected before descending, so that no installation runs inside the search
      // callback. Hidden folders are left out whatever the pattern.
      std::vector<std::string> subfolders;
      files_.FindFiles(is64Bit, folder + sub + "*", [&](const FoundFile& file) {
        if ((file.attributes & kFileAttributeDirectory) != 0 && (file.attributes & kFileAttributeHidden) == 0 &&
            file.name != "." && file.name != "..") {
          subfolders.push_back(file.name);
        }
        return true;
      });
      for (const std::string& name : subfolders) {
        // left is passed by reference, so the whole tree shares one size budget. The trailing
        // backslash keeps sub ready to be joined with a name.
        if (searchSources(entry, is64Bit, folder, sub + name + "\\", pattern, left)) installed = true;
      }
    }
    // Only a subfolder with no file found in it or below needs making here; for the others,
    // installing the files creates the folder. The top level has an empty sub and is left out.
    if (entry.Options.Has(Opt::CreateAllSubdirs) && !sub.empty() && !installed) {
      CreateInstallFolder(context_, destinationFolderFor(entry, sub), is64Bit, 0);
    }
    return installed;
  }

  // --- One file ----------------------------------------------------------------

  void installOneFile(const TSetupFileEntry& entry, bool is64Bit, const std::string* source, uint64_t size,
                      const std::string* destination) {
    LogLine("-- File entry --");
    TInstallProgress& progress = context_.progress;
    const uint64_t before = progress.Value();
    // Kept outside the loop because only the first pass can tell what was there before this entry
    // touched it.
    bool existedBefore = false;
    for (bool firstPass = true;; firstPass = false) {
      TFileAttempt attempt;
      try {
        installAttempt(entry, is64Bit, source, destination, size, firstPass, existedBefore, attempt);
        break;
      } catch (const EAbort&) {
        // An abort must end the installation, not open another retry box. Handlers are tried in
        // order, so this one has to stay ahead of the general one.
        throw;
      } catch (const std::exception& e) {
        // The attempt may have failed after it handed the waiting program to the context, where no
        // TTemporaryFile deletes it any more. It is removed here, so that neither a retry nor
        // Ignore leaves a name behind that the later step would put in place.
        if (isUninstaller(entry) && !context_.uninstaller.WaitingExe.empty()) {
          files_.Delete(false, context_.uninstaller.WaitingExe);
          context_.uninstaller.WaitingExe.clear();
          context_.uninstaller.Written = false;
        }
        const Messages& messages = ActiveMessages();
        // The destination is in the system's ANSI code page, while the exception text is UTF-8,
        // hence the two conversions.
        std::u16string text = AnsiToUtf16(attempt.destination) + u"\r\n\r\n";
        if (attempt.currentOperation != kNoOperation) text += messages.Text(attempt.currentOperation) + u"\r\n";
        text += Utf8ToUtf16(e.what());
        if (RetryIgnoreAbortBox(text, Msg::FileAbortRetryIgnore) == TRetryAnswer::Ignore) break;
        // Whatever the failed pass added is taken back, or the next pass would count the same
        // bytes twice.
        if (progress.Value() != before) progress.Set(before);
      }
    }
    // Installed, skipped or ignored, the file moves the bar by its size once.
    if (progress.Value() != before + size) progress.Set(before + size);
  }

  // Gathers time, version and checksum of the file to be installed, for comparison with the
  // existing one. A null source means the setup's own data, whose values come from the location
  // entry; otherwise they are read from the source file. A time or version that cannot be had
  // stays empty.
  TOurFile ourFile(const TSetupFileEntry& entry, bool is64Bit, const std::string* source) {
    TOurFile ours;
    if (source == nullptr) {
      const TSetupFileLocationEntry& location = context_.data.FileLocations[size_t(entry.LocationEntry)];
      ours.time = location.Flags.Has(TSetupFileLocationFlag::TimeStampInUTC)
                      ? location.TimeStamp
                      : context_.system.clock.LocalFileTimeToUtc(location.TimeStamp);
      if (location.Flags.Has(TSetupFileLocationFlag::VersionInfoValid)) {
        ours.version = TFileVersion{location.FileVersionMS, location.FileVersionLS};
      }
      // Capturing by reference holds because the location belongs to the setup data, not to this
      // call.
      ours.md5 = [&location] { return location.MD5; };
      return ours;
    }
    uint64_t time = 0;
    if (files_.LastWriteTime(is64Bit, *source, time)) ours.time = time;
    TFileVersion version;
    if (files_.VersionNumbers(is64Bit, *source, version.ms, version.ls)) ours.version = version;
    // Reading the whole source is put off until the checksum is asked for. The path is copied into
    // the function, which therefore does not depend on the caller's string.
    ours.md5 = [this, is64Bit, path = *source] { return FileMD5Sum(files_, is64Bit, path); };
    return ours;
  }

  // A folder of that name does not count as a file, and neither does a path whose attributes
  // cannot be read.
  bool fileExists(bool is64Bit, const std::string& path) {
    const uint32_t attributes = files_.GetAttributes(is64Bit, path);
    return attributes != kInvalidFileAttributes && (attributes & kFileAttributeDirectory) == 0;
  }

  // Message 76; a suppressed box keeps the file.
  static bool userConfirmsOverwrite(const std::string& destination) {
    const Messages& messages = ActiveMessages();
    const std::u16string text = AnsiToUtf16(destination) + u"\r\n\r\n" + messages.Text(Msg::ConfirmOverwriteFile);
    return LoggedMessageBox(text, messages.Text(Msg::ConfirmTitle),
                            MsgBox::kYesNo | MsgBox::kIconQuestion | MsgBox::kDefButton2, MsgBox::kIdNo,
                            true) == MsgBox::kIdYes;
  }

  // False when the user keeps the read-only file. originalAttributes: what
  // the file had before its attribute was stripped, for the rollback.
  bool stripReadOnly(const TSetupFileEntry& entry, bool is64Bit, const std::string& destination,
                     std::optional<uint32_t>& originalAttributes) {
    // With OverwriteReadOnly there is one try without a question, and the result is true even if
    // it failed, leaving any refusal to the swap. Without it the user is asked on each pass, and a
    // successful strip is confirmed by the next pass, which finds the attribute gone.
    const bool overwrite = entry.Options.Has(Opt::OverwriteReadOnly);
    for (;;) {
      const uint32_t attributes = files_.GetAttributes(is64Bit, destination);
      if (attributes == kInvalidFileAttributes || (attributes & kFileAttributeReadOnly) == 0) return true;
      if (!overwrite && RetryIgnoreAbortBox(AnsiToUtf16(destination), Msg::ExistingFileReadOnly) ==
                            TRetryAnswer::Ignore) {
        LogLine("User opted not to strip the existing file's read-only attribute. Skipping.");
        return false;
      }
      if (files_.SetAttributes(is64Bit, destination, attributes & ~kFileAttributeReadOnly)) {
        // Only the first value is kept, so a further pass cannot replace it with already changed
        // attributes. A file with 0x21 is set to 0x20, and 0x21 is remembered.
        if (!originalAttributes) originalAttributes = attributes;
        LogLine("Stripped read-only attribute.");
      } else {
        LogLine("Failed to strip read-only attribute.");
      }
      if (overwrite) return true;
    }
  }

  void installAttempt(const TSetupFileEntry& entry, bool is64Bit, const std::string* source,
                      const std::string* givenDestination, uint64_t size, bool firstPass, bool& existedBefore,
                      TFileAttempt& attempt) {
    // One complete try at a file. It throws on failure, and installOneFile may call it again, so
    // all it decides is worked out afresh except existedBefore.
    const bool uninstaller = isUninstaller(entry);
    std::string destination = uninstaller         ? context_.uninstaller.Exe
                              : givenDestination ? *givenDestination
                                                 : context_.expand(entry.DestName);
    destination = files_.ExpandName(destination);
    // Stored before the checks and the writing below, so that an error from them can name the
    // file.
    attempt.destination = destination;
    context_.ui.SetFileName(destination);
    LogLineFmt("Dest filename: %s", destination.c_str());
    if (is64Bit != context_.values().Is64BitInstallMode) {
      LogLine(is64Bit ? "Non-default bitness: 64-bit" : "Non-default bitness: 32-bit");
    }

    bool isProtected = false;
    if (context_.services.IsFileProtected(is64Bit, destination)) {
      LogLine("Dest file is protected by Windows File Protection.");
      // The uninstaller is exempt. For other files the protection matters only when a file exists:
      // a missing one is installed as usual.
      isProtected = !uninstaller;
    }

    const bool destinationExists = fileExists(is64Bit, destination);
    // On a retry the destination may be a file the failed pass has already put there, which must
    // not be taken for one from before.
    if (firstPass) existedBefore = destinationExists;

    const TOurFile ours = ourFile(entry, is64Bit, source);
    LogOurTimeStamp(context_, ours.time);

    bool install = true;
    std::optional<uint32_t> originalAttributes;
    if (destinationExists) {
      // The checks run from silent to intrusive: the user is asked only about a file that would
      // really be replaced, and the read-only attribute is stripped last because that changes the
      // file on disk.
      install = ShouldReplaceExistingFile(context_, entry, destination, is64Bit, isProtected, ours);
      if (install && isProtected) {
        LogLine("Existing file is protected by Windows File Protection. Skipping.");
        install = false;
      }
      if (install && entry.Options.Has(Opt::ConfirmOverwrite) && !userConfirmsOverwrite(destination)) {
        LogLine("User opted not to overwrite the existing file. Skipping.");
        install = false;
      }
      if (install) install = stripReadOnly(entry, is64Bit, destination, originalAttributes);
    } else if (!existedBefore && entry.Options.Has(Opt::OnlyIfDestExists)) {
      // existedBefore is tested as well, so a file that was there on the first pass and has gone
      // since is still installed on a retry.
      LogLine("Skipping due to \"onlyifdestfileexists\" flag.");
      install = false;
    }

    TInstalled installed;
    if (install) {
      installed = installContents(entry, is64Bit, source, destination, size, destinationExists, ours, attempt,
                                  originalAttributes);
    }
    // Runs for skipped files as well, since registration and the shared count do not depend on the
    // file having been replaced.
    afterInstallOrSkip(entry, is64Bit, destination, existedBefore, installed);
  }

  // What installContents did. The default state stands for a skipped file, and afterInstallOrSkip
  // reads it that way.
  struct TInstalled {
    bool done = false;
    bool waitsForRestart = false;
    std::string temporaryName;  // when waiting for a restart
    std::string fontFile;       // when registered as a font
  };

  // Writes the complete file under a temporary name, gives it its time, and only then touches the
  // destination. A failure before the swap therefore leaves the old file's contents alone, and the
  // two guard objects undo the temporary file and the stripped attribute.
  TInstalled installContents(const TSetupFileEntry& entry, bool is64Bit, const std::string* source,
                             const std::string& destination, uint64_t size, bool destinationExists,
                             const TOurFile& ours, TFileAttempt& attempt,
                             const std::optional<uint32_t>& originalAttributes) {
    const bool uninstaller = isUninstaller(entry);
    const TLeadBytes& leadBytes = context_.values().LeadBytes;
    LogLine("Installing the file.");

    // Data installed before through the same view is copied, not
    // decompressed again.
    std::optional<std::string> copyFrom;
    if (source != nullptr) {
      copyFrom = *source;
    } else {
      copyFrom = slots_.Reusable(files_, size_t(entry.LocationEntry), is64Bit);
    }
    // Only data that really came out of the archive is recorded for reuse further down.
    const bool fromSetupData = !copyFrom;
    // Set up before the first step that can fail, because the attribute has already been stripped
    // by now.
    TAttributesBack attributesBack(files_, is64Bit, destination, originalAttributes);

    // From here on currentOperation is moved along with the work, so that an error box is headed
    // by the step that failed.
    attempt.currentOperation = Msg::ErrorCreatingTemp;
    CreateInstallFolder(context_, PathExtractDir(destination, leadBytes), is64Bit, 0);
    // Declared outside the block that holds the open file: on an error out is closed first and the
    // file can then be deleted.
    TTemporaryFile temporary(files_, is64Bit);
    // The same folder as the destination, as SwapInFile requires.
    const std::string temporaryName = FreshNameBeside(context_, is64Bit, destination);
    {
      TFile out(files_, is64Bit, temporaryName, FileCreateDisposition::CreateNew, FileAccess::ReadWrite,
                FileSharing::None);
      // Told only after the creation succeeded; if CreateNew fails because the name exists, that
      // other file must not be deleted.
      temporary.Created(temporaryName);
      // A source larger than the size counted for it moves the bar no
      // further than that; the pieces still let the windows answer.
      uint64_t counted = 0;
      const auto advance = [this, size, &counted](uint32_t bytes) {
        // With a counted size of 100 KB and three pieces of 64 KB the steps are 64, 36 and 0 KB.
        // counted never exceeds size, so the subtraction cannot wrap.
        const uint64_t step = std::min<uint64_t>(bytes, size - counted);
        counted += step;
        context_.progress.Add(step);
      };
      if (copyFrom) {
        CopyFileContents(
            files_, is64Bit, *copyFrom, out, advance, [&] { attempt.currentOperation = Msg::ErrorReadingSource; },
            [&] { attempt.currentOperation = Msg::ErrorCopying; });
      } else {
        const TSetupFileLocationEntry& location = context_.data.FileLocations[size_t(entry.LocationEntry)];
        TFileExtractor& extractor = context_.extractor();
        // Seeking and decompressing report to the same function, so together they cannot move the
        // bar beyond the file's size.
        extractor.SeekTo(location, advance);
        extractor.DecompressFile(location, out, !entry.Options.Has(Opt::NoVerify), advance);
      }
      attempt.currentOperation = Msg::ErrorCreatingTemp;
      if (uninstaller) {
        // With "/DETACHEDMSG" the messages go to the ".msg" file instead.
        const std::span<const uint8_t> messages =
            context_.choices.DetachedMessages ? std::span<const uint8_t>() : context_.messagesBlock;
        // Must follow the contents: it overwrites bytes inside the program and appends to its end.
        MarkUninstallerProgram(out, messages, context_.languageOptions);
      }
    }
    // A time we could not read, or one the system cannot show either, is
    // not put on the file.
    if (ours.time && ((*ours.time >> 63) == 0) && !files_.SetLastWriteTime(is64Bit, temporaryName, *ours.time)) {
      // The time is set after out has been closed, because writing through the open file would
      // change it again. A failure here is still headed as one of creating the temporary file.
      RaiseFunctionFailed("SetFileTime", files_.LastError());
    }
    // The font calls that follow have no heading of their own; SwapInFile sets the operation
    // itself.
    attempt.currentOperation = kNoOperation;

    std::string fontFile;
    if (!entry.FontName.empty()) {
      fontFile = FontFileName(context_, destination);
      // The old font is released before the swap, since a loaded font can keep its file in use.
      if (destinationExists) context_.system.shell.RemoveFont(fontFile);
    }

    TInstalled installed;
    installed.done = true;
    // From here on the old file is the swap's to keep or give back.
    const auto swapped = [&] { attributesBack.Dismiss(); };
    if (uninstaller && destinationExists) {
      swapped();
      // The program in use is the uninstaller of this very application;
      // the step puts this one in its place once the log is written.
      LogLine("Leaving temporary file in place for now.");
      // The context now holds the only record of this file. If a later step of the attempt throws,
      // installOneFile deletes it.
      context_.uninstaller.WaitingExe = temporary.HandOn();
      setAttributes(is64Bit, context_.uninstaller.WaitingExe, entry.Attribs);
    } else if (SwapInFile(context_, temporaryName, destination, is64Bit, entry.Options.Has(Opt::RestartReplace),
                          attempt.currentOperation, !madeHere(destination, is64Bit),
                          originalAttributes) == TSwapOutcome::WaitsForRestart) {
      // Dismissed only once the swap has returned. If it throws, the destination is still the old
      // file and gets its attributes back.
      swapped();
      LogLine("Leaving temporary file in place for now.");
      installed.waitsForRestart = true;
      installed.temporaryName = temporary.HandOn();
      // Given to the temporary file, which is the one that takes the destination's name at the
      // restart.
      setAttributes(is64Bit, installed.temporaryName, entry.Attribs);
    } else {
      swapped();
      // The temporary name has been moved away, so the guard must forget it; the returned name is
      // not needed.
      temporary.HandOn();
      // destinationExists was taken before the swap. A file that replaced an older one is not
      // entered, so a later entry's swap still treats it as one from before.
      if (!destinationExists) madeByThisStep_.insert(madeKey(destination, is64Bit));
      LogLine("Successfully installed the file.");
      // Recorded only when the file is in place. While it waits for a restart the destination
      // still holds the old contents, which must not be copied for another entry.
      if (fromSetupData) slots_.Record(size_t(entry.LocationEntry), destination, is64Bit);
      if (entry.Options.Has(Opt::DeleteAfterInstall)) context_.deleteFilesAtEnd.push_back({destination, is64Bit});
      setAttributes(is64Bit, destination, entry.Attribs);
    }

    if (!entry.FontName.empty()) {
      // Comes after the swap because the registration depends on whether the file is in place or
      // waits for a restart.
      RegisterFont(context_, entry.FontName, fontFile, installed.waitsForRestart);
      installed.fontFile = fontFile;
    }
    return installed;
  }

  // Files this step put where there was none: one that a later entry
  // replaces is no file of before, for the rollback to bring back.
  static std::string madeKey(const std::string& path, bool is64Bit) {
    // The same path can mean different files in the 32-bit and 64-bit views, so the view is part
    // of the key: "C:\App\A.dll" becomes "64:c:\app\a.dll" or "32:c:\app\a.dll".
    return (is64Bit ? "64:" : "32:") + AsciiLowerCase(path);
  }
  bool madeHere(const std::string& path, bool is64Bit) const {
    return madeByThisStep_.count(madeKey(path, is64Bit)) != 0;
  }

  void setAttributes(bool is64Bit, const std::string& path, uint32_t attributes) {
    // Zero means the entry asks for no attributes, and the file keeps those it has.
    if (attributes != 0) files_.SetAttributes(is64Bit, path, attributes);
  }

  // The flags of the uninstall record. Most copy the entry's options, but ExistedBefore and Font
  // state what was found and done, so a skipped file carries no Font flag even if the entry names
  // a font.
  int32_t recordFlags(const TSetupFileEntry& entry, bool is64Bit, bool existedBefore, const TInstalled& installed) {
    int32_t flags = 0;
    if (existedBefore) flags |= InstalledFileFlag::ExistedBefore;
    if (!installed.fontFile.empty()) flags |= InstalledFileFlag::Font;
    if (entry.Options.Has(Opt::RegisterServer)) flags |= InstalledFileFlag::ComServer;
    if (entry.Options.Has(Opt::RegisterTypeLib)) flags |= InstalledFileFlag::TypeLib;
    if (entry.Options.Has(Opt::UninsRestartDelete)) flags |= InstalledFileFlag::RestartDelete;
    if (entry.Options.Has(Opt::UninsRemoveReadOnly)) flags |= InstalledFileFlag::RemoveReadOnly;
    if (is64Bit) flags |= InstalledFileFlag::NoRedirection;
    return flags;
  }

  // The strings are told apart by position alone, so their order must stay: destination, temporary
  // name, font name, font file. The ones that do not apply are empty, and the font name is given
  // only when a font was registered.
  void appendFileRecord(const std::string& destination, const TSetupFileEntry& entry, const TInstalled& installed,
                        int32_t flags) {
    const std::string fontName = installed.fontFile.empty() ? std::string() : entry.FontName;
    context_.log->AppendRecord(utDeleteInstalledFile,
                               {destination, installed.temporaryName, fontName, installed.fontFile}, flags);
  }

  void afterInstallOrSkip(const TSetupFileEntry& entry, bool is64Bit, const std::string& destination,
                          bool existedBefore, const TInstalled& installed) {
    const bool uninstaller = isUninstaller(entry);
    const int32_t flags = recordFlags(entry, is64Bit, existedBefore, installed);
    if (installed.done) {
      if (uninstaller) {
        // The uninstaller gets no file record here; the later steps learn from this flag that it
        // was written.
        context_.uninstaller.Written = true;
      } else if (!entry.Options.Has(Opt::UninsNeverUninstall) && !entry.Options.Has(Opt::SharedFile)) {
        appendFileRecord(destination, entry, installed, flags);
      }
    }

    if ((entry.Options.Has(Opt::RegisterServer) || entry.Options.Has(Opt::RegisterTypeLib)) &&
        fileExists(is64Bit, destination)) {
      // With both options set, the file is queued as a type library only.
      const bool typeLibrary = entry.Options.Has(Opt::RegisterTypeLib);
      LogLine(typeLibrary ? "Will register the file (a type library) later."
                          : "Will register the file (a DLL/OCX) later.");
      context_.registrationQueue.push_back(
          {destination, is64Bit, typeLibrary, entry.Options.Has(Opt::NoRegError)});
    }
    if (entry.Options.Has(Opt::SharedFile)) {
      LogLine(is64Bit ? "Incrementing shared file count (64-bit)." : "Incrementing shared file count (32-bit).");
      // Counted even when the existing file was kept, since this application now uses it too. Each
      // increment is paired with a record below, through which the uninstaller gives it back.
      AddSharedFileUse(context_.system.registry, is64Bit ? TRegView::View64 : TRegView::View32, destination,
                       existedBefore);
      if (entry.Options.Has(Opt::UninsNeverUninstall)) {
        // The file itself stays at uninstall, so the record covers only the count.
        context_.log->AppendRecord(utSharedCountRelease, {destination}, is64Bit ? kSharedCountView64 : 0);
      } else {
        // The file record of a shared file is written here and not above, so that there is just
        // one and it carries the count's flags.
        int32_t sharedFlags = flags | InstalledFileFlag::SharedFile;
        if (is64Bit) sharedFlags |= InstalledFileFlag::SharedCount64;
        if (entry.Options.Has(Opt::UninsNoSharedFilePrompt)) sharedFlags |= InstalledFileFlag::NoSharedFilePrompt;
        appendFileRecord(destination, entry, installed, sharedFlags);
      }
    }

    if (installed.done && entry.PermissionsEntry >= 0) {
      // A file waiting for a restart is still under its temporary name; the destination is the old
      // file, whose permissions are not to be changed.
      const std::string& target = installed.waitsForRestart ? installed.temporaryName : destination;
      if (fileExists(is64Bit, target)) {
        LogLineFmt("Setting permissions on file: %s", target.c_str());
        const std::vector<TPermissionEntry> permissions = PermissionSetEntries(context_.data, entry.PermissionsEntry);
        if (!context_.services.GrantPermissionOnFile(is64Bit, target, permissions)) {
          // Logged only, as for folders: the file stays installed.
          LogLine("Failed to set permissions on file.");
        }
      }
    }
  }

  TInstallContext& context_;
  SystemFiles& files_;
  TFileSlots slots_;
  // Keys from madeKey of the files put where there was none; SwapInFile is told through madeHere
  // that replacing one of these is not replacing a file from before.
  std::set<std::string> madeByThisStep_;
};

// Without a stored index list, or beyond its end, the entry's own position is used.
uint32_t storedIndex(const TSetupData& data, size_t index) {
  return index < data.StoredIndices.Files.size() ? data.StoredIndices.Files[index] : uint32_t(index);
}

}  // namespace

// Sets the bar's full length, counting 1000 for each shortcut and 1000 each for non-empty INI and
// registry lists. Three shortcuts, some INI entries, no registry entries and 5000 bytes of files
// make 9000.
void SetInstallProgressMaximum(TInstallContext& context) {
  const TSetupData& data = context.data;
  uint64_t total = 1000 * uint64_t(data.Shortcuts.size());
  if (!data.IniEntries.empty()) total += 1000;
  if (!data.RegistryEntries.empty()) total += 1000;
  for (const TSetupFileEntry& entry : data.Files) {
    // Must stay the same test as the first one in InstallFileEntries; if they differed, the bar
    // would stop short of the maximum or run past it.
    if (ShouldProcessFileEntry(entry, context.conditions, false, nullptr)) total += countedSize(data, entry);
  }
  context.progress.SetMaximum(total);
}

void InstallFileEntries(TInstallContext& context) {
  const TSetupData& data = context.data;
  TInstallProgress& progress = context.progress;
  // One installer for all entries, or data could not be reused from an earlier entry and files
  // made by this step would be taken for older ones.
  TFileEntryInstaller installer(context);
  for (size_t i = 0; i < data.Files.size(); i++) {
    const TSetupFileEntry& entry = data.Files[i];
    // Counted in the total, so it moves the bar by its size whatever comes.
    if (!ShouldProcessFileEntry(entry, context.conditions, false, nullptr)) continue;
    const uint64_t before = progress.Value();
    const uint64_t size = countedSize(data, entry);
    // A second, stricter test made when the entry's turn comes. An entry that passes only the
    // first is not installed, but its size is in the total, so the bar jumps by it below.
    if (ShouldProcessFileEntry(entry, context.conditions, true, &context.currentFileName)) {
      context.services.DebugNotifyEntry(TInstallEntryKind::File, int32_t(storedIndex(data, i)));
      // Set before the BeforeInstall call, so the script already sees this entry's name there. It
      // is the stored DestName with its constants unexpanded.
      context.currentFileName = entry.DestName;
      RunEntryInstallCall(entry.BeforeInstall, context.conditions);
      installer.InstallEntry(entry);
      // External files may add up to less than the entry's counted size. With 100 counted and 70
      // found, this moves the bar by the missing 30.
      if (progress.Value() != before + size) progress.Set(before + size);
      RunEntryInstallCall(entry.AfterInstall, context.conditions);
    } else if (progress.Value() != before + size) {
      progress.Set(before + size);
    }
  }
}
