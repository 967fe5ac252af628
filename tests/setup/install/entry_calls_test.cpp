// The should-process rule over an entry's four conditions, the Check and
// BeforeInstall/AfterInstall calls into the script, and the kind variants.
#include "setup/install/entry_calls.h"

#include <gtest/gtest.h>

#include "tests/setup/install/install_fakes.h"

namespace {
class EntryCallsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadEnglishMessages(); }

  EntryCallsTest() {
    // The context holds pointers to the fixture's members, so a test can swap in another script or
    // set a list to null without building a new context.
    context.SelectedComponents = &components;
    context.SelectedTasks = &tasks;
    context.ActiveLanguageName = "english";
    context.Script = &script;
    // Knows just {app} and answers "?" to everything else, so a wrong argument shows up in the
    // recorded parameters.
    context.ExpandConstant = [](const std::string& text) { return text == "{app}" ? "C:\\App" : "?"; };
    // Collects the messages instead of showing them, so a test can tell an error that was shown
    // from one that was raised.
    context.ShowError = [this](const std::exception& e) { shown.emplace_back(e.what()); };
    // Fails and ProcFails are listed here and under failing: they can be called but raise an
    // error. A name missing from this list cannot be called at all.
    script.functions = {"Yes", "No", "Fails", "Proc", "ProcFails"};
    script.booleans = {{"Yes", true}, {"No", false}};
    script.failing = {"Fails", "ProcFails"};
  }

  // Mixed case and a backslash, so that help\sub in a condition has to match without regard to
  // case and as one name.
  std::vector<std::string> components = {"main", "Help\\Sub"};
  std::vector<std::string> tasks = {"desktopicon"};
  FakeScript script;
  TConditionContext context;
  std::vector<std::string> shown;
};

struct Conditions {
  const char* components;
  const char* tasks;
  const char* languages;
  const char* check;
  bool expected;
};

TEST_F(EntryCallsTest, ShouldProcessCombinesTheFourConditions) {
  // An empty condition holds, and all four have to hold together. Names with only a space between
  // them are joined by "or": "extra main" is true because main is selected, although extra is not.
  // "main and not help\sub" is false because both are selected.
  const Conditions cases[] = {
      {"", "", "", "", true},
      {"main", "", "", "", true},
      {"MAIN", "", "", "", true},
      {"help\\sub", "", "", "", true},
      {"extra", "", "", "", false},
      {"extra main", "", "", "", true},
      {"main and not extra", "", "", "", true},
      {"main and not help\\sub", "", "", "", false},
      {"", "desktopicon", "", "", true},
      {"", "quicklaunch", "", "", false},
      {"", "", "english", "", true},
      {"", "", "German English", "", true},
      {"", "", "german", "", false},
      {"main", "desktopicon", "english", "Yes", true},
      {"main", "desktopicon", "english", "No", false},
      {"main", "desktopicon", "english", "Yes and No", false},
      {"main", "desktopicon", "english", "No or Yes('x')", true},
      {"", "", "", "not No", true},
      {"extra", "", "", "Yes", false},
  };
  for (const Conditions& c : cases) {
    SCOPED_TRACE(std::string(c.components) + "|" + c.tasks + "|" + c.languages + "|" + c.check);
    EXPECT_EQ(ShouldProcessEntry(TEntryConditions{c.components, c.tasks, c.languages, c.check}, context), c.expected);
  }
  // An entry that is merely filtered out must not be reported as an error.
  EXPECT_TRUE(shown.empty());
}

TEST_F(EntryCallsTest, CheckIsOnlyCalledWhenTheOtherConditionsHold) {
  // Yes would answer true, so a call to it would not change the result; only the empty call list
  // proves that it was skipped.
  EXPECT_FALSE(ShouldProcessEntry(TEntryConditions{"extra", "", "", "Yes"}, context));
  EXPECT_FALSE(ShouldProcessEntry(TEntryConditions{"", "", "german", "Yes"}, context));
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(EntryCallsTest, CheckCallsTheScriptWithItsArgumentsLazily) {
  // ExpandConstant goes to the context's own function and not to the script, so Yes is the one
  // recorded call.
  EXPECT_TRUE(
      ShouldProcessEntry(TEntryConditions{"", "", "", "Yes('x', 5, False, ExpandConstant('{app}')) or No"}, context));
  ASSERT_EQ(script.calls.size(), 1u);  // No is never called once Yes answered
  EXPECT_EQ(script.calls[0].kind, "boolean");
  EXPECT_EQ(script.calls[0].name, "Yes");
  // The comparison covers the type as well as the value, so 5 has to arrive as an int32_t and
  // False as a bool, not as text.
  const std::vector<TScriptValue> expected = {std::string("x"), int32_t(5), false, std::string("C:\\App")};
  EXPECT_EQ(script.calls[0].params, expected);
}

TEST_F(EntryCallsTest, WithoutListsComponentsAndTasksDoNotFilter) {
  // A null list switches its filter off, which differs from an empty list, where no name would be
  // selected.
  context.SelectedComponents = nullptr;
  context.SelectedTasks = nullptr;
  EXPECT_TRUE(ShouldProcessEntry(TEntryConditions{"extra", "quicklaunch", "", ""}, context));
  // Languages always count.
  EXPECT_FALSE(ShouldProcessEntry(TEntryConditions{"extra", "quicklaunch", "german", ""}, context));
}

TEST_F(EntryCallsTest, CheckErrorsAreShownAndCountAsFalse) {
  struct Failing {
    const char* check;
    std::string shown;
  };
  // Failures while calling and failures while parsing are both shown in the same frame. "Yes("
  // breaks off at the end of the text, so the unexpected token is empty. In the last row Other is
  // the offender, since a parameter list allows no function except ExpandConstant.
  const Failing cases[] = {
      {"Fails", Internal("Expression error 'Runtime Error (at 1:2):\r\n\r\nFails failed'")},
      {"Missing", Internal("Expression error 'Script error: could not call proc'")},
      {"Yes(", Internal("Expression error 'Invalid token '' found'")},
      {"Yes(ExpandConstant('{app}'), Other)",
       Internal("Expression error 'Can only call function \"ExpandConstant\" within parameter lists'")},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.check);
    shown.clear();
    EXPECT_FALSE(ShouldProcessEntry(TEntryConditions{"", "", "", c.check}, context));
    // Comparing the whole list also checks that each failure is shown once.
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
  }

  // A missing script is handled like the failures above: shown through ShowError, and the check
  // counts as false.
  context.Script = nullptr;
  shown.clear();
  EXPECT_FALSE(ShouldProcessEntry(TEntryConditions{"", "", "", "Yes"}, context));
  EXPECT_EQ(shown, std::vector<std::string>{Internal("\"Check\" parameter with no CodeRunner")});
}

TEST_F(EntryCallsTest, AnAbortInCheckIsNoError) {
  // EAbort is the exception to the rule that errors in Check are shown and count as false. It has
  // to reach the caller, or an abort would merely skip the entry.
  struct AbortingScript : FakeScript {
    bool RunBooleanFunction(const std::string&, std::span<const TScriptValue>, bool, bool) override { throw EAbort(); }
  } aborting;
  aborting.functions = {"Stop"};
  context.Script = &aborting;
  EXPECT_THROW(ShouldProcessEntry(TEntryConditions{"", "", "", "Stop"}, context), EAbort);
  EXPECT_TRUE(shown.empty());
}

TEST_F(EntryCallsTest, SyntaxErrorsInNameConditionsRaise) {
  // Unlike in Check, a syntax error in Components, Tasks or Languages is raised to the caller and
  // does not go through ShowError.
  EXPECT_EQ(SetupErrorText([&] {
              ShouldProcessEntry(TEntryConditions{"main &", "", "", ""}, context);
            }),
            Internal("Expression error 'Invalid symbol '&' found'"));
  EXPECT_EQ(SetupErrorText([&] {
              ShouldProcessEntry(TEntryConditions{"", "", "(english", ""}, context);
            }),
            Internal("Expression error 'Invalid token '' found'"));
}

TEST_F(EntryCallsTest, TotalsLeaveCheckOut) {
  // The last argument leaves Check out. With it, No would make the entry false; without it,
  // Components alone decides.
  EXPECT_TRUE(ShouldProcessEntry(TEntryConditions{"main", "", "", "No"}, context, false));
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(EntryCallsTest, KindVariants) {
  TSetupFileEntry file;
  file.DestName = "{app}\\readme.txt";
  file.Check = "Yes";
  std::string currentFileName = "before";
  // Copies the current file name at the moment Check runs, because it has been restored by the
  // time the call returns.
  struct NameSeen : FakeScript {
    std::string* current = nullptr;
    std::string seen;
    bool RunBooleanFunction(const std::string&, std::span<const TScriptValue>, bool, bool) override {
      seen = *current;
      return true;
    }
  } names;
  names.functions = {"Yes"};
  names.current = &currentFileName;
  context.Script = &names;
  // The file name is set to DestName, with its constant unexpanded, for the length of the check.
  // Afterwards it is "before" again, so nested users of the variable keep their value.
  EXPECT_TRUE(ShouldProcessFileEntry(file, context, true, &currentFileName));
  EXPECT_EQ(names.seen, "{app}\\readme.txt");
  EXPECT_EQ(currentFileName, "before");

  file.Options.Include(TSetupFileOption::NeverInstall);
  // NeverInstall decides alone: Check would still answer true.
  EXPECT_FALSE(ShouldProcessFileEntry(file, context, true, &currentFileName));
  context.Script = &script;

  TSetupRunEntry run;
  // The last argument says whether the run is silent. Each option blocks one of the two cases, and
  // without options both pass.
  EXPECT_TRUE(ShouldProcessRunEntry(run, context, true));
  run.Options.Include(TSetupRunOption::SkipIfSilent);
  EXPECT_FALSE(ShouldProcessRunEntry(run, context, true));
  EXPECT_TRUE(ShouldProcessRunEntry(run, context, false));
  run.Options = {TSetupRunOption::SkipIfNotSilent};
  EXPECT_TRUE(ShouldProcessRunEntry(run, context, true));
  EXPECT_FALSE(ShouldProcessRunEntry(run, context, false));

  TSetupShortcutEntry icon;
  EXPECT_TRUE(ShouldProcessIconEntry(icon, context, false));
  // With the last argument true, an icon without Tasks is refused. Naming a selected task, as
  // below, lets it through again.
  EXPECT_FALSE(ShouldProcessIconEntry(icon, context, true));
  icon.Tasks = "desktopicon";
  EXPECT_TRUE(ShouldProcessIconEntry(icon, context, true));

  // Setup types and components have only Languages and Check; tasks also
  // Components.
  TSetupTypeEntry type;
  type.Languages = "german";
  EXPECT_FALSE(ShouldProcessEntry(type, context));
  TSetupTaskEntry task;
  task.Components = "extra";
  EXPECT_FALSE(ShouldProcessEntry(task, context));
  task.Components = "main";
  EXPECT_TRUE(ShouldProcessEntry(task, context));
}

TEST_F(EntryCallsTest, InstallCallsRunTheProcedureAndShowTheirErrors) {
  // An empty call is a normal case and does nothing.
  RunEntryInstallCall("", context);
  EXPECT_TRUE(script.calls.empty());

  // The parameters are evaluated before the procedure runs, so it receives C:\App in place of the
  // ExpandConstant call.
  RunEntryInstallCall("Proc('a', ExpandConstant('{app}'), 3, true)", context);
  ASSERT_EQ(script.calls.size(), 1u);
  EXPECT_EQ(script.calls[0].kind, "procedure");
  const std::vector<TScriptValue> expected = {std::string("a"), std::string("C:\\App"), int32_t(3), true};
  EXPECT_EQ(script.calls[0].params, expected);

  struct Failing {
    const char* call;
    std::string shown;
  };
  // An install call is a single procedure call, so "or", which Check accepts, is an invalid token
  // here. The third row passes eleven parameters, one above the limit.
  const Failing cases[] = {
      {"ProcFails", Internal("Expression error 'Runtime Error (at 1:2):\r\n\r\nProcFails failed'")},
      {"Proc or Proc", Internal("Expression error 'Invalid token 'or' found'")},
      {"Proc(1,2,3,4,5,6,7,8,9,10,11)", Internal("Expression error 'Maximum number of parameters exceeded'")},
  };
  for (const Failing& c : cases) {
    SCOPED_TRACE(c.call);
    shown.clear();
    // Cleared for each row, since otherwise the earlier successful call, or that of ProcFails,
    // would still be in the list.
    script.calls.clear();
    RunEntryInstallCall(c.call, context);
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    // A call that fails to parse runs nothing.
    if (std::string(c.call) != "ProcFails") EXPECT_TRUE(script.calls.empty());
  }
  // Ten parameters are accepted.
  shown.clear();
  // The same call with one parameter fewer sits exactly on the limit and must run.
  RunEntryInstallCall("Proc(1,2,3,4,5,6,7,8,9,10)", context);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(script.calls.back().params.size(), 10u);

  context.Script = nullptr;
  // Here a missing script raises to the caller, while the Check condition shows its error and
  // answers false.
  EXPECT_EQ(SetupErrorText([&] { RunEntryInstallCall("Proc", context); }),
            Internal("\"BeforeInstall\" or \"AfterInstall\" parameter with no CodeRunner"));
}
}  // namespace
