// Expressions on any text: a Boolean or the engine's own error, never a read
// past the text; and lazy evaluation gives the result that asking every
// operand gives. The first byte chooses the set-up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "setup/foundation/errors.h"
#include "setup/install/simple_expression.h"

namespace {
bool nameValue(const std::string& name, std::span<const TScriptValue> params) {
  size_t h = name.size() + params.size();
  for (char c : name) h = h * 31 + static_cast<unsigned char>(c);
  return (h >> 3) & 1;
}

struct Outcome {
  bool ok = false;
  bool value = false;
  std::string error;
};

Outcome evaluate(const std::string& text, const TSimpleExpressionOptions& options) {
  Outcome outcome;
  try {
    outcome.value = EvaluateExpression(text, options, nameValue, [](const std::string& t) { return t + "!"; });
    outcome.ok = true;
  } catch (const ESetupError& e) {
    outcome.error = e.what();
  }
  return outcome;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TSimpleExpressionOptions options;
  options.ParametersAllowed = flags & 1;
  options.SilentOrAllowed = flags & 2;
  options.SingleIdentifierMode = flags & 4;

  options.Lazy = true;
  const Outcome lazy = evaluate(text, options);
  options.Lazy = false;
  const Outcome eager = evaluate(text, options);
  if (lazy.ok != eager.ok || lazy.value != eager.value || lazy.error != eager.error) std::abort();
  return 0;
}
