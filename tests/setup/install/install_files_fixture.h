// An install step's context over the fake system, services and page, with
// an uninstall log that keeps its records, the log lines caught as they are
// written and the message boxes answered from a queue.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "setup/data/extract.h"
#include "setup/foundation/log_file.h"
#include "setup/foundation/logged_message_box.h"
#include "setup/foundation/system_text.h"
#include "setup/install/install_context.h"
#include "setup/install/install_files.h"
#include "setup/uninstall/uninstall_log.h"
#include "tests/common/fake_install_services.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"
#include "tests/setup/install/install_fakes.h"
#include "tools/setupwriter/chunk_writer.h"
#include "tools/setupwriter/slice_writer.h"

namespace install_test {

class RecordingUninstallLog : public TUninstallLog {
 public:
  void ReportRecordError() override {}
};

// One record as the tests compare them: type, strings and ExtraData.
struct Record {
  uint16_t typ;
  std::vector<std::string> strings;
  int32_t extra;
  bool operator==(const Record&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Record& r) {
  out << "{" << r.typ << ",";
  for (const std::string& s : r.strings) out << " \"" << s << "\"";
  return out << ", 0x" << std::hex << r.extra << std::dec << "}";
}

// The boxes shown, and the answers the next ones give (an empty queue
// answers with the box's default, as a suppressed box does).
struct MessageBoxes {
  std::vector<std::string> shown;  // UTF-8 texts
  std::deque<int> answers;
};
inline MessageBoxes*& ActiveBoxes() {
  static MessageBoxes* boxes = nullptr;
  return boxes;
}
inline int AnswerBox(const std::u16string& text, const std::u16string&, uint32_t type) {
  MessageBoxes& boxes = *ActiveBoxes();
  boxes.shown.push_back(Utf16ToUtf8(text));
  if (!boxes.answers.empty()) {
    const int answer = boxes.answers.front();
    boxes.answers.pop_front();
    return answer;
  }
  switch (type & 0x0F) {
    case MsgBox::kYesNo:
      return (type & MsgBox::kDefButton2) != 0 ? MsgBox::kIdNo : MsgBox::kIdYes;
    case MsgBox::kAbortRetryIgnore:
      return MsgBox::kIdAbort;
    default:
      return MsgBox::kIdOk;
  }
}

struct InstallFixture {
  InstallFixture() {
    // Compiled once: sweeps make a fixture for every attempt.
    static const bool loaded = (LoadEnglishMessages(), true);
    (void)loaded;
    system.addDir("C:\\");
    system.addDir("C:\\Windows");
    system.addDir("C:\\Windows\\System32");
    system.addDir("C:\\Windows\\Fonts");
    context = std::make_unique<TInstallContext>(data, constants, system.api(), services, ui);
    context->log = &log;
    ActiveBoxes() = &boxes;
    SetMessageBoxShower(AnswerBox);
    SetMessageBoxesSuppressed(false);
    SetLogDebuggerSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // A fixture made while this one lives (a sweep's next attempt) keeps the
  // boxes and the log: a box must never reach the screen.
  ~InstallFixture() {
    if (ActiveBoxes() != &boxes) return;
    SetLogDebuggerSink({});
    SetMessageBoxShower(nullptr);
    ActiveBoxes() = nullptr;
  }

  std::vector<Record> records() const {
    std::vector<Record> out;
    for (const TUninstallRecord& r : log.Records()) out.push_back({r.Typ, r.Strings(), r.ExtraData});
    return out;
  }

  FakeSystemApi system;
  SystemLookups lookups{system.api()};
  TConstants constants{TConstantValues{}, lookups};
  FakeInstallServices services{system};
  FakeInstallUi ui;
  TSetupData data;
  RecordingUninstallLog log;
  MessageBoxes boxes;
  std::vector<std::string> lines;
  std::unique_ptr<TInstallContext> context;
};

// 2024-05-06 07:08:09.123 UTC, the time of our files, and times around it.
inline constexpr uint64_t kOurTime = 0x1da9f84267f5730;
inline constexpr char kOurTimeText[] = "2024-05-06 07:08:09.123";
inline constexpr uint64_t kHour = 36000000000ull;

struct OurFile {
  OurFile(std::string contents, std::optional<std::pair<uint32_t, uint32_t>> version = std::nullopt,
          uint64_t time = kOurTime, bool utc = true)
      : contents(std::move(contents)), version(version), time(time), utc(utc) {}
  std::string contents;
  std::optional<std::pair<uint32_t, uint32_t>> version;
  uint64_t time;
  bool utc;  // else the time is stored as local time
};

// A setup whose file data lies in C:\Setup of the fake system, read by the
// real extractor through the fake's facets, with the application folder
// C:\App.
struct FileEntriesFixture : InstallFixture {
  FileEntriesFixture() {
    system.addDir("C:\\Setup");
    system.addDir("C:\\App");
    // The data written by the setup writer, then given to the fake.
    context->extractor = [this]() -> TFileExtractor& {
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

  // One LZMA chunk holding the files (stored when compressed is false); the
  // locations are the setup's.
  void writeData(const std::vector<OurFile>& files, bool compressed = true) {
    ScratchDir scratch;
    {
      TSliceWriter slices(scratch.path(), "setup", 1, 0);
      TFileDataOptions options;
      options.CompressMethod = kCompressLzma;
      options.Compressor.level = 6;
      options.Compressor.dictionarySize = 1 << 16;
      TChunkWriter writer(slices, options);
      writer.BeginChunk(compressed, false);
      for (const OurFile& file : files) {
        TSetupFileLocationEntry entry;
        entry.TimeStamp = file.time;
        if (file.utc) entry.Flags.Include(TSetupFileLocationFlag::TimeStampInUTC);
        if (file.version) {
          entry.Flags.Include(TSetupFileLocationFlag::VersionInfoValid);
          entry.FileVersionMS = file.version->first;
          entry.FileVersionLS = file.version->second;
        }
        size_t at = 0;
        writer.AddFile(
            [&](void* buffer, uint32_t count) {
              const size_t n = std::min<size_t>(count, file.contents.size() - at);
              file.contents.copy(static_cast<char*>(buffer), n, at);
              at += n;
              return uint32_t(n);
            },
            entry);
      }
      writer.EndChunk();
      slices.Finish();
      data.FileLocations = writer.Locations();
    }
    for (const auto& item : std::filesystem::directory_iterator(scratch.path())) {
      system.addFile("C:\\Setup\\" + item.path().filename().string(), ReadWholeFile(item.path().string()));
    }
  }

  // The data another fixture wrote, without writing it again.
  void useDataOf(const FileEntriesFixture& other) {
    data.FileLocations = other.data.FileLocations;
    for (const auto& [name, node] : other.system.nodes) {
      if (name.rfind("c:\\setup\\", 0) == 0) system.nodes[name] = node;
    }
  }

  TSetupFileEntry& addEntry(int32_t location, const std::string& destName,
                            std::initializer_list<TSetupFileOption> options = {}) {
    TSetupFileEntry entry;
    entry.LocationEntry = location;
    entry.DestName = destName;
    entry.Options.Include(TSetupFileOption::CustomDestName);
    for (TSetupFileOption option : options) entry.Options.Include(option);
    data.Files.push_back(entry);
    return data.Files.back();
  }

  void install() {
    SetInstallProgressMaximum(*context);
    InstallFileEntries(*context);
  }

  // An existing file with a version (nullopt: none) and a last-write time.
  void addExisting(const std::string& path, const std::string& contents,
                   std::optional<std::pair<uint32_t, uint32_t>> version, uint64_t time,
                   uint32_t attributes = kFileAttributeArchive) {
    system.addFile(path, contents, attributes);
    system.nodes[FakeSystemApi::Norm(path)].lastWrite = time;
    if (version) system.fileVersions[FakeSystemApi::Norm(path)] = *version;
  }

  std::string contents(const std::string& path) const {
    const auto it = system.nodes.find(FakeSystemApi::Norm(path));
    return it == system.nodes.end() ? "(missing)" : it->second.contents;
  }

  // The log lines without those of the message boxes, which boxes.shown keeps.
  std::vector<std::string> decisionLines() const {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
      if (line.rfind("Message box (", 0) == 0 || line.rfind("User chose ", 0) == 0 ||
          line.rfind("Defaulting to ", 0) == 0) {
        continue;
      }
      out.push_back(line);
    }
    return out;
  }

  // Every name in the fake that ends in ".tmp".
  std::vector<std::string> temporaryFiles() const {
    std::vector<std::string> out;
    for (const auto& [name, node] : system.nodes) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) out.push_back(name);
    }
    return out;
  }

  std::unique_ptr<TFileExtractor> extractor;
};

}  // namespace install_test
