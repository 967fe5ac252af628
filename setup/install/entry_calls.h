// Whether an entry applies (its Components, Tasks, Languages and Check
// conditions) and the BeforeInstall and AfterInstall calls run around it.
#pragma once

#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "setup/data/setup_struct.h"
#include "setup/install/script_calls.h"
#include "setup/install/simple_expression.h"

struct TEntryConditions {
  std::string_view Components;
  std::string_view Tasks;
  std::string_view Languages;
  std::string_view Check;
};

// What conditions are evaluated against.
struct TConditionContext {
  const std::vector<std::string>* SelectedComponents = nullptr;  // null: no component list given
  const std::vector<std::string>* SelectedTasks = nullptr;       // null: no task list given
  std::string ActiveLanguageName;
  ScriptCalls* Script = nullptr;     // null: the setup has no script
  TConstantCallback ExpandConstant;  // for ExpandConstant('...') parameters
  // Shows an error that does not stop the run (a failing Check, BeforeInstall
  // or AfterInstall); without one such errors pass unseen.
  std::function<void(const std::exception&)> ShowError;
};

// The three name expressions; syntax errors raise "Expression error '%s'".
bool EvaluateComponentsExpression(std::string_view expression, std::span<const std::string> selected);
bool EvaluateTasksExpression(std::string_view expression, std::span<const std::string> selected);
bool EvaluateLanguagesExpression(std::string_view expression, std::string_view activeLanguageName);
// Calls the script's Boolean functions; raises when there is no script or
// the evaluation fails.
bool EvaluateCheck(std::string_view check, const TConditionContext& context);

// The combined rule; includeCheck false for the disk space and progress
// totals, which must not run script code. An error in Check is shown and
// counts as false; EAbort passes through.
bool ShouldProcessEntry(const TEntryConditions& conditions, const TConditionContext& context, bool includeCheck = true);

// Kind-specific rules on top of the combined one.
bool ShouldProcessFileEntry(const TSetupFileEntry& entry, const TConditionContext& context, bool includeCheck,
                            std::string* currentFileName);
bool ShouldProcessRunEntry(const TSetupRunEntry& entry, const TConditionContext& context, bool silent);
bool ShouldProcessIconEntry(const TSetupShortcutEntry& entry, const TConditionContext& context, bool noShortcutsChosen);

template <class R>
TEntryConditions EntryConditions(const R& entry) {
  if constexpr (requires { entry.Tasks; }) {
    return {entry.Components, entry.Tasks, entry.Languages, entry.Check};
  } else if constexpr (requires { entry.Components; }) {
    return {entry.Components, {}, entry.Languages, entry.Check};  // tasks
  } else {
    return {{}, {}, entry.Languages, entry.Check};  // setup types and components
  }
}

template <class R>
bool ShouldProcessEntry(const R& entry, const TConditionContext& context, bool includeCheck = true) {
  return ShouldProcessEntry(EntryConditions(entry), context, includeCheck);
}

// Runs a BeforeInstall or AfterInstall call (nothing when empty). Without a
// script it raises; a failing call is shown and the entry goes on.
void RunEntryInstallCall(std::string_view call, const TConditionContext& context);
