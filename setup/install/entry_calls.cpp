// The evaluation set-ups of the entry conditions and the should-process rule.
#include "setup/install/entry_calls.h"

#include <utility>

#include "setup/foundation/messages.h"
#include "setup/foundation/path_text.h"
#include "setup/install/name_list.h"

namespace {
constexpr TSimpleExpressionOptions kNameOptions{
    .Lazy = true, .ParametersAllowed = false, .SilentOrAllowed = true, .SingleIdentifierMode = false};
constexpr TSimpleExpressionOptions kCheckOptions{
    .Lazy = true, .ParametersAllowed = true, .SilentOrAllowed = false, .SingleIdentifierMode = false};
constexpr TSimpleExpressionOptions kInstallCallOptions{
    .Lazy = false, .ParametersAllowed = true, .SilentOrAllowed = false, .SingleIdentifierMode = true};

void show(const TConditionContext& context, const std::exception& e) {
  if (context.ShowError) context.ShowError(e);
}
}  // namespace

bool EvaluateComponentsExpression(std::string_view expression, std::span<const std::string> selected) {
  return EvaluateExpression(
      expression, kNameOptions,
      [selected](const std::string& name, std::span<const TScriptValue>) { return NameListContains(selected, name); },
      {});
}

bool EvaluateTasksExpression(std::string_view expression, std::span<const std::string> selected) {
  return EvaluateComponentsExpression(expression, selected);
}

bool EvaluateLanguagesExpression(std::string_view expression, std::string_view activeLanguageName) {
  return EvaluateExpression(expression, kNameOptions,
                            [activeLanguageName](const std::string& name, std::span<const TScriptValue>) {
                              return SameTextAscii(name, activeLanguageName);
                            },
                            {});
}

bool EvaluateCheck(std::string_view check, const TConditionContext& context) {
  ScriptCalls* script = context.Script;
  if (script == nullptr) RaiseMessage(Msg::ErrorInternal, {"\"Check\" parameter with no CodeRunner"});
  return EvaluateExpression(
      check, kCheckOptions,
      [script](const std::string& name, std::span<const TScriptValue> params) {
        return script->RunBooleanFunction(name, params, true, false);
      },
      context.ExpandConstant);
}

bool ShouldProcessEntry(const TEntryConditions& conditions, const TConditionContext& context, bool includeCheck) {
  if (conditions.Components.empty() && conditions.Tasks.empty() && conditions.Languages.empty() &&
      conditions.Check.empty()) {
    return true;
  }
  const bool componentsHold = conditions.Components.empty() || context.SelectedComponents == nullptr ||
                              EvaluateComponentsExpression(conditions.Components, *context.SelectedComponents);
  const bool tasksHold = conditions.Tasks.empty() || context.SelectedTasks == nullptr ||
                         EvaluateTasksExpression(conditions.Tasks, *context.SelectedTasks);
  const bool languagesHold =
      conditions.Languages.empty() || EvaluateLanguagesExpression(conditions.Languages, context.ActiveLanguageName);
  if (!(componentsHold && tasksHold && languagesHold)) return false;
  if (!includeCheck || conditions.Check.empty()) return true;
  try {
    return EvaluateCheck(conditions.Check, context);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    show(context, e);
    return false;
  }
}

bool ShouldProcessFileEntry(const TSetupFileEntry& entry, const TConditionContext& context, bool includeCheck,
                            std::string* currentFileName) {
  if (entry.Options.Has(TSetupFileOption::NeverInstall)) return false;
  if (currentFileName == nullptr) return ShouldProcessEntry(entry, context, includeCheck);
  // Check functions ask for the file they decide about.
  struct Restore {
    std::string* target;
    std::string saved;
    ~Restore() { *target = std::move(saved); }
  } restore{currentFileName, std::exchange(*currentFileName, entry.DestName)};
  return ShouldProcessEntry(entry, context, includeCheck);
}

bool ShouldProcessRunEntry(const TSetupRunEntry& entry, const TConditionContext& context, bool silent) {
  if (silent ? entry.Options.Has(TSetupRunOption::SkipIfSilent) : entry.Options.Has(TSetupRunOption::SkipIfNotSilent)) {
    return false;
  }
  return ShouldProcessEntry(entry, context);
}

bool ShouldProcessIconEntry(const TSetupShortcutEntry& entry, const TConditionContext& context,
                            bool noShortcutsChosen) {
  if (noShortcutsChosen && entry.Tasks.empty()) return false;
  return ShouldProcessEntry(entry, context);
}

void RunEntryInstallCall(std::string_view call, const TConditionContext& context) {
  if (call.empty()) return;
  ScriptCalls* script = context.Script;
  if (script == nullptr) {
    RaiseMessage(Msg::ErrorInternal, {"\"BeforeInstall\" or \"AfterInstall\" parameter with no CodeRunner"});
  }
  try {
    EvaluateExpression(
        call, kInstallCallOptions,
        [script](const std::string& name, std::span<const TScriptValue> params) {
          script->RunProcedure(name, params, true);
          return true;
        },
        context.ExpandConstant);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    show(context, e);
  }
}
