// The source text of a language's messages, as the build and the tools write
// it: one "INDEX=TEXT" line per message, "#" comment lines, and escapes for
// what a line cannot hold. Compiles to the 207 UTF-8 texts of a block.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A fault in a source, with its line (0 when it concerns the whole source).
// what() reads "line N: ..." so that it can be shown as it is.
class EMessagesSourceError : public std::runtime_error {
 public:
  EMessagesSourceError(int line, const std::string& text);
  int line() const { return line_; }

 private:
  int line_;
};

// The 207 texts in index order. Raises EMessagesSourceError.
std::vector<std::string> CompileMessagesSource(std::string_view source);

// CR, LF, TAB and backslash written as \r, \n, \t and \\, as the source and
// the dump show them.
std::string EscapeMessageText(std::string_view utf8);
