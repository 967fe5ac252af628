// "Get Clipboard" and "Set Clipboard" through the real program with real
// clipboard data, put there by clipboard_feeder in a process of its own:
// text, 8/24/32-bit bitmaps, metafile pictures, an empty clipboard and one
// that another program holds open. The JPEG written is read back by WIC.
// The clipboard is the whole session's, so these tests run alone.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"

namespace {

// Checks how the program answers clipboard commands by comparing the values it sets in the movie,
// and the files it leaves, with what was put on the clipboard. A Feeder fills the clipboard first,
// then a TesvelSession runs the program against a scripted scenario, and the trace of that run
// gives the replies in order. RunTesvel covers the plain case of one run to the end; tests that
// must look at something while the program is alive, or need another document path, write their
// own scenario. Pictures are checked twice, by the size in the JPEG header and by the decoded
// pixels.
const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

// The feeder, running until the test ends it.
class Feeder {
 public:
  // Starts the feeder with the path of a marker file followed by the items, then polls for that
  // file every 50 ms for up to 20 seconds. The marker's appearance means the clipboard is filled,
  // so a test may start its session as soon as the constructor returns. A feeder that ends early
  // stops the wait. Failure is recorded with ADD_FAILURE because the fatal assertions cannot be
  // used in a constructor, so the test body still runs.
  explicit Feeder(const std::vector<std::string>& items) {
    std::vector<std::string> argv = {ProgramBeside("clipboard_feeder"), dir_.file("ready")};
    argv.insert(argv.end(), items.begin(), items.end());
    process_.emplace(ChildProcess::Start(argv));
    for (int waited = 0; waited < 20000; waited += 50) {
      if (GetFileAttributesA(dir_.file("ready").c_str()) != INVALID_FILE_ATTRIBUTES) return;
      if (process_->Wait(0)) break;
      Sleep(50);
    }
    ADD_FAILURE() << "the clipboard feeder did not get ready";
  }

 private:
  // Declared before process_ so that it is destroyed after it: the folder with the marker file
  // outlives the process object.
  ScratchDir dir_;
  std::optional<ChildProcess> process_;
};

struct Decoded {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // top-down, 3 bytes a pixel, no padding
  // The caller keeps x and y inside the picture. With a width of 64, at(8, 24) is byte (24 * 64 +
  // 8) * 3 = 4632.
  const uint8_t* at(int x, int y) const { return bgr.data() + (static_cast<size_t>(y) * width + x) * 3; }
};

// The JPEG decoded by the system's imaging component.
std::optional<Decoded> DecodeJpeg(const std::string& path) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory))))
    return std::nullopt;
  std::wstring wide = WidePath(path);
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICBitmapSource* converted = nullptr;
  std::optional<Decoded> out;
  // Each call needs the object made by the one before, so the chain stops at the first failure and
  // the later pointers stay null. The conversion fixes the layout at blue, green, red, whatever
  // format the decoder delivers.
  if (SUCCEEDED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat24bppBGR, frame, &converted))) {
    UINT width = 0, height = 0;
    converted->GetSize(&width, &height);
    Decoded d;
    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    d.bgr.resize(static_cast<size_t>(width) * height * 3);
    // A stride of exactly width * 3 leaves no row padding, which Decoded::at relies on. The result
    // is set only once the pixels are copied, so a failure here still returns nullopt.
    if (SUCCEEDED(converted->CopyPixels(nullptr, width * 3, static_cast<UINT>(d.bgr.size()), d.bgr.data())))
      out = std::move(d);
  }
  if (converted) converted->Release();
  if (frame) frame->Release();
  if (decoder) decoder->Release();
  factory->Release();
  return out;
}

// Width and height from the frame header; the file must start with SOI and
// end with EOI.
std::pair<int, int> JpegFrameSize(const std::string& jpeg) {
  // The length test comes first because an empty or tiny string would make size() - 2 wrap around.
  // The result {-1, -1} matches no expected size, so a bad file fails the caller's comparison.
  if (jpeg.size() < 4 || jpeg.compare(0, 2, "\xFF\xD8") != 0 || jpeg.compare(jpeg.size() - 2, 2, "\xFF\xD9") != 0)
    return {-1, -1};
  // At each turn i is at the 0xFF byte that opens a segment. The big-endian length counts its own
  // two bytes but not the marker, hence the step of 2 + length: a segment at 2 with length 16
  // leads to 20.
  for (size_t i = 2; i + 8 < jpeg.size();) {
    const uint8_t marker = static_cast<uint8_t>(jpeg[i + 1]);
    const size_t length = static_cast<uint8_t>(jpeg[i + 2]) << 8 | static_cast<uint8_t>(jpeg[i + 3]);
    // 0xC0 is the baseline frame header. Height is stored before width, so the later pair of bytes
    // is returned first; 0x0B 0xB8 there means a width of 3000.
    if (marker == 0xC0)
      return {static_cast<uint8_t>(jpeg[i + 7]) << 8 | static_cast<uint8_t>(jpeg[i + 8]),
              static_cast<uint8_t>(jpeg[i + 5]) << 8 | static_cast<uint8_t>(jpeg[i + 6])};
    i += 2 + length;
  }
  return {-1, -1};
}

// Wide limits instead of exact values, since JPEG compression shifts the colours a little. Index 2
// is red because the bytes run blue, green, red.
bool IsRed(const uint8_t* bgr) { return bgr[2] > 200 && bgr[1] < 60 && bgr[0] < 60; }
bool IsBlue(const uint8_t* bgr) { return bgr[0] > 200 && bgr[1] < 60 && bgr[2] < 60; }

// Screen pixels of a length in 0.01 mm, as the program converts them.
int ScreenPixels(long himetric, int index) {
  // An inch is 2540 units, and adding 1270, half of that, rounds to the nearest pixel. At 96 dpi a
  // length of 5080 gives 192 pixels.
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, index);
  ReleaseDC(nullptr, screen);
  return static_cast<int>((himetric * dpi + 1270) / 2540);
}

// Runs the program once with a document in its own folder (so generated
// media go to "lesson files") and the given commands; the replies after
// "Init OK".
struct SessionRun {
  Lines replies;
  std::string mediaFolder;
};
// Each command in the list must end with a newline, because the Quit line is appended directly.
// The exit code is checked with EXPECT, as the fatal form cannot be used in a function that
// returns a value. If "Init OK" never shows up, the replies stay empty and the caller's comparison
// fails.
SessionRun RunTesvel(TesvelSession& session, const std::string& commands) {
  SessionRun run;
  const std::string document = session.file("lesson.xvl");
  run.mediaFolder = session.file("lesson files");
  session.SetScenario("wait command=Init OK\ncommand Set Title|" + document + "\n" + commands + "command Quit|\n");
  session.Start();
  EXPECT_EQ(session.WaitForExit(60000), 0) << session.TraceText();
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  if (init != sets.end()) run.replies.assign(init + 2, sets.end());  // past currentFile
  return run;
}

// The first such reply counts, and 13 is the length of "externalFile=". An empty string means no
// file was announced.
std::string ExternalFileOf(const Lines& replies) {
  for (const std::string& line : replies)
    if (line.rfind("externalFile=", 0) == 0) return line.substr(13);
  return {};
}

// After the prefix come exactly 12 digits and ".jpg". The size is checked first so that the
// iterator range below stays inside the string. The digits are not checked to form a real date.
bool IsGeneratedPaste(const std::string& path, const std::string& folder) {
  const std::string prefix = folder + "\\image_paste_";
  if (path.size() != prefix.size() + 12 + 4 || path.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(path.begin() + prefix.size(), path.end() - 4, [](char c) { return c >= '0' && c <= '9'; }) &&
         path.compare(path.size() - 4, 4, ".jpg") == 0;
}

// The local time seconds from now as a generated name's stamp, YYMMDDhhmmss.
std::string StampInSeconds(int seconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file;
  SystemTimeToFileTime(&now, &file);
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  ticks.QuadPart += static_cast<ULONGLONG>(static_cast<LONGLONG>(seconds) * 10000000);
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  FileTimeToSystemTime(&file, &now);
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  return stamp;
}

}  // namespace

// Each case gets its own feeder and session, with the feeder first so that the clipboard is filled
// before the program starts. The odd widths make the bitmap rows need padding: 37 bytes at 8 bits
// fill a row of 40. A negative height marks a top-down bitmap, and the file must still report it
// as positive. The 1 x 1 picture has no room for two halves, so its colours are not checked.
TEST(TesvelClipboard, PicturesOfEveryKindBecomeJpegFilesOfTheirSize) {
  const struct {
    const char* what;
    std::vector<std::string> items;
    int width, height;
    bool halves;  // red left, blue right
  } kCases[] = {
      {"8 bits", {"dib=8x37x21"}, 37, 21, true},
      {"24 bits", {"dib=24x64x48"}, 64, 48, true},
      {"32 bits", {"dib=32x33x17"}, 33, 17, true},
      {"24 bits top-down", {"dib=24x40x-30"}, 40, 30, true},
      {"1 x 1", {"dib=24x1x1"}, 1, 1, false},
      {"large", {"dib=24x3000x2000"}, 3000, 2000, true},
      {"metafile picture", {"metafile=5080x2540"}, ScreenPixels(5080, LOGPIXELSX), ScreenPixels(2540, LOGPIXELSY), true},
      {"metafile picture without a size", {"metafile=0x0"}, 400, 400, true},
      {"screenshot bitmap", {"bitmap=50x20"}, 50, 20, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Feeder feeder(c.items);
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\n");
    // Fatal because the replies are indexed next; a failure here also ends the cases that follow.
    ASSERT_EQ(run.replies.size(), 2u) << session.TraceText();
    EXPECT_EQ(run.replies[0], "command=Get Image");
    const std::string jpeg = ExternalFileOf(run.replies);
    EXPECT_TRUE(IsGeneratedPaste(jpeg, run.mediaFolder)) << jpeg;
    const std::string bytes = ReadWholeFile(jpeg);
    EXPECT_EQ(JpegFrameSize(bytes), (std::pair<int, int>{c.width, c.height}));
    std::optional<Decoded> decoded = DecodeJpeg(jpeg);
    ASSERT_TRUE(decoded) << "not decodable: " << jpeg;
    EXPECT_EQ(decoded->width, c.width);
    EXPECT_EQ(decoded->height, c.height);
    if (c.halves) {
      // Away from the edge between the halves, where 4:2:0 blurs the colour.
      EXPECT_TRUE(IsRed(decoded->at(c.width / 8, c.height / 2)));
      EXPECT_TRUE(IsBlue(decoded->at(c.width - 1 - c.width / 8, c.height / 2)));
      EXPECT_TRUE(IsRed(decoded->at(c.width / 8, 0)));  // the top row is the picture's top
    }
  }
}

// The blocks end each feeder and session before the next one begins, as they share one clipboard.
// Comparing the whole reply list also shows that text alone brings no picture reply.
TEST(TesvelClipboard, TextAloneAndTextWithAPictureTextFirst) {
  {
    Feeder feeder({"text=caf\xE9 line one"});
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\n");
    EXPECT_EQ(run.replies, (Lines{"command=Get Text", "clipboardData=caf\xE9 line one"}));
  }
  {
    // Offered as UTF-16 only; the system hands it over in the ANSI code page.
    Feeder feeder({"unicode=na\xEFve r\xE9sum\xE9"});
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\n");
    EXPECT_EQ(run.replies, (Lines{"command=Get Text", "clipboardData=na\xEFve r\xE9sum\xE9"}));
  }
  {
    Feeder feeder({"text=with a picture", "dib=8x16x16"});
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\n");
    ASSERT_EQ(run.replies.size(), 4u) << session.TraceText();
    // Only the first three replies have fixed text; the fourth holds the generated path, so the
    // picture is checked by its size instead.
    EXPECT_EQ(Lines(run.replies.begin(), run.replies.begin() + 3),
              (Lines{"command=Get Text", "clipboardData=with a picture", "command=Get Image"}));
    EXPECT_EQ(JpegFrameSize(ReadWholeFile(ExternalFileOf(run.replies))), (std::pair<int, int>{16, 16}));
  }
}

TEST(TesvelClipboard, EmptyOrHeldClipboardGivesErrorsAndNoFile) {
  {
    Feeder feeder({"empty"});
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\n");
    EXPECT_EQ(run.replies, (Lines{"command=Get Error"}));
  }
  {
    // With "hold" the feeder keeps the clipboard open, so reading and writing must both answer
    // with an error, even though text and a picture are there.
    Feeder feeder({"text=held", "dib=24x8x8", "hold"});
    TesvelSession session("");
    SessionRun run = RunTesvel(session, "command Get Clipboard|\ncommand Set Clipboard|lost\n");
    EXPECT_EQ(run.replies, (Lines{"command=Get Error", "command=Set Error"}));
    // The document is set, so a picture would have gone to this folder; a failed paste must not
    // even create it.
    EXPECT_EQ(GetFileAttributesA(run.mediaFolder.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(TesvelClipboard, SetClipboardPlacesAnsiTextOtherProgramsRead) {
  Feeder feeder({"dib=24x8x8"});
  TesvelSession session("");
  // The literal is split after \xFC because the b and e that follow are hex digits and would be
  // taken into the escape.
  const std::string text = "S\xE4tze \xFC" "ber caf\xE9";
  // The sleep keeps the program running after "Set OK" while the test reads the clipboard itself.
  // Only then does the script read the text back and set an empty one.
  session.SetScenario("wait command=Init OK\ncommand Set Clipboard|" + text +
                      "\nsleep 3000\ncommand Get Clipboard|\ncommand Set Clipboard|\ncommand Quit|\n");
  session.Start();
  ASSERT_TRUE(session.WaitForTrace("set command=Set OK")) << session.TraceText();
  std::string seen;
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle belongs to the clipboard, so the text is copied out before closing and the handle
  // is not freed. Without text, seen stays empty and the comparison below fails.
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    seen = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  const bool pictureLeft = IsClipboardFormatAvailable(CF_DIB);
  CloseClipboard();
  EXPECT_EQ(seen, text);
  EXPECT_FALSE(pictureLeft);  // the clipboard was emptied first
  ASSERT_EQ(session.WaitForExit(60000), 0);
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  ASSERT_NE(init, sets.end());
  // No title was set, so no currentFile reply comes between. Setting an empty text is answered
  // with "Set OK" as well.
  EXPECT_EQ(Lines(init + 1, sets.end()), (Lines{"command=Set OK", "command=Get Text", "clipboardData=" + text,
                                                "command=Set OK"}));
}

TEST(TesvelClipboard, APasteWithoutADocumentGoesToTheTemporaryFolderAndAtExit) {
  ScratchDir temporary;
  const std::string own = temporary.file("image_mine.jpg");
  WriteWholeFile(own, "the author's");
  // Left by an earlier run: generated, so it goes too; the others stay.
  const std::string olderVideo = temporary.file("video_clip_060307140509.flv");
  WriteWholeFile(olderVideo, "an earlier conversion");
  WriteWholeFile(temporary.file("video_mine.flv"), "the author's");
  WriteWholeFile(temporary.file("notes.txt"), "the author's");
  // Set before the session starts, because a child process takes its environment from this one at
  // creation.
  SetEnvironmentVariableA("TMP", temporary.path().c_str());
  SetEnvironmentVariableA("TEMP", temporary.path().c_str());
  Feeder feeder({"dib=24x8x8"});
  // The sleep leaves time to examine the pasted file before Quit, since the exit is expected to
  // delete it.
  TesvelSession session("wait command=Init OK\ncommand Get Clipboard|\nsleep 2000\ncommand Quit|\n");
  session.Start();
  ASSERT_TRUE(session.WaitForTrace("set command=Get Image")) << session.TraceText();
  Lines sets = session.TraceOf("set externalFile=");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_TRUE(IsGeneratedPaste(sets[0], temporary.path())) << sets[0];
  EXPECT_EQ(JpegFrameSize(ReadWholeFile(sets[0])), (std::pair<int, int>{8, 8}));
  ASSERT_EQ(session.WaitForExit(60000), 0);
  SetEnvironmentVariableA("TMP", nullptr);
  SetEnvironmentVariableA("TEMP", nullptr);
  // Checked only after the exit: both names with a generated stamp are gone, and the files without
  // one keep their contents.
  EXPECT_EQ(GetFileAttributesA(sets[0].c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(olderVideo.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadWholeFile(own), "the author's");
  EXPECT_EQ(ReadWholeFile(temporary.file("video_mine.flv")), "the author's");
  EXPECT_EQ(ReadWholeFile(temporary.file("notes.txt")), "the author's");
}

// A paste whose stamp an earlier picture has (a paste in the same second)
// takes the next free second: the earlier file, which the lecture may use,
// stays as it was.
TEST(TesvelClipboard, PastesNeverReplaceAnEarlierPictureOfTheSameSecond) {
  Feeder feeder({"dib=24x16x8"});
  TesvelSession session("");
  const std::string media = session.file("lesson files");
  ASSERT_TRUE(CreateDirectoryA(media.c_str(), nullptr));
  Lines earlier;
  // Takes 41 consecutive stamps, from one second ago to 39 seconds ahead, so a paste made within
  // that stretch finds its own second in use.
  for (int second = -1; second < 40; ++second) {
    earlier.push_back(media + "\\image_paste_" + StampInSeconds(second) + ".jpg");
    WriteWholeFile(earlier.back(), "an earlier paste");
  }
  SessionRun run = RunTesvel(session, "command Get Clipboard|\ncommand Get Clipboard|\n");
  ASSERT_EQ(run.replies.size(), 4u) << session.TraceText();
  EXPECT_EQ(run.replies[0], "command=Get Image");
  EXPECT_EQ(run.replies[2], "command=Get Image");
  const std::string first = run.replies[1].substr(13), second = run.replies[3].substr(13);
  // Two pastes in one run must also avoid each other, not just the files prepared above.
  EXPECT_NE(first, second);
  for (const std::string& pasted : {first, second}) {
    EXPECT_TRUE(IsGeneratedPaste(pasted, media)) << pasted;
    EXPECT_EQ(JpegFrameSize(ReadWholeFile(pasted)), (std::pair<int, int>{16, 8})) << pasted;
  }
  for (const std::string& path : earlier) EXPECT_EQ(ReadWholeFile(path), "an earlier paste") << path;
}

// A media folder that cannot be made (its parent is missing): the picture
// cannot be written, so the movie hears "Get Error" after the text, and no
// file is left anywhere.
TEST(TesvelClipboard, APictureThatCannotBeWrittenGivesGetErrorAfterTheText) {
  Feeder feeder({"text=with a picture", "dib=24x8x8"});
  TesvelSession session("");
  // RunTesvel always places the document directly in the session's folder, so this test writes its
  // own scenario.
  const std::string document = session.file("no such folder\\lesson.xvl");
  session.SetScenario("wait command=Init OK\ncommand Set Title|" + document +
                      "\ncommand Get Clipboard|\ncommand Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(60000), 0) << session.TraceText();
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  ASSERT_NE(init, sets.end());
  // The title is still accepted with the missing folder; the failure shows only when the picture
  // is to be written.
  EXPECT_EQ(Lines(init + 1, sets.end()), (Lines{"currentFile=" + document, "command=Get Text",
                                                "clipboardData=with a picture", "command=Get Error"}));
  EXPECT_EQ(GetFileAttributesA(session.file("no such folder").c_str()), INVALID_FILE_ATTRIBUTES);
}
