// The boolean expressions of entry conditions: identifiers joined by "and",
// "or" and "not", optionally with parameter lists and implicit "or", and a
// single-call mode for BeforeInstall and AfterInstall.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "setup/foundation/errors.h"
#include "setup/install/script_calls.h"

// A syntax error of an expression, with the text the user reads.
class EExpressionError : public ESetupError {
 public:
  using ESetupError::ESetupError;
};

struct TSimpleExpressionOptions {
  bool Lazy = true;                   // identifiers that cannot change the result are not asked
  bool ParametersAllowed = false;     // "F('x', 2, True)"
  bool SilentOrAllowed = false;       // "a b" means "a or b"
  bool SingleIdentifierMode = false;  // the whole text is one call
};

using TIdentifierCallback = std::function<bool(const std::string& name, std::span<const TScriptValue> params)>;
using TConstantCallback = std::function<std::string(const std::string& text)>;

inline constexpr size_t kMaxExpressionParameters = 10;

// The value, or EExpressionError for bad syntax; errors of the callbacks pass
// through unchanged. An empty identifier callback makes every identifier
// true; an empty constant callback leaves ExpandConstant's text as it is.
bool EvaluateSimpleExpression(std::string_view expression, const TSimpleExpressionOptions& options,
                              const TIdentifierCallback& onIdentifier, const TConstantCallback& onExpandConstant);

// The same, with every error (EAbort apart) raised as the internal error
// "Expression error '%s'" around its text.
bool EvaluateExpression(std::string_view expression, const TSimpleExpressionOptions& options,
                        const TIdentifierCallback& onIdentifier, const TConstantCallback& onExpandConstant);
