// Media conversion through the real program: the shipped ffmpeg.exe turning
// a short clip into an FLV that the native ffprobe reads; a stand-in
// converter for failures, a missing output and cancels; pictures of every
// kind the system loads written as JPEGs that the native djpeg decodes.
#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/host/window/native_tools_win32.h"
#include "tests/host/window/tesvel_session_win32.h"
#include "tests/common/gui_support.h"

namespace {

const bool kGuiSupport = InstallGuiTestSupport();

using Lines = std::vector<std::string>;

std::string SupportFolder() { return BuildDir() + "\\tesvel\\Support"; }
std::string FakeConverterExe() { return BuildDir() + "\\tests\\host\\window\\fake_converter.exe"; }

std::string Quoted(const std::string& windowsPath) { return ShellQuoted(UnixPath(windowsPath)); }

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The variables set after start-up, once the host has set convert_command
// count times (or the time is up).
Lines RepliesAfterInit(TesvelSession& session, size_t count, DWORD timeoutMs) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(100))
    if (session.TraceOf("set convert_command=").size() >= count) break;
  Lines sets = session.TraceOf("set ");
  auto init = std::find(sets.begin(), sets.end(), "command=Init OK");
  return init == sets.end() ? Lines{} : Lines(init + 1, sets.end());
}

// "externalFile=" + a target in folder named prefix_name_<12 digits>.extension.
testing::AssertionResult IsGeneratedTarget(const std::string& reply, const std::string& folder,
                                           const std::string& stem, const std::string& extension) {
  std::string head = "externalFile=" + folder + "\\" + stem + "_";
  if (reply.size() != head.size() + 12 + 1 + extension.size() || reply.compare(0, head.size(), head) != 0 ||
      !std::all_of(reply.begin() + head.size(), reply.begin() + head.size() + 12, ::isdigit) ||
      reply.substr(reply.size() - extension.size() - 1) != "." + extension)
    return testing::AssertionFailure() << reply << " is not " << head << "<stamp>." << extension;
  return testing::AssertionSuccess();
}

// Now as a generated name stamps it: YYMMDDhhmmss, local time.
std::string LocalStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[16];
  snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond);
  return stamp;
}

std::string TargetOf(const std::string& reply) { return reply.substr(std::string("externalFile=").size()); }

TEST(TesvelConversion, ShippedConverterMakesAPlayableFlv) {
  TesvelSession session("");
  const std::string program = session.programFolder();
  ASSERT_TRUE(CreateDirectoryA((program + "\\Support").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA((SupportFolder() + "\\ffmpeg.exe").c_str(), (program + "\\Support\\ffmpeg.exe").c_str(),
                        FALSE))
      << "the build stages Support\\ffmpeg.exe";
  // A second of test picture and a tone at 22,050 Hz, which the conversion
  // resamples to 44,100 Hz.
  const std::string clip = program + "\\clip one.avi";
  NativeRun made = RunNative("ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 -f lavfi "
                             "-i testsrc=size=160x120:rate=10:duration=1 -c:v mpeg4 -c:a pcm_s16le " +
                             Quoted(clip));
  ASSERT_EQ(made.status, 0) << made.output;

  const std::string document = program + "\\lesson.xvl";
  session.SetScenario("variable currentFile=" + document + "\n" +
                      "wait command=Init OK\n"
                      "command Convert FLV|" + clip + "\n" +
                      "wait convert_command=Convert OK\n"
                      "command Quit|\n");
  session.Start();
  Lines replies = RepliesAfterInit(session, 1, 90000);
  ASSERT_EQ(replies.size(), 2u) << session.TraceText();
  EXPECT_TRUE(IsGeneratedTarget(replies[0], program + "\\lesson files", "video_clip one", "flv"));
  EXPECT_EQ(replies[1], "convert_command=Convert OK");
  EXPECT_EQ(session.WaitForExit(), 0);

  const std::string target = TargetOf(replies[0]);
  NativeRun probe = RunNative("ffprobe -v error -show_entries stream=codec_type,codec_name,sample_rate "
                              "-show_entries format=format_name -of compact " + Quoted(target));
  ASSERT_EQ(probe.status, 0) << probe.output;
  EXPECT_NE(probe.output.find("stream|codec_name=flv1|codec_type=video"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("stream|codec_name=adpcm_swf|codec_type=audio|sample_rate=44100"), std::string::npos)
      << probe.output;
  EXPECT_NE(probe.output.find("format|format_name=flv"), std::string::npos) << probe.output;
  NativeRun play = RunNative("ffmpeg -v error -i " + Quoted(target) + " -f null -");
  EXPECT_EQ(play.status, 0) << play.output;
  EXPECT_EQ(play.output, "");
}

// Each source file tells the stand-in converter what to do.
struct StandInSource {
  const char* name;
  const char* behaviour;
};

TEST(TesvelConversion, FailuresMissingOutputAndCancelsWithAStandInConverter) {
  TesvelSession session("");
  const std::string program = session.programFolder();
  ASSERT_TRUE(CreateDirectoryA((program + "\\Support").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(FakeConverterExe().c_str(), (program + "\\Support\\ffmpeg.exe").c_str(), FALSE));
  // What the system runs for an unquoted "...\Program Files (x86)\...": a
  // converter log beside it would show it ran.
  const std::string trap = session.scratchFolder() + "\\Program.exe";
  ASSERT_TRUE(CopyFileA(FakeConverterExe().c_str(), trap.c_str(), FALSE));
  const StandInSource sources[] = {
      {"fails.avi", "output yes\nexit 1\n"},
      {"empty.avi", "output no\nexit 0\n"},
      {"good.avi", "output yes\nexit 0\n"},
      {"slow.avi", "delay 6000\noutput yes\nexit 0\n"},
      {"older.avi", "delay 5000\noutput yes\nexit 0\n"},
      {"newer.avi", "delay 5000\noutput yes\nexit 0\n"},
  };
  for (const StandInSource& source : sources) WriteWholeFile(program + "\\" + source.name, source.behaviour);
  auto path = [&](const char* name) { return program + "\\" + name; };
  const std::string document = program + "\\lesson.xvl";
  session.SetScenario("variable currentFile=" + document + "\n" +
                      "wait command=Init OK\n"
                      "command Convert FLV|" + path("fails.avi") + "\n" +
                      "wait convert_command=Convert Error\n"
                      "command Convert FLV|" + path("empty.avi") + "\n" +
                      "wait convert_command=Convert Error\n"
                      "command Convert FLV|" + path("good.avi") + "\n" +
                      "wait convert_command=Convert OK\n"
                      // Cancelled while its converter runs: never reported, even
                      // after the converter would have ended.
                      "command Convert FLV|" + path("slow.avi") + "\n" +
                      "sleep 2500\n"
                      "command Cancel Convert|\n"
                      "wait convert_command=Convert Cancel\n"
                      "sleep 5000\n"
                      // Nothing running now: the reply alone.
                      "command Cancel Convert|\n"
                      "wait convert_command=Convert Cancel\n"
                      // Two runs at once: the cancel takes the newer, the older
                      // still reports.
                      "command Convert FLV|" + path("older.avi") + "\n" +
                      "command Convert FLV|" + path("newer.avi") + "\n" +
                      "sleep 2500\n"
                      "command Cancel Convert|\n"
                      "wait convert_command=Convert Cancel\n"
                      "wait convert_command=Convert OK\n"
                      "sleep 4000\n"
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(60000), 0) << session.TraceText();

  Lines replies = RepliesAfterInit(session, 0, 0);
  ASSERT_EQ(replies.size(), 13u) << session.TraceText();
  const std::string media = program + "\\lesson files";
  EXPECT_TRUE(IsGeneratedTarget(replies[0], media, "video_fails", "flv"));
  EXPECT_EQ(replies[1], "convert_command=Convert Error");
  EXPECT_TRUE(IsGeneratedTarget(replies[2], media, "video_empty", "flv"));
  EXPECT_EQ(replies[3], "convert_command=Convert Error");
  EXPECT_TRUE(IsGeneratedTarget(replies[4], media, "video_good", "flv"));
  EXPECT_EQ(replies[5], "convert_command=Convert OK");
  EXPECT_TRUE(IsGeneratedTarget(replies[6], media, "video_slow", "flv"));
  EXPECT_EQ(replies[7], "convert_command=Convert Cancel");
  EXPECT_EQ(replies[8], "convert_command=Convert Cancel");
  EXPECT_TRUE(IsGeneratedTarget(replies[9], media, "video_older", "flv"));
  EXPECT_TRUE(IsGeneratedTarget(replies[10], media, "video_newer", "flv"));
  EXPECT_EQ(replies[11], "convert_command=Convert Cancel");
  EXPECT_EQ(replies[12], "convert_command=Convert OK");

  // The converter's exact command line, one start per run. The two cancelled
  // runs normally started and were terminated before their end; a cancel
  // that beat a slow start leaves no start at all. Either way nothing ended
  // or was written.
  std::string log = ReadWholeFile(program + "\\Support\\converter.log");
  struct Started {
    const char* name;
    size_t reply;
    bool cancelled;
  } started[] = {{"fails", 0, false}, {"empty", 2, false}, {"good", 4, false},
                 {"slow", 6, true},   {"older", 9, false}, {"newer", 10, true}};
  for (const Started& run : started) {
    std::string start = "start \"" + program + "\\Support\\ffmpeg.exe\" -i \"" + path(run.name) +
                        ".avi\" -ar 44100 \"" + TargetOf(replies[run.reply]) + "\"\n";
    if (!run.cancelled) {
      EXPECT_NE(log.find(start), std::string::npos) << start << "\nin\n" << log;
    }
  }
  size_t ends = 0;
  for (size_t p = log.find("end\n"); p != std::string::npos; p = log.find("end\n", p + 1)) ++ends;
  EXPECT_EQ(ends, 4u) << log;
  const std::string trapLog = session.scratchFolder() + "\\converter.log";
  EXPECT_FALSE(Exists(trapLog)) << ReadWholeFile(trapLog);
  EXPECT_FALSE(Exists(TargetOf(replies[6])));
  EXPECT_FALSE(Exists(TargetOf(replies[10])));
  EXPECT_EQ(ReadWholeFile(TargetOf(replies[4])), "FLV stand-in");
  EXPECT_EQ(ReadWholeFile(TargetOf(replies[9])), "FLV stand-in");
}

// Quitting while a converter runs ends it with the window: it neither goes
// on to write its target nor reaches its own end after the program is gone.
TEST(TesvelConversion, QuitEndsAConverterStillRunning) {
  TesvelSession session("");
  const std::string program = session.programFolder();
  ASSERT_TRUE(CreateDirectoryA((program + "\\Support").c_str(), nullptr));
  ASSERT_TRUE(CopyFileA(FakeConverterExe().c_str(), (program + "\\Support\\ffmpeg.exe").c_str(), FALSE));
  const std::string source = program + "\\long.avi";
  WriteWholeFile(source, "delay 6000\noutput yes\nexit 0\n");
  session.SetScenario("variable currentFile=" + program + "\\lesson.xvl\n" +
                      "wait command=Init OK\n"
                      "command Convert FLV|" + source + "\n" +
                      "sleep 2500\n"
                      "command Quit|\n");
  session.Start();
  ASSERT_EQ(session.WaitForExit(60000), 0) << session.TraceText();
  Lines replies = RepliesAfterInit(session, 0, 0);
  ASSERT_EQ(replies.size(), 1u) << session.TraceText();
  ASSERT_TRUE(IsGeneratedTarget(replies[0], program + "\\lesson files", "video_long", "flv"));
  Sleep(6000);  // past the end the converter would have reached by itself
  const std::string log = ReadWholeFile(program + "\\Support\\converter.log");
  EXPECT_NE(log.find("start "), std::string::npos) << "the converter never started";
  EXPECT_EQ(log.find("end\n"), std::string::npos) << log;
  EXPECT_FALSE(Exists(TargetOf(replies[0])));
}

// A 24-bit bottom-up BMP: the left half red, the right half blue.
std::string TwoColourBmp(int width, int height) {
  int row = (width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = 0; y < height; ++y) {
    std::string line;
    for (int x = 0; x < width; ++x)
      line += x < width / 2 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\x00\x00", 3);
    line.resize(static_cast<size_t>(row), '\0');
    pixels += line;
  }
  auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  std::string file = "BM" + le32(54 + pixels.size()) + le32(0) + le32(54);
  file += le32(40) + le32(width) + le32(height) + std::string("\x01\x00\x18\x00", 4) + le32(0) +
          le32(pixels.size()) + le32(2835) + le32(2835) + le32(0) + le32(0);
  return file + pixels;
}

// A GIF89a whose right half is transparent and whose left half is red above
// blue. Each pixel is sent as a literal code after a clear code every second
// pixel, so the code width stays at 3 bits.
std::string HalfTransparentGif(int width, int height) {
  std::string file = "GIF89a";
  file += {char(width), char(width >> 8), char(height), char(height >> 8), char(0xF1), 0, 0};
  file += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\x00\x00", 12);  // red, green, blue, black
  file += std::string("\x21\xF9\x04\x01\x00\x00\x01\x00", 8);  // index 1 is transparent
  file += {0x2C, 0, 0, 0, 0, char(width), char(width >> 8), char(height), char(height >> 8), 0};
  std::vector<int> codes;
  for (int i = 0; i < width * height; ++i) {
    int x = i % width, y = i / width;
    if (i % 2 == 0) codes.push_back(4);
    codes.push_back(x >= width / 2 ? 1 : y < height / 2 ? 0 : 2);
  }
  codes.push_back(5);
  std::string data;
  uint32_t bits = 0;
  int count = 0;
  for (int code : codes) {
    bits |= static_cast<uint32_t>(code) << count;
    count += 3;
    while (count >= 8) data += char(bits & 0xFF), bits >>= 8, count -= 8;
  }
  if (count > 0) data += char(bits & 0xFF);
  file += char(2);
  for (size_t i = 0; i < data.size(); i += 255) {
    std::string chunk = data.substr(i, 255);
    file += char(chunk.size()) + chunk;
  }
  return file + std::string("\x00\x3B", 2);
}

// The size the rule gives: the picture's extent in 0.01 mm through the
// screen's pixels per inch.
bool ExpectedSize(const std::string& path, int* width, int* height) {
  std::wstring wide = WidePath(path);
  IPicture* picture = nullptr;
  if (FAILED(OleLoadPicturePath(wide.data(), nullptr, 0, 0, IID_IPicture, reinterpret_cast<void**>(&picture))))
    return false;
  OLE_XSIZE_HIMETRIC x = 0;
  OLE_YSIZE_HIMETRIC y = 0;
  picture->get_Width(&x);
  picture->get_Height(&y);
  picture->Release();
  HDC screen = GetDC(nullptr);
  *width = MulDiv(x, GetDeviceCaps(screen, LOGPIXELSX), 2540);
  *height = MulDiv(y, GetDeviceCaps(screen, LOGPIXELSY), 2540);
  ReleaseDC(nullptr, screen);
  return true;
}

struct Decoded {
  int width = 0;
  int height = 0;
  std::string rgb;
  // Within a JPEG's tolerance of the colour at (x, y).
  bool Near(int x, int y, int r, int g, int b) const {
    size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return std::abs(uint8_t(rgb[at]) - r) < 40 && std::abs(uint8_t(rgb[at + 1]) - g) < 40 &&
           std::abs(uint8_t(rgb[at + 2]) - b) < 40;
  }
};

// Decodes a JPEG with the native djpeg; width 0 when it does not decode.
Decoded DecodeJpeg(const std::string& folder, const std::string& jpeg) {
  Decoded decoded;
  std::string ppm = folder + jpeg.substr(jpeg.rfind('\\')) + ".ppm";
  NativeRun run = RunNative("djpeg -pnm -outfile " + Quoted(ppm) + " " + Quoted(jpeg));
  if (run.status != 0) return decoded;
  std::string bytes = ReadWholeFile(ppm);
  int maximum = 0, used = 0;
  if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &decoded.width, &decoded.height, &maximum, &used) != 3) return {};
  decoded.rgb = bytes.substr(static_cast<size_t>(used) + 1);
  if (decoded.rgb.size() != static_cast<size_t>(decoded.width) * decoded.height * 3) return {};
  return decoded;
}

TEST(TesvelConversion, PicturesBecomeJpegsAndANonPictureIsAnError) {
  CoInitialize(nullptr);
  TesvelSession session("");
  const std::string program = session.programFolder();
  const std::string bmp = program + "\\photo.bmp", jpeg = program + "\\camera.jpg", gif = program + "\\clear.gif";
  const std::string notPicture = program + "\\notes.txt";
  WriteWholeFile(bmp, TwoColourBmp(60, 40));
  WriteWholeFile(gif, HalfTransparentGif(32, 32));
  WriteWholeFile(notPicture, "just some text, no picture at all\r\n");
  NativeRun made = RunNative("cjpeg -quality 95 -outfile " + Quoted(jpeg) + " " + Quoted(bmp));
  ASSERT_EQ(made.status, 0) << made.output;

  // No Support folder in this copy: the video conversion cannot start.
  const std::string document = program + "\\lesson.xvl";
  session.SetScenario("variable currentFile=" + document + "\n" +
                      "wait command=Init OK\n"
                      "command Convert JPG|" + bmp + "\n" +
                      "command Convert JPG|" + jpeg + "\n" +
                      "command Convert JPG|" + gif + "\n" +
                      "command Convert JPG|" + notPicture + "\n" +
                      "command Convert FLV|" + program + "\\clip.avi\n" +
                      "wait convert_command=Convert Error\n"
                      "wait convert_command=Convert Error\n"
                      "command Quit|\n");
  const std::string before = LocalStamp();
  session.Start();
  ASSERT_EQ(session.WaitForExit(60000), 0) << session.TraceText();
  const std::string after = LocalStamp();
  Lines replies = RepliesAfterInit(session, 0, 0);
  ASSERT_EQ(replies.size(), 9u) << session.TraceText();
  const std::string media = program + "\\lesson files";
  EXPECT_TRUE(IsGeneratedTarget(replies[0], media, "image_photo", "jpg"));
  // The stamp is the local date and time of the conversion.
  std::string stamp = replies[0].substr(replies[0].size() - 16, 12);
  EXPECT_LE(before, stamp);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(replies[1], "convert_command=Convert OK");
  EXPECT_TRUE(IsGeneratedTarget(replies[2], media, "image_camera", "jpg"));
  EXPECT_EQ(replies[3], "convert_command=Convert OK");
  EXPECT_TRUE(IsGeneratedTarget(replies[4], media, "image_clear", "jpg"));
  EXPECT_EQ(replies[5], "convert_command=Convert OK");
  EXPECT_EQ(replies[6], "convert_command=Convert Error");  // the text file: nothing else
  EXPECT_TRUE(IsGeneratedTarget(replies[7], media, "video_clip", "flv"));
  EXPECT_EQ(replies[8], "convert_command=Convert Error");

  struct Check {
    std::string source;
    size_t reply;
  } checks[] = {{bmp, 0}, {jpeg, 2}, {gif, 4}};
  for (const Check& check : checks) {
    SCOPED_TRACE(check.source);
    int width = 0, height = 0;
    ASSERT_TRUE(ExpectedSize(check.source, &width, &height));
    Decoded decoded = DecodeJpeg(program, TargetOf(replies[check.reply]));
    ASSERT_GT(decoded.width, 0) << "the JPEG written does not decode";
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
    int w = decoded.width, h = decoded.height;
    if (check.source == gif) {
      EXPECT_TRUE(decoded.Near(w / 4, h / 4, 255, 0, 0)) << "red top left";
      EXPECT_TRUE(decoded.Near(w / 4, 3 * h / 4, 0, 0, 255)) << "blue bottom left";
      EXPECT_TRUE(decoded.Near(3 * w / 4, h / 4, 255, 255, 255)) << "white where transparent";
      EXPECT_TRUE(decoded.Near(3 * w / 4, 3 * h / 4, 255, 255, 255)) << "white where transparent";
    } else {
      EXPECT_TRUE(decoded.Near(w / 4, h / 2, 255, 0, 0)) << "red left half";
      EXPECT_TRUE(decoded.Near(3 * w / 4, h / 2, 0, 0, 255)) << "blue right half";
    }
  }
  // Only the three pictures were written.
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((media + "\\*.*").c_str(), &found);
  Lines written;
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name != "." && name != "..") written.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  EXPECT_EQ(written.size(), 3u);
  CoUninitialize();
}

}  // namespace
