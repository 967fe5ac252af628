// "Convert FLV", "Convert JPG" and "Cancel Convert" through the bridge: the
// replies in order, the converter's command line, and what a late, failed or
// cancelled run lets the movie hear.
#include <gtest/gtest.h>

#include "host/bridge/host_bridge.h"
#include "tests/host/media/fake_conversion.h"

namespace {

constexpr long long k20060307140509 = 1141740309;
const std::string kFlv = "C:\\L\\Intro files\\video_clip one_060307140509.flv";
const std::string kJpg = "C:\\L\\Intro files\\image_photo_060307140509.jpg";
const std::string kConverter = "C:\\Program Files\\Tesvel\\Support\\ffmpeg.exe";

class Conversion : public ::testing::Test {
 protected:
  Conversion() {
    system.seconds = k20060307140509;
    system.folders = {"C:\\L", "C:\\Work"};
    movie.variables["currentFile"] = "C:\\L\\Intro.xvl";
    bridge.Initialise("");
    movie.set.clear();
    movie.read.clear();
  }
  ~Conversion() override {
    system.EndAll(99);
    services.JoinThreads();
  }
  // The window's part: deliver what the workers handed back so far.
  void DeliverHandBacks() {
    auto handed = services.HandBacks();
    for (size_t i = delivered; i < handed.size(); ++i) bridge.OnConverterEnded(handed[i].first, handed[i].second);
    delivered = handed.size();
  }
  void ConverterWritesItsTarget() {
    system.onRun = [this](const std::string& line) {
      size_t end = line.rfind('"'), start = line.rfind('"', end - 1);
      system.files[line.substr(start + 1, end - start - 1)] = "FLV";
    };
  }
  FakeMovie movie;
  FakeWindow window;
  ConverterSystem system;
  FakeConversionServices services;
  HostBridge bridge{movie, window, system, HostServices{.conversion = &services}};
  size_t delivered = 0;
};

}  // namespace

TEST_F(Conversion, FlvRepliesTheTargetAtOnceAndOkWhenTheConverterEnds) {
  ConverterWritesItsTarget();
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv}}));
  EXPECT_TRUE(system.folders.count("C:\\L\\Intro files"));
  EXPECT_TRUE(bridge.mediaCreated());
  ASSERT_EQ(services.workers.size(), 1u);
  EXPECT_TRUE(system.commandLines.empty());  // the converter starts on the worker

  services.RunWorker(0);
  EXPECT_EQ(system.commandLines,
            (std::vector<std::string>{"\"" + kConverter + "\" -i \"D:\\clip one.avi\" -ar 44100 \"" + kFlv + "\""}));
  EXPECT_EQ(movie.Variables().size(), 1u);  // only the window's delivery reports
  DeliverHandBacks();
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv}, {"convert_command", "Convert OK"}}));
}

TEST_F(Conversion, FlvFailuresReplyConvertError) {
  struct Case {
    const char* what;
    int exitCode;
    bool writes;
    bool startFails;
    const char* target;  // each run's name stays given, so the next gets the next second
  } cases[] = {
      {"converter exits 1", 1, true, false, "video_clip one_060307140509.flv"},
      {"converter leaves no file", 0, false, false, "video_clip one_060307140510.flv"},
      {"converter cannot start", 0, false, true, "video_clip one_060307140511.flv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    movie.set.clear();
    system.exitCode = c.exitCode;
    system.faults.failRun = c.startFails;
    system.onRun = nullptr;
    if (c.writes) ConverterWritesItsTarget();
    size_t worker = services.workers.size();
    bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
    services.RunWorker(worker);
    DeliverHandBacks();
    const std::string target = std::string("C:\\L\\Intro files\\") + c.target;
    EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", target}, {"convert_command", "Convert Error"}}));
    system.files.erase(target);
  }
}

TEST_F(Conversion, FlvWithoutAWorkerRepliesConvertErrorAtOnce) {
  services.failStart = true;
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv}, {"convert_command", "Convert Error"}}));

  FakeMovie bareMovie;
  bareMovie.variables["currentFile"] = "C:\\L\\Intro.xvl";
  HostBridge bare(bareMovie, window, system);  // no conversion services at all
  bare.Initialise("");
  bareMovie.set.clear();
  bare.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  EXPECT_EQ(bareMovie.Variables(), (Assignments{{"externalFile", kFlv}, {"convert_command", "Convert Error"}}));
}

TEST_F(Conversion, CancelledRunNeverReportsEvenWhenItsConverterEndsLater) {
  ConverterWritesItsTarget();
  system.endAtOnce = false;
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  bridge.OnFSCommand("Cancel Convert", "");
  services.JoinThreads();
  DeliverHandBacks();
  bridge.OnConverterEnded(1, 0);  // a stray hand-back for the cancelled run
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv}, {"convert_command", "Convert Cancel"}}));
  EXPECT_EQ(system.Gate(0)->terminations, 1);
  EXPECT_EQ(system.Gate(0)->exitCode, 1);
}

TEST_F(Conversion, CancelWhoseRunHasEndedButNotReportedSilencesIt) {
  ConverterWritesItsTarget();
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  services.RunWorker(0);  // the end is on its way to the window
  bridge.OnFSCommand("Cancel Convert", "");
  DeliverHandBacks();
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv}, {"convert_command", "Convert Cancel"}}));
}

TEST_F(Conversion, CancelWithNothingRunningOnlyReplies) {
  bridge.OnFSCommand("Cancel Convert", "ignored");
  EXPECT_EQ(movie.Variables(), (Assignments{{"convert_command", "Convert Cancel"}}));
  ConverterWritesItsTarget();
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  services.RunWorker(0);
  DeliverHandBacks();
  movie.set.clear();
  bridge.OnFSCommand("Cancel Convert", "");
  EXPECT_EQ(movie.Variables(), (Assignments{{"convert_command", "Convert Cancel"}}));
  EXPECT_EQ(system.Gate(0)->terminations + system.Gate(0)->lateTerminations, 0);
}

TEST_F(Conversion, SecondRunWhileOneRunsIsIndependentAndCancelHitsTheNewest) {
  ConverterWritesItsTarget();
  system.endAtOnce = false;
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  system.seconds += 1;
  bridge.OnFSCommand("Convert FLV", "D:\\other.wav");
  services.RunWorkerOnThread(1);
  ASSERT_TRUE(system.Gate(1)->WaitUntilWaiting());
  bridge.OnFSCommand("Cancel Convert", "");
  system.Gate(0)->End(0);
  ASSERT_TRUE(services.WaitForHandBacks(1));
  services.JoinThreads();
  DeliverHandBacks();
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kFlv},
                                            {"externalFile", "C:\\L\\Intro files\\video_other_060307140510.flv"},
                                            {"convert_command", "Convert Cancel"},
                                            {"convert_command", "Convert OK"}}));
  EXPECT_EQ(system.Gate(0)->terminations, 0);
  EXPECT_EQ(system.Gate(1)->terminations, 1);
}

TEST_F(Conversion, JpgRepliesTargetThenOk) {
  services.pictures["D:\\photo.gif"] = {40, 30};
  bridge.OnFSCommand("Convert JPG", "D:\\photo.gif");
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", kJpg}, {"convert_command", "Convert OK"}}));
  ASSERT_TRUE(system.files.count(kJpg));
  EXPECT_EQ(system.files[kJpg].substr(0, 2), "\xFF\xD8");
  EXPECT_TRUE(bridge.mediaCreated());
}

TEST_F(Conversion, JpgOfANonPictureRepliesOnlyConvertError) {
  bridge.OnFSCommand("Convert JPG", "D:\\notes.txt");
  EXPECT_EQ(movie.Variables(), (Assignments{{"convert_command", "Convert Error"}}));
  EXPECT_EQ(services.rendered, (std::vector<std::string>{"D:\\notes.txt"}));
  EXPECT_EQ(system.files.count("C:\\L\\Intro files\\image_notes_060307140509.jpg"), 0u);
}

TEST_F(Conversion, JpgWithoutADocumentGoesToTheTemporaryFolder) {
  movie.variables["currentFile"] = "";
  system.folders.insert("C:\\Temp");
  services.pictures["D:\\photo.gif"] = {8, 8};
  bridge.OnFSCommand("Convert JPG", "D:\\photo.gif");
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", "C:\\Temp\\image_photo_060307140509.jpg"},
                                            {"convert_command", "Convert OK"}}));
}

TEST_F(Conversion, WindowDestroyedEndsARunningConverterBeforeTheCleanUp) {
  movie.variables["currentFile"] = "";
  system.folders.insert("C:\\Temp");
  const std::string target = "C:\\Temp\\video_clip one_060307140509.flv";
  ConverterWritesItsTarget();
  system.endAtOnce = false;
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  ASSERT_EQ(system.files.count(target), 1u);
  bridge.OnWindowDestroyed();
  EXPECT_EQ(system.Gate(0)->terminations, 1);
  services.JoinThreads();
  DeliverHandBacks();
  EXPECT_EQ(movie.Variables(), (Assignments{{"externalFile", target}}));
  EXPECT_EQ(system.files.count(target), 0u);  // the partial file went with the clean-up
}

TEST_F(Conversion, TwoConversionsOfOneClipInOneSecondGetTwoTargets) {
  // The first converter has not written anything yet when the second starts.
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  bridge.OnFSCommand("Convert FLV", "D:\\clip one.avi");
  EXPECT_EQ(movie.Variables(),
            (Assignments{{"externalFile", kFlv},
                         {"externalFile", "C:\\L\\Intro files\\video_clip one_060307140510.flv"}}));
}
