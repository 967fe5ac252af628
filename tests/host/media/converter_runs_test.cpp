// Converter runs: what each end reports, and cancels at every point of a run:
// before the converter starts, while it runs, after its end was handed back
// but before it was delivered, after it was reported; newest run only.
#include "host/media/converter_run.h"

#include <gtest/gtest.h>

#include "tests/host/media/fake_conversion.h"

namespace {

const std::string kTarget = "C:\\L\\Intro files\\video_a_060307140509.flv";

class Runs : public ::testing::Test {
 protected:
  Runs() { system.folders.insert("C:\\L\\Intro files"); }
  ~Runs() override {
    system.EndAll(99);
    services.JoinThreads();
  }
  void WriteTargetWhenRun() {
    system.onRun = [this](const std::string&) { system.files[kTarget] = "FLV"; };
  }
  ConverterSystem system;
  FakeConversionServices services;
  ConverterRuns runs{system, system, services};
};

}  // namespace

TEST_F(Runs, WorkerStartsTheCommandLineAndHandsBackItsExitCode) {
  WriteTargetWhenRun();
  int id = runs.Start("C:\\P\\Support\\ffmpeg.exe -i \"a\" -ar 44100 \"b\"", kTarget);
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(system.commandLines.empty());  // nothing runs on the caller's thread
  services.RunWorker(0);
  EXPECT_EQ(system.commandLines, (std::vector<std::string>{"C:\\P\\Support\\ffmpeg.exe -i \"a\" -ar 44100 \"b\""}));
  EXPECT_EQ(services.HandBacks(), (std::vector<std::pair<int, int>>{{1, 0}}));
  EXPECT_TRUE(system.Gate(0)->released);
  EXPECT_EQ(runs.Ended(1, 0), "Convert OK");
  EXPECT_EQ(runs.Ended(1, 0), std::nullopt);  // reported once
}

TEST_F(Runs, FailedOrMissingOutputIsAnError) {
  struct Case {
    const char* what;
    int exitCode;
    bool writesTarget;
    bool startFails;
    const char* status;
  } cases[] = {
      {"exit 0 with output", 0, true, false, "Convert OK"},
      {"exit 1 with partial output", 1, true, false, "Convert Error"},
      {"exit 0 without output", 0, false, false, "Convert Error"},
      {"exit 255 without output", 255, false, false, "Convert Error"},
      {"converter missing", 0, false, true, "Convert Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConverterSystem system;
    system.folders.insert("C:\\L\\Intro files");
    system.exitCode = c.exitCode;
    system.faults.failRun = c.startFails;
    if (c.writesTarget) system.onRun = [&](const std::string&) { system.files[kTarget] = "FLV"; };
    FakeConversionServices services;
    ConverterRuns runs(system, system, services);
    int id = runs.Start("x", kTarget);
    services.RunWorker(0);
    ASSERT_EQ(services.HandBacks().size(), 1u);
    auto [handedId, exitCode] = services.HandBacks()[0];
    EXPECT_EQ(handedId, id);
    if (c.startFails) {
      EXPECT_EQ(exitCode, kConverterNotStarted);
    }
    EXPECT_EQ(runs.Ended(handedId, exitCode), c.status);
  }
}

TEST_F(Runs, NoWorkerNoRun) {
  services.failStart = true;
  EXPECT_EQ(runs.Start("x", kTarget), 0);
  runs.CancelNewest();
  EXPECT_EQ(runs.Ended(0, 0), std::nullopt);
  EXPECT_EQ(runs.Ended(1, 0), std::nullopt);
}

TEST_F(Runs, CancelWhileRunningTerminatesWithExitCode1AndNeverReports) {
  WriteTargetWhenRun();
  system.endAtOnce = false;
  int id = runs.Start("x", kTarget);
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  runs.CancelNewest();
  services.JoinThreads();
  EXPECT_EQ(system.Gate(0)->terminations, 1);
  EXPECT_EQ(system.Gate(0)->exitCode, 1);
  EXPECT_TRUE(system.Gate(0)->released);
  EXPECT_TRUE(services.HandBacks().empty());
  // Even a hand-back that slipped through is not reported.
  EXPECT_EQ(runs.Ended(id, 0), std::nullopt);
  EXPECT_EQ(system.files.count(kTarget), 1u);  // a partial target stays
}

TEST_F(Runs, CancelBeforeTheWorkerRunsStartsNothing) {
  runs.Start("x", kTarget);
  runs.CancelNewest();
  services.RunWorker(0);
  EXPECT_TRUE(system.commandLines.empty());
  EXPECT_TRUE(services.HandBacks().empty());
}

TEST_F(Runs, CancelAfterTheEndWasHandedBackTouchesNoReleasedProcess) {
  WriteTargetWhenRun();
  int id = runs.Start("x", kTarget);
  services.RunWorker(0);  // ended, released, hand-back waiting in the queue
  ASSERT_TRUE(system.Gate(0)->released);
  runs.CancelNewest();  // GatedProcess aborts if a released one is touched
  EXPECT_EQ(system.Gate(0)->terminations + system.Gate(0)->lateTerminations, 0);
  EXPECT_EQ(runs.Ended(id, 0), std::nullopt);
}

TEST_F(Runs, CancelAfterTheReportDoesNothing) {
  WriteTargetWhenRun();
  int id = runs.Start("x", kTarget);
  services.RunWorker(0);
  EXPECT_EQ(runs.Ended(id, 0), "Convert OK");
  runs.CancelNewest();
  EXPECT_EQ(system.Gate(0)->terminations + system.Gate(0)->lateTerminations, 0);
}

TEST_F(Runs, CancelActsOnTheNewestRunOnly) {
  WriteTargetWhenRun();
  system.endAtOnce = false;
  int first = runs.Start("first", kTarget);
  int second = runs.Start("second", kTarget);
  EXPECT_NE(first, second);
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  services.RunWorkerOnThread(1);
  ASSERT_TRUE(system.Gate(1)->WaitUntilWaiting());
  runs.CancelNewest();
  runs.CancelNewest();  // the older run is not the newest: untouched
  system.Gate(0)->End(0);
  ASSERT_TRUE(services.WaitForHandBacks(1));
  services.JoinThreads();
  EXPECT_EQ(system.Gate(0)->terminations, 0);
  EXPECT_EQ(system.Gate(1)->terminations, 1);
  EXPECT_EQ(services.HandBacks(), (std::vector<std::pair<int, int>>{{first, 0}}));
  EXPECT_EQ(runs.Ended(first, 0), "Convert OK");
  EXPECT_EQ(runs.Ended(second, 1), std::nullopt);
}

TEST_F(Runs, RunsEndingAfterTheirOwnerIsGoneHandBackNothing) {
  system.endAtOnce = false;
  {
    ConverterRuns shortLived(system, system, services);
    shortLived.Start("x", kTarget);
    services.RunWorkerOnThread(0);
    ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  }
  system.Gate(0)->End(0);
  services.JoinThreads();
  EXPECT_TRUE(services.HandBacks().empty());
  EXPECT_TRUE(system.Gate(0)->released);
}

TEST_F(Runs, StopAllEndsEveryRunStillGoingAndReportsNone) {
  system.endAtOnce = false;
  int ended = runs.Start("ended", kTarget);
  int older = runs.Start("older", kTarget);
  int newer = runs.Start("newer", kTarget);
  int unstarted = runs.Start("unstarted", kTarget);
  services.RunWorkerOnThread(0);
  ASSERT_TRUE(system.Gate(0)->WaitUntilWaiting());
  system.Gate(0)->End(0);
  ASSERT_TRUE(services.WaitForHandBacks(1));  // handed back, not yet delivered
  services.RunWorkerOnThread(1);
  services.RunWorkerOnThread(2);
  ASSERT_TRUE(system.Gate(1)->WaitUntilWaiting());
  ASSERT_TRUE(system.Gate(2)->WaitUntilWaiting());
  runs.StopAll(0);
  services.RunWorker(3);  // a worker that gets its turn only now starts nothing
  services.JoinThreads();
  EXPECT_EQ(system.commandLines.size(), 3u);
  EXPECT_EQ(system.Gate(0)->lateTerminations, 0);  // its process was released already
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(system.Gate(i)->terminations, 1);
    EXPECT_EQ(system.Gate(i)->exitCode, 1);
    EXPECT_TRUE(system.Gate(i)->released);
  }
  EXPECT_EQ(services.HandBacks().size(), 1u);
  for (int id : {ended, older, newer, unstarted}) EXPECT_EQ(runs.Ended(id, 0), std::nullopt);
  EXPECT_EQ(runs.Start("later", kTarget), 5);
  services.RunWorker(4);
  EXPECT_EQ(system.commandLines.size(), 3u);
}
