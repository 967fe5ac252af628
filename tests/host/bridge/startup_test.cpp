// The command line, the start-up variables in their order, the title and the
// placement reported to and restored from the movie.
#include "host/bridge/startup_arguments.h"

#include <gtest/gtest.h>

#include "host/bridge/host_bridge.h"
#include "tests/host/fake_host.h"

namespace {

// An optional left empty means that the value was not given and no variable is sent for it. That
// differs from an empty string: "/demo" without a number still yields a demoTime of "".
struct LineCase {
  const char* line;
  std::optional<std::string> demoTime;
  bool pack;
  std::optional<std::string> packageType, scormVersion;
  std::string packagePath, document;
};

// The switches ignore case, but the package types do not: "/PACK html" gives type 2, while "HTML"
// and "Scorm12" leave the type unset and the path is still read. The package path must be quoted;
// without quotes both the path and the document come out empty. "/demo" is recognised before
// "/pack" only, and after it the text becomes part of the document. What remains is the document,
// less its outer blanks and quotes, with inner blanks kept.
const LineCase kLines[] = {
    {"", {}, false, {}, {}, "", ""},
    {"   \t ", {}, false, {}, {}, "", ""},
    {"C:\\a b\\c.xvl", {}, false, {}, {}, "", "C:\\a b\\c.xvl"},
    {"  \"C:\\a b\\c.xvl\"  ", {}, false, {}, {}, "", "C:\\a b\\c.xvl"},
    {"\"half.xvl", {}, false, {}, {}, "", "half.xvl"},
    {"/demo 30 lesson.xvl", "30", false, {}, {}, "", "lesson.xvl"},
    {"/DEMO   45    \"x y.xvl\"", "45", false, {}, {}, "", "x y.xvl"},
    {"/demo lesson.xvl", "", false, {}, {}, "", "lesson.xvl"},
    {"/pack exe \"C:\\out\" doc.xvl", {}, true, "1", {}, "C:\\out", "doc.xvl"},
    {"/PACK html \"C:\\out\" doc.xvl", {}, true, "2", {}, "C:\\out", "doc.xvl"},
    {"/pack HTML \"C:\\out\" doc.xvl", {}, true, {}, {}, "C:\\out", "doc.xvl"},
    {"/pack scorm2004 \"C:\\my out\" \"C:\\d\\doc.xvl\"", {}, true, "3", "2004", "C:\\my out",
     "C:\\d\\doc.xvl"},
    {"/pack scorm12 'C:\\out\" doc.xvl", {}, true, "3", "12", "C:\\out", "doc.xvl"},
    {"/pack Scorm12 \"C:\\out\"", {}, true, {}, {}, "C:\\out", ""},
    {"/pack html C:\\out doc.xvl", {}, true, "2", {}, "", ""},
    {"/pack", {}, true, {}, {}, "", ""},
    {"/demo 10 /pack exe \"D:\\p\" a.xvl", "10", true, "1", {}, "D:\\p", "a.xvl"},
    {"/pack exe \"D:\\p\" /demo 10 a.xvl", {}, true, "1", {}, "D:\\p", "/demo 10 a.xvl"},
};

}  // namespace

TEST(StartupArguments, Table) {
  for (const LineCase& c : kLines) {
    // The trace adds the command line to a failure message, which would otherwise not tell which
    // row of the table failed.
    SCOPED_TRACE(c.line);
    StartupArguments a = ParseStartupArguments(c.line);
    EXPECT_EQ(a.demoTime, c.demoTime);
    EXPECT_EQ(a.pack, c.pack);
    EXPECT_EQ(a.packageType, c.packageType);
    EXPECT_EQ(a.scormVersion, c.scormVersion);
    EXPECT_EQ(a.packagePath, c.packagePath);
    EXPECT_EQ(a.document, c.document);
  }
}

TEST(StartupArguments, LongDocumentPathIsKeptWhole) {
  // The path is longer than 65,535 characters, so a fixed buffer or a 16-bit length would cut it.
  std::string path = "C:\\" + std::string(70000, 'd') + "\\x.xvl";
  EXPECT_EQ(ParseStartupArguments("\"" + path + "\"").document, path);
}

TEST(StartupArguments, DocumentTitle) {
  EXPECT_EQ(DocumentTitleOf("C:\\a.b\\lesson.one.xvl"), "lesson.one");
  // The last dot here belongs to the folder, not to the file name. A name without an extension
  // gives an empty title and not the bare name.
  EXPECT_EQ(DocumentTitleOf("C:\\a.b\\lesson"), "");
  EXPECT_EQ(DocumentTitleOf("plain.xvl"), "plain");
}

class Startup : public ::testing::Test {
 protected:
  FakeMovie movie;
  FakeWindow window;
  FakeSystem system;
  // The bridge takes the three fakes by reference, so they have to be declared before it.
  HostBridge bridge{movie, window, system};
  // Start-up sends these first, whatever the command line says. The comparisons are on the whole
  // sequence, so the order here counts as much as the values.
  const Assignments common = {
      {"<Movie>", "C:\\Program Files\\Tesvel\\Lecture\\LectureEditor.swf"},
      {"playerMovie", "C:\\Program Files\\Tesvel\\Frame\\Player.swf"},
      {"appPath", "C:\\Program Files\\Tesvel\\Lecture\\"},
      {"dataDir", "Data"},
      {"commonDir", "Common"},
      {"tempPath", "C:\\Temp\\"},
  };
  // The shared start is copied and the test's own entries are put after it, so each test lists
  // only what its command line adds.
  Assignments With(Assignments tail) {
    Assignments all = common;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  }
};

TEST_F(Startup, WithoutDocument) {
  // A line of blanks counts as no document: the movie gets "Init OK" and the window title is not
  // touched.
  bridge.Initialise("  ");
  EXPECT_EQ(movie.set, With({{"command", "Init OK"}}));
  EXPECT_EQ(bridge.programFolder(), "C:\\Program Files\\Tesvel");
  EXPECT_EQ(bridge.playerBasePath(), "C:\\Program Files\\Tesvel\\Frame\\Player");
  EXPECT_EQ(bridge.temporaryFolder(), "C:\\Temp\\");
  EXPECT_TRUE(window.title.empty());
}

TEST_F(Startup, TemporaryFolderKeepsItsBackslash) {
  // The folder already ends in a backslash, and no second one may be added.
  system.temporary = "D:\\T\\";
  bridge.Initialise("");
  EXPECT_EQ(bridge.temporaryFolder(), "D:\\T\\");
}

TEST_F(Startup, RelativeDocumentOpensAsFullPath) {
  bridge.Initialise("\"my lesson.xvl\"");
  // The relative name is completed with the current folder before the movie sees it.
  // openedFileName goes ahead of the command that makes use of it, and currentFile follows with
  // the new title.
  EXPECT_EQ(movie.set, With({{"openedFileName", "C:\\Work\\my lesson.xvl"},
                             {"command", "Init&Open File"},
                             {"currentFile", "C:\\Work\\my lesson.xvl"}}));
  EXPECT_EQ(window.title, "TeSVEL - [my lesson]");
  EXPECT_EQ(bridge.documentTitle(), "my lesson");
}

TEST_F(Startup, PackAndDemoVariablesInOrder) {
  bridge.Initialise("/demo 20 /pack scorm2004 \"C:\\Out\" D:\\l.xvl");
  // Package type and SCORM version are sent before autoPackage, the path after it, and the
  // document comes last.
  EXPECT_EQ(movie.set, With({{"autoDemoTime", "20"},
                             {"packageType", "3"},
                             {"scormVersion", "2004"},
                             {"autoPackage", "true"},
                             {"packagePath", "C:\\Out"},
                             {"openedFileName", "D:\\l.xvl"},
                             {"command", "Init&Open File"},
                             {"currentFile", "D:\\l.xvl"}}));
}

TEST_F(Startup, SwitchesWithoutDocumentSayInitOk) {
  bridge.Initialise("/pack HTML \"C:\\Out\"");
  // "HTML" in capitals is no known type, so packageType is missing while packaging is still
  // switched on with its path. Without a document the closing command is "Init OK".
  EXPECT_EQ(movie.set, With({{"autoPackage", "true"},
                             {"packagePath", "C:\\Out"},
                             {"command", "Init OK"}}));
}

TEST_F(Startup, SetTitle) {
  struct Case {
    const char* argument;
    const char* title;
  };
  // The title takes the file name without its extension. A path without one gives empty brackets,
  // and an empty argument gives the program name alone. In each case currentFile gets the argument
  // unchanged.
  const Case cases[] = {{"C:\\L\\Intro.xvl", "TeSVEL - [Intro]"},
                        {"C:\\L.d\\Intro", "TeSVEL - []"},
                        {"", "TeSVEL"}};
  for (const Case& c : cases) {
    movie.set.clear();
    bridge.OnFSCommand("Set Title", c.argument);
    EXPECT_EQ(window.title, c.title);
    EXPECT_EQ(movie.set, (Assignments{{"currentFile", c.argument}}));
  }
}

TEST_F(Startup, MoveReportsTheNormalRectangle) {
  // The window is maximised, but the rectangle reported is the normal one, so the size to return
  // to is not lost.
  window.placement = {kShowMaximised, {10, 20, 830, 640}};
  bridge.OnMoved();
  EXPECT_EQ(movie.set, (Assignments{{"windowTop", "20"},
                                    {"windowLeft", "10"},
                                    {"windowRight", "830"},
                                    {"windowBottom", "640"}}));
  movie.set.clear();
  // While the window is minimised, a move must send nothing.
  window.minimised = true;
  bridge.OnMoved();
  EXPECT_TRUE(movie.set.empty());
}

TEST_F(Startup, ResizeReportsByShowState) {
  window.placement = {kShowNormal, {-5, 0, 800, 600}};
  bridge.OnSized({1000, 580});
  // What is sent depends on the show state: a normal window reports its rectangle and state 1, a
  // maximised one just state 3, so the stored normal rectangle stays as it was. A minimised one
  // reports neither. The scale mode is set each time.
  EXPECT_EQ(movie.set, (Assignments{{"<ScaleMode>", "2"},
                                    {"windowTop", "0"},
                                    {"windowLeft", "-5"},
                                    {"windowRight", "800"},
                                    {"windowBottom", "600"},
                                    {"windowState", "1"}}));
  EXPECT_EQ(window.movieBox, (Box{100, 0, 800, 580}));

  movie.set.clear();
  window.placement.showState = kShowMaximised;
  bridge.OnSized({1000, 580});
  EXPECT_EQ(movie.set, (Assignments{{"<ScaleMode>", "2"}, {"windowState", "3"}}));

  movie.set.clear();
  window.placement.showState = kShowMinimised;
  // A minimised window has an empty client area, so the layout has to cope with a size of 0 by 0.
  bridge.OnSized({0, 0});
  EXPECT_EQ(movie.set, (Assignments{{"<ScaleMode>", "2"}}));
}

TEST_F(Startup, SetStateReadsInOrderAndApplies) {
  // The values are as loose as the movie may write them: " 30" reads as 30 and "700x" as 700.
  movie.variables = {{"windowState", "3"}, {"windowTop", "40"}, {"windowLeft", " 30"},
                     {"windowRight", "0"}, {"windowBottom", "700x"}};
  bridge.OnFSCommand("Set State", "ignored");
  EXPECT_EQ(movie.read, (std::vector<std::string>{"windowState", "windowTop", "windowLeft",
                                                  "windowRight", "windowBottom"}));
  ASSERT_EQ(window.applied.size(), 1u);
  // Unset edges are filled in one by one: right is 0 and becomes 30 + 808 = 838, while the given
  // bottom of 700 is kept.
  EXPECT_EQ(window.applied[0], (WindowPlacement{3, {30, 40, 30 + 808, 700}}));
  // Applying a placement sends nothing back by itself; the report comes with the move and size
  // events.
  EXPECT_TRUE(movie.set.empty());
}
