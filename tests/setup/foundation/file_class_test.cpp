// The file object and the text reader and writer: dispositions and their
// error codes, exact reads, 64-bit positions, line ends across buffer refills
// and the writer's rule for continuing an existing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/fault_sweep.h"
#include "tests/common/raised_text.h"
#include "tests/common/test_paths.h"

namespace {

// Tests TFile and the text reader and writer built on files, first on real scratch files and then
// on a fake file system whose calls can be made to fail. Most tests write a file, run one
// operation and compare the bytes left on disk or the code that RaisedFileErrorCode takes from the
// raised error, 0 meaning none. Objects live in inner scopes or lambdas, so they are closed before
// the file is read back. The fault tests arm a failing call with FailCall, or let RunFaultSweep
// move the failure through the calls of an operation.
std::vector<std::string> readAllLines(const std::string& path) {
  TTextFileReader reader(RealSystemFiles(), path);
  std::vector<std::string> lines;
  while (!reader.Eof()) lines.push_back(reader.ReadLine());
  return lines;
}

// A null pointer, so that "no file" stays distinct from "", an existing file without content.
constexpr const char* kMissing = nullptr;

}  // namespace

TEST(FileClass, DispositionsOpenCreateOrRefuse) {
  struct Case {
    const char* what;
    const char* before;  // kMissing: no file
    FileCreateDisposition disposition;
    uint32_t code;
    const char* after;  // the content once opened and closed
  };
  // Only the two dispositions that need an existing file fail on a missing one, and only CreateNew
  // fails on an existing one. A refused open must leave the old content, or the absence of a file,
  // as it was.
  const Case cases[] = {
      {"create new on existing", "old", FileCreateDisposition::CreateNew, kErrorFileExists, "old"},
      {"create new on missing", kMissing, FileCreateDisposition::CreateNew, 0, ""},
      {"open existing on missing", kMissing, FileCreateDisposition::OpenExisting, kErrorFileNotFound, kMissing},
      {"open existing keeps", "old", FileCreateDisposition::OpenExisting, 0, "old"},
      {"truncate existing on missing", kMissing, FileCreateDisposition::TruncateExisting, kErrorFileNotFound,
       kMissing},
      {"truncate existing empties", "old", FileCreateDisposition::TruncateExisting, 0, ""},
      {"create always empties", "old", FileCreateDisposition::CreateAlways, 0, ""},
      {"create always on missing", kMissing, FileCreateDisposition::CreateAlways, 0, ""},
      {"open always keeps", "old", FileCreateDisposition::OpenAlways, 0, "old"},
      {"open always on missing", kMissing, FileCreateDisposition::OpenAlways, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so no file from an earlier row can change the outcome.
    ScratchDir dir;
    const std::string path = dir.file("f.bin");
    if (c.before != kMissing) WriteWholeFile(path, c.before);
    // The TFile ends with the lambda. It was opened without sharing, so the check of the content
    // below could be refused if it were still open.
    EXPECT_EQ(RaisedFileErrorCode(
                  [&] { TFile f(RealSystemFiles(), path, c.disposition, FileAccess::ReadWrite, FileSharing::None); }),
              c.code);
    if (c.after == kMissing) {
      // Shows that the failed open left no file behind; OpenExisting does not create one itself.
      EXPECT_EQ(RaisedFileErrorCode([&] {
                  TFile f(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read,
                          FileSharing::Read);
                }),
                kErrorFileNotFound);
    } else {
      EXPECT_EQ(ReadWholeFile(path), c.after);
    }
  }
}

TEST(FileClass, FailedOpensCarryTheWindowsCode) {
  ScratchDir dir;
  const std::string missingFolderFile = AddPathSeparator(dir.file("nofolder")) + "f";
  struct Case {
    const char* what;
    std::string path;
    FileCreateDisposition disposition;
    FileAccess access;
    uint32_t code;
  };
  // A missing parent folder gives "path not found", unlike the "file not found" of a missing file
  // in an existing folder.
  const Case cases[] = {
      {"open in missing folder", missingFolderFile, FileCreateDisposition::OpenExisting, FileAccess::Read,
       kErrorPathNotFound},
      {"create in missing folder", missingFolderFile, FileCreateDisposition::CreateNew, FileAccess::Write,
       kErrorPathNotFound},
      {"folder as a file", dir.path(), FileCreateDisposition::OpenExisting, FileAccess::Read, kErrorAccessDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(
        RaisedFileErrorCode([&] { TFile f(RealSystemFiles(), c.path, c.disposition, c.access, FileSharing::ReadWrite); }),
        c.code);
  }
}

TEST(FileClass, AccessModeIsEnforced) {
  ScratchDir dir;
  const std::string path = dir.file("f.bin");
  WriteWholeFile(path, "abc");
  {
    TFile reading(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read,
                  FileSharing::ReadWrite);
    // The open itself succeeds; the error comes from the call that the access mode does not allow.
    EXPECT_EQ(RaisedFileErrorCode([&] { reading.WriteBuffer("x", 1); }), kErrorAccessDenied);
#ifndef _WIN32
    // Windows refuses with 5 as well; Wine answers 87.
    EXPECT_EQ(RaisedFileErrorCode([&] { reading.Truncate(); }), kErrorAccessDenied);
#endif
  }
  {
    TFile writing(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Write,
                  FileSharing::ReadWrite);
    char c;
    EXPECT_EQ(RaisedFileErrorCode([&] { writing.Read(&c, 1); }), kErrorAccessDenied);
  }
  // Covers both blocks: neither the refused write nor the refused truncation changed the content.
  EXPECT_EQ(ReadWholeFile(path), "abc");
}

TEST(FileClass, ReadBufferRaisesEndOfFileOnAShortRead) {
  ScratchDir dir;
  const std::string path = dir.file("f.bin");
  WriteWholeFile(path, "12345");
  TFile f(RealSystemFiles(), path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  char buffer[8] = {};
  f.ReadBuffer(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "123");
  // Three of the five bytes are consumed, so asking for three more finds only two. ReadBuffer
  // treats that as an error, while Read below just returns the smaller count.
  EXPECT_EQ(RaisedFileErrorCode([&] { f.ReadBuffer(buffer, 3); }), kErrorHandleEof);
  // An explicit seek, so the rest does not depend on where the failed read left the position.
  f.Seek(1);
  EXPECT_EQ(f.Read(buffer, 8), 4u);
  EXPECT_EQ(std::string(buffer, 4), "2345");
  // At the end, Read returns 0 and raises nothing.
  EXPECT_EQ(f.Read(buffer, 8), 0u);
}

TEST(FileClass, PositionsAndSizesAreSixtyFourBit) {
  ScratchDir dir;
  const std::string path = dir.file("big.bin");
  TFile f(RealSystemFiles(), path, FileCreateDisposition::CreateNew, FileAccess::ReadWrite, FileSharing::None);
  f.WriteBuffer("hello", 5);
  EXPECT_EQ(f.Position(), 5u);
  f.Seek(2);
  // Truncate cuts at the current position: five bytes written, then a seek to 2, leave a size of 2
  // and the position unmoved.
  f.Truncate();
  EXPECT_EQ(f.Size(), 2u);
  EXPECT_EQ(f.Position(), 2u);

  // Past 4 GiB: a file with a hole, cheap on every file system the tests meet.
  const uint64_t beyondFourGiB = (uint64_t{5} << 30) + 7;
  // The offset is 5 GiB + 7 = 5368709127, which does not fit in 32 bits.
  f.Seek(beyondFourGiB);
  EXPECT_EQ(f.Position(), beyondFourGiB);
  f.WriteBuffer("z", 1);
  EXPECT_EQ(f.Size(), beyondFourGiB + 1);
  // The size, 5368709128, is held at the largest signed 32-bit value. Merely dropping the high
  // bits would have given 1073741832, a plausible but wrong size.
  EXPECT_EQ(f.CappedSize(), 0x7FFFFFFFu);
  f.Seek(beyondFourGiB);
  char c = 0;
  f.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'z');
  f.Seek(0);
  f.SeekToEnd();
  EXPECT_EQ(f.Position(), beyondFourGiB + 1);

  f.Seek(3);
  f.Truncate();
  EXPECT_EQ(f.Size(), 3u);
  // Below the cap the real size comes through unchanged.
  EXPECT_EQ(f.CappedSize(), 3u);
  f.Seek(0);
  char head[3];
  f.ReadBuffer(head, 3);
  // Only "he" was left by the first truncation, so the third byte comes from the hole and reads as
  // zero. The explicit length keeps that NUL in the expected string.
  EXPECT_EQ(std::string(head, 3), std::string("he\0", 3));
}

TEST(FileClass, RedirectionOffFailsWithErrorOneWithoutTheSwitch) {
  // Has to run before the availability of the switch is asked for below.
  InitRedirectionSwitch();
  ScratchDir dir;
  const std::string path = dir.file("r.txt");
  const uint32_t code = RaisedFileErrorCode([&] {
    TFile f(RealSystemFiles(), true, path, FileCreateDisposition::CreateNew, FileAccess::Write, FileSharing::None);
  });
  // Opens the file that the TFile above has just created, so the order of these two matters when
  // the switch is available.
  const uint32_t readerCode = RaisedFileErrorCode([&] { TTextFileReader r(RealSystemFiles(), true, path); });
  const uint32_t writerCode = RaisedFileErrorCode(
      [&] { TTextFileWriter w(RealSystemFiles(), true, dir.file("w.txt"), FileCreateDisposition::CreateAlways); });
  // Whether the switch exists depends on the system running the test, so both outcomes are
  // accepted, but all three classes must agree.
  if (RedirectionSwitchAvailable()) {
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(readerCode, 0u);
    EXPECT_EQ(writerCode, 0u);
  } else {
    EXPECT_EQ(code, kErrorInvalidFunction);
    EXPECT_EQ(readerCode, kErrorInvalidFunction);
    EXPECT_EQ(writerCode, kErrorInvalidFunction);
    // The call was not made on the redirected path either.
    EXPECT_EQ(RaisedFileErrorCode([&] {
                TFile f(RealSystemFiles(), false, path, FileCreateDisposition::OpenExisting, FileAccess::Read,
                        FileSharing::Read);
              }),
              kErrorFileNotFound);
  }
  // OpenAlways suits both branches, since the file may or may not exist by now. With the flag
  // false the open works whether or not the switch is available.
  TFile plain(RealSystemFiles(), false, path, FileCreateDisposition::OpenAlways, FileAccess::Write, FileSharing::None);
  plain.WriteBuffer("ok", 2);
}

TEST(TextFileReader, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> lines;
  };
  // Lengths chosen around the reader's 4096-byte buffer: after 4095 characters a CR is the last
  // byte of the first buffer and its LF the first byte of the second. After 4096, the line end
  // starts the second buffer.
  const std::string x4095(4095, 'x');
  const std::string x4096(4096, 'x');
  // More than two buffers (8192 bytes), so one line has to be put together from several refills.
  const std::string long9000(9000, 'q');
  // A CR takes a directly following LF with it; any other CR or LF ends a line alone. So
  // "\r\n\n\r" is three empty lines: CR LF, LF, CR. A line end at the very end of the file starts
  // no further line. In the row that exactly fills the buffer, 4094 characters and CR LF make 4096
  // bytes.
  const Case cases[] = {
      {"empty file", "", {}},
      {"no line end", "abc", {"abc"}},
      {"CR", "a\rb", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"CR LF", "a\r\nb", {"a", "b"}},
      {"LF CR is two", "a\n\rb", {"a", "", "b"}},
      {"final CR LF adds no line", "a\r\n", {"a"}},
      {"ends in CR", "a\r", {"a"}},
      {"ends in LF", "a\n", {"a"}},
      {"only line ends", "\r\n\n\r", {"", "", ""}},
      {"CR LF split by the refill", x4095 + "\r\nb", {x4095, "b"}},
      {"CR last byte of the first buffer, no LF", x4095 + "\rb", {x4095, "b"}},
      {"CR last byte of the whole file", x4095 + "\r", {x4095}},
      {"CR LF exactly filling the buffer", x4095.substr(1) + "\r\n" + "b", {x4095.substr(1), "b"}},
      {"LF first byte of the second buffer", x4096 + "\nb", {x4096, "b"}},
      {"CR first byte of the second buffer", x4096 + "\r\nb\r", {x4096, "b"}},
      {"line longer than two buffers", "a\n" + long9000 + "\r\nz", {"a", long9000, "z"}},
      {"bytes above 0x7F and NUL", std::string("\xE9\0\xFF\r\n", 5), {std::string("\xE9\0\xFF", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.file("t.txt");
    WriteWholeFile(path, c.content);
    EXPECT_EQ(readAllLines(path), c.lines);
  }
}

TEST(TextFileReader, ReadingPastTheEndRaisesEndOfFile) {
  ScratchDir dir;
  const std::string path = dir.file("t.txt");
  WriteWholeFile(path, "one\r\n");
  TTextFileReader reader(RealSystemFiles(), path);
  EXPECT_FALSE(reader.Eof());
  EXPECT_EQ(reader.ReadLine(), "one");
  EXPECT_TRUE(reader.Eof());
  // Reading past the end raises rather than returning an empty line, which could be mistaken for a
  // real one. Callers need to test Eof first, and the failed read leaves Eof true.
  EXPECT_EQ(RaisedFileErrorCode([&] { reader.ReadLine(); }), kErrorHandleEof);
  EXPECT_TRUE(reader.Eof());

  WriteWholeFile(dir.file("empty.txt"), "");
  TTextFileReader empty(RealSystemFiles(), dir.file("empty.txt"));
  // True before any read, so a loop on Eof yields no lines for an empty file.
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(RaisedFileErrorCode([&] { empty.ReadLine(); }), kErrorHandleEof);
}

TEST(TextFileReader, MissingFileRaisesNotFound) {
  ScratchDir dir;
  EXPECT_EQ(RaisedFileErrorCode([&] { TTextFileReader r(RealSystemFiles(), dir.file("none.txt")); }), kErrorFileNotFound);
}

TEST(TextFileWriter, ContinuesAnExistingFileOnANewLine) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  };
  // What goes in before the new text depends on the last byte: nothing after LF or in an empty
  // file, only LF after a lone CR to complete the pair, and CR LF after anything else.
  const Case cases[] = {
      {"empty file", "", "new\r\n"},
      {"ends in CR", "a\r", "a\r\nnew\r\n"},
      {"ends in LF", "a\n", "a\nnew\r\n"},
      {"ends in CR LF", "a\r\n", "a\r\nnew\r\n"},
      {"ends in other text", "a", "a\r\nnew\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir.file("w.txt");
    WriteWholeFile(path, c.before);
    {
      // The inner scope destroys the writer, and so closes the file, before the content is
      // compared.
      TTextFileWriter writer(RealSystemFiles(), path, FileCreateDisposition::OpenAlways);
      writer.WriteLine("new");
    }
    EXPECT_EQ(ReadWholeFile(path), c.after);
  }
}

TEST(TextFileWriter, ChecksTheLastByteOnlyBeforeTheFirstWrite) {
  ScratchDir dir;
  const std::string path = dir.file("w.txt");
  WriteWholeFile(path, "a");
  {
    TTextFileWriter writer(RealSystemFiles(), path, FileCreateDisposition::OpenExisting);
    // Here the file still ends in "a", so CR LF goes in first. The next Write follows "x", which
    // is no line end either, but must continue the same line and give "xy".
    writer.Write("x");
    writer.Write("y");
    // An empty WriteLine adds only the line end, which finishes "xy".
    writer.WriteLine("");
    writer.WriteLine("z");
  }
  EXPECT_EQ(ReadWholeFile(path), "a\r\nxy\r\nz\r\n");
}

TEST(TextFileWriter, CreateAlwaysStartsAfresh) {
  ScratchDir dir;
  const std::string path = dir.file("w.txt");
  WriteWholeFile(path, "old text");
  {
    TTextFileWriter writer(RealSystemFiles(), path, FileCreateDisposition::CreateAlways);
    writer.WriteLine("1");
  }
  EXPECT_EQ(ReadWholeFile(path), "1\r\n");
  // OpenExisting does not fall back to creating the file.
  EXPECT_EQ(RaisedFileErrorCode([&] {
              TTextFileWriter w(RealSystemFiles(), dir.file("none.txt"), FileCreateDisposition::OpenExisting);
            }),
            kErrorFileNotFound);
}

TEST(TextFile, WriterOutputReadsBackLineByLine) {
  ScratchDir dir;
  const std::string path = dir.file("rt.txt");
  std::vector<std::string> lines;
  // With their line ends the 700 lines take 6890 bytes, so reading them back crosses a 4096-byte
  // buffer boundary in the middle of the text.
  for (int i = 0; i < 700; ++i) lines.push_back("line " + std::to_string(i));
  {
    TTextFileWriter writer(RealSystemFiles(), path, FileCreateDisposition::CreateNew);
    for (const auto& line : lines) writer.WriteLine(line);
  }
  EXPECT_EQ(readAllLines(path), lines);
}

// --- Failing calls, on the fake files facet --------------------------------

namespace {
const char kFakeFile[] = "C:\\text.txt";

std::string fakeContents(const FakeSystemApi& system, const std::string& name) {
  const auto it = system.nodes.find(FakeSystemApi::Norm(name));
  // A marker instead of an empty string, so a missing file cannot pass for an empty one in a
  // comparison.
  return it == system.nodes.end() ? std::string("(missing)") : it->second.contents;
}

// The attempt raised the file error of the injected code.
void expectInjectedFileError(const FaultAttempt& attempt, uint32_t code) {
  // Only EFileError is caught; an exception of another type leaves the helper and is not accepted
  // as the expected failure.
  try {
    if (attempt.thrown) std::rethrow_exception(attempt.thrown);
    ADD_FAILURE() << "the failed call raised nothing";
  } catch (const EFileError& e) {
    EXPECT_EQ(e.code(), code);
  }
}
}  // namespace

TEST(FileFaults, FailingWriteInTheMiddleRaisesItsCode) {
  FakeSystemApi system;
  TTextFileWriter writer(system.api().files, kFakeFile, FileCreateDisposition::CreateNew);
  writer.WriteLine("first");
  // Past the first line each line is one write; the second from now fails.
  system.FailCall(FakeFacet::Files, 2, kErrorDiskFull);
  writer.WriteLine("second");
  EXPECT_EQ(RaisedFileErrorCode([&] { writer.WriteLine("third"); }), kErrorDiskFull);
  // The injected failure hits one call only, and the writer stays usable after it: "fourth"
  // directly follows "second", with nothing left of "third".
  writer.WriteLine("fourth");
  EXPECT_EQ(fakeContents(system, kFakeFile), "first\r\nsecond\r\nfourth\r\n");
}

TEST(FileFaults, FailingReadOrOpenRaisesItsCode) {
  FakeSystemApi system;
  // The first line is longer than one 4096-byte buffer, so ReadLine cannot finish it without a
  // second read.
  system.addFile(kFakeFile, std::string(5000, 'a') + "\r\nb\r\n");
  TTextFileReader reader(system.api().files, kFakeFile);
  ASSERT_FALSE(reader.Eof());                                // the first buffer is in
  system.FailCall(FakeFacet::Files, 1, kErrorAccessDenied);  // the refill after it fails
  EXPECT_EQ(RaisedFileErrorCode([&] { reader.ReadLine(); }), kErrorAccessDenied);
  // The open fails; nothing is created.
  system.FailCall(FakeFacet::Files, 1, kErrorAccessDenied);
  EXPECT_EQ(
      RaisedFileErrorCode([&] { TTextFileWriter w(system.api().files, "C:\\new.txt", FileCreateDisposition::CreateNew); }),
      kErrorAccessDenied);
  // The error came before the file was made, so CreateNew left no empty file behind.
  EXPECT_FALSE(system.exists("C:\\new.txt"));
}

// Appending to a file that does not end in a line break: whichever call
// fails, its code is raised, the earlier text stays as it was at the start
// of the file and no handle is left open.
TEST(FileFaults, EveryFailingCallOfAnAppendKeepsTheEarlierText) {
  FakeSystemApi system;
  const std::string earlier = "kept line\r\nno line end";
  const std::string added = std::string(3000, 'x');
  FaultSweep sweep;
  // Puts the earlier text back before an attempt, since the previous one may already have appended
  // to the file.
  sweep.setUp = [&] { system.addFile(kFakeFile, earlier); };
  sweep.operation = [&] {
    // Local to the operation, so a raised error destroys the writer before afterFailure counts the
    // open files.
    TTextFileWriter writer(system.api().files, kFakeFile, FileCreateDisposition::OpenExisting);
    writer.WriteLine(added);
    writer.WriteLine("last");
  };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    expectInjectedFileError(attempt, kErrorDiskFull);
    EXPECT_EQ(system.OpenFiles(), 0u);
    // Only the beginning is compared: a late failure may leave the added line break or the first
    // new line behind the earlier text.
    EXPECT_EQ(fakeContents(system, kFakeFile).substr(0, earlier.size()), earlier);
  };
  sweep.afterSuccess = [&] { EXPECT_EQ(fakeContents(system, kFakeFile), earlier + "\r\n" + added + "\r\nlast\r\n"); };
  // The lower bound guards against a sweep that ends early and so tests too few failures.
  EXPECT_GE(RunFaultSweep(
                FakeSystemFaults([&]() -> FakeSystemApi& { return system; }, kErrorDiskFull, FakeFacet::Files), sweep),
            5u)
      << "open, size, seek, read, seek to the end, two writes";
}

// A read that fails is never taken for the end of the file.
TEST(FileFaults, EveryFailingCallOfReadingRaisesInsteadOfEndingEarly) {
  FakeSystemApi system;
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; i < 600; ++i) {  // several 4096-byte buffers
    lines.push_back("line " + std::to_string(i));
    // Alternates LF and CR LF, so both kinds of line end are read while calls fail.
    text += lines.back() + (i % 2 ? "\n" : "\r\n");
  }
  system.addFile(kFakeFile, text);
  std::vector<std::string> read;
  FaultSweep sweep;
  // The vector outlives the attempts, so lines from an earlier one have to be dropped.
  sweep.setUp = [&] { read.clear(); };
  sweep.operation = [&] {
    TTextFileReader reader(system.api().files, kFakeFile);
    while (!reader.Eof()) read.push_back(reader.ReadLine());
  };
  sweep.afterFailure = [&](const FaultAttempt& attempt) {
    expectInjectedFileError(attempt, kErrorAccessDenied);
    EXPECT_EQ(system.OpenFiles(), 0u);
    // Has to come before std::equal, which would run past the end of lines if more had been read
    // than written.
    ASSERT_LE(read.size(), lines.size());
    EXPECT_TRUE(std::equal(read.begin(), read.end(), lines.begin())) << "lines before the failure are whole";
  };
  sweep.afterSuccess = [&] { EXPECT_EQ(read, lines); };
  // The text is 5590 bytes, so it takes the open and at least two reads: three calls that can
  // fail.
  EXPECT_GE(
      RunFaultSweep(FakeSystemFaults([&]() -> FakeSystemApi& { return system; }, kErrorAccessDenied, FakeFacet::Files),
                    sweep),
      3u);
}
