// setuptool script, run as a developer runs it: check's silence and its
// FILE:LINE:COL errors, compile's byte code, run's Log lines, --call, an uncaught exception with
// its position, a missing routine or file, and usage errors.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/test_paths.h"
#include "tests/common/tool_run.h"

namespace {

#ifdef _WIN32
// Expected output is compared byte for byte, so the line ending has to match the platform the tool
// runs on.
const char kEol[] = "\r\n";  // the C runtime's text-mode stdout
#else
const char kEol[] = "\n";
#endif

const char kGood[] =
    "procedure Main;\n"
    "var\n"
    "  I: Integer;\n"
    "begin\n"
    "  for I := 1 to 3 do Log(Format('line %d', [I]));\n"
    "end;\n"
    "\n"
    "procedure Other;\n"
    "begin\n"
    "  Log('other ' + UpperCase('x'));\n"
    "end;\n";

const char kRaises[] =
    "procedure Main;\n"
    "begin\n"
    "  Log('before');\n"
    "  raise Exception.Create('it broke');\n"
    "end;\n";

const char kBad[] =
    "procedure Main;\n"
    "begin\n"
    "  Log(Missing);\n"
    "end;\n";

TEST(SetuptoolScript, CheckIsSilentOnAGoodScript) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good.pas"), kGood);
  const ToolRun run = RunSetuptool(dir, {"script", "check", dir.file("good.pas")});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "");
}

TEST(SetuptoolScript, CheckListsErrorsWithFileLineAndColumn) {
  ScratchDir dir;
  const std::string file = dir.file("bad.pas");
  WriteWholeFile(file, kBad);
  // Running has to compile first, so a script that does not compile must give the same error and
  // exit code under both commands.
  for (const char* command : {"check", "run"}) {
    SCOPED_TRACE(command);
    const ToolRun run = RunSetuptool(dir, {"script", command, file});
    EXPECT_EQ(run.exitCode, 1);
    // rfind with a start of 0 can match only at the very beginning, so this is a prefix test:
    // nothing may be printed ahead of the error's position.
    EXPECT_EQ(run.output.rfind(file + ":3:7: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Missing"), std::string::npos) << run.output;
  }
}

TEST(SetuptoolScript, RunPrintsEachLogAsALine) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good.pas"), kGood);
  ToolRun run = RunSetuptool(dir, {"script", "run", dir.file("good.pas")});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // The whole output is compared, which also proves that Other was not run and that the tool adds
  // no text of its own.
  EXPECT_EQ(run.output, std::string("line 1") + kEol + "line 2" + kEol + "line 3" + kEol);

  // The script declares "Other" and the call says "other": routine names are matched without
  // regard to case, as Pascal does.
  run = RunSetuptool(dir, {"script", "run", dir.file("good.pas"), "--call", "other"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, std::string("other X") + kEol);
}

// A program written the classic way: its main block is the run.
TEST(SetuptoolScript, RunTakesAProgramsMainBlockWithoutMain) {
  ScratchDir dir;
  const std::string file = dir.file("program.pas");
  WriteWholeFile(file, "program Hello;\nbegin\n  Log('hello');\nend.\n");
  ToolRun run = RunSetuptool(dir, {"script", "run", file});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, std::string("hello") + kEol);

  // The main block is not a routine, so asking for Main by name must fail although the same file
  // runs well without --call.
  run = RunSetuptool(dir, {"script", "run", file, "--call", "Main"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("no procedure or function named Main"), std::string::npos) << run.output;
}

TEST(SetuptoolScript, RunReportsAnUncaughtExceptionWithItsPosition) {
  ScratchDir dir;
  const std::string file = dir.file("raises.pas");
  WriteWholeFile(file, kRaises);
  const ToolRun run = RunSetuptool(dir, {"script", "run", file});
  EXPECT_EQ(run.exitCode, 1);
  // Lines logged before the exception must still come out, and ahead of the error text.
  EXPECT_EQ(run.output.rfind(std::string("before") + kEol, 0), 0u) << run.output;
  EXPECT_NE(run.output.find(file + ":4:9: runtime error: Exception: it broke"), std::string::npos) << run.output;
}

TEST(SetuptoolScript, RunRefusesAMissingRoutineOrFile) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good.pas"), kGood);
  ToolRun run = RunSetuptool(dir, {"script", "run", dir.file("good.pas"), "--call", "Nowhere"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("Nowhere"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("line 1"), std::string::npos) << run.output;

  // An absent file is a failure of the work, exit 1, and not a usage error, which would be exit 2.
  run = RunSetuptool(dir, {"script", "check", dir.file("absent.pas")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("absent.pas"), std::string::npos) << run.output;
}

TEST(SetuptoolScript, CompileWritesByteCodeAndNothingForABadScript) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good.pas"), kGood);
  WriteWholeFile(dir.file("bad.pas"), kBad);
  ToolRun run = RunSetuptool(dir, {"script", "compile", dir.file("good.pas"), dir.file("good.zsbc")});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  // Kept as the yardstick for the --debug build of the same source below, which must come out
  // larger.
  const std::string plain = ReadWholeFile(dir.file("good.zsbc"));
  EXPECT_EQ(plain.substr(0, 4), "ZSBC");
  run = RunSetuptool(dir, {"script", "compile", dir.file("good.pas"), dir.file("debug.zsbc"), "--debug"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_GT(ReadWholeFile(dir.file("debug.zsbc")).size(), plain.size());

  run = RunSetuptool(dir, {"script", "compile", dir.file("bad.pas"), dir.file("bad.zsbc")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find(":3:7: "), std::string::npos) << run.output;
  // A failed compile must leave no byte code under the output name, so reading that name back has
  // to give an empty string.
  EXPECT_EQ(ReadWholeFile(dir.file("bad.zsbc")), "");
}

TEST(SetuptoolScript, WrongArgumentsAreUsageErrors) {
  ScratchDir dir;
  WriteWholeFile(dir.file("good.pas"), kGood);
  // Each list breaks the command line in one way: no subcommand, a missing input or output file,
  // one argument too many, --call without a name, or an unknown option. good.pas exists, so a bad
  // script cannot be the cause of the refusal.
  const std::vector<std::vector<std::string>> cases = {
      {"script"},
      {"script", "compile", dir.file("good.pas")},
      {"script", "check"},
      {"script", "check", dir.file("good.pas"), "extra"},
      {"script", "run"},
      {"script", "run", dir.file("good.pas"), "--call"},
      {"script", "run", dir.file("good.pas"), "--bogus"},
      {"script", "compile", dir.file("good.pas")},
      {"script", "compile", dir.file("good.pas"), dir.file("out"), "--bogus"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    const ToolRun run = RunSetuptool(dir, args);
    EXPECT_EQ(run.exitCode, 2);
    // Only the first part of the usage text is looked for, and the same text is expected whichever
    // subcommand was misused.
    EXPECT_NE(run.output.find("usage: setuptool script check FILE"), std::string::npos) << run.output;
  }
}

}  // namespace
