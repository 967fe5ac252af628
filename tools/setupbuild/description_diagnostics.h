// Where in a description something stands, and the errors found there, each
// as "FILE:LINE:COLUMN: what is wrong; what to write instead".
#pragma once

#include <memory>
#include <string>
#include <vector>

struct TSourcePos {
  std::shared_ptr<const std::string> file;  // as the user named it
  int line = 0;    // 1-based
  int column = 0;  // 1-based, in bytes
};

std::string PosText(const TSourcePos& pos);

// A position some columns further along the same line.
TSourcePos Advanced(const TSourcePos& pos, size_t columns);

class TDiagnostics {
 public:
  void Error(const TSourcePos& pos, const std::string& message);
  // An error that belongs to no line (an unreadable description).
  void Error(const std::string& message);
  bool Any() const { return !entries_.empty(); }
  // Errors without a line first, then by file (in the order the files were
  // first named), line and column.
  std::vector<std::string> Lines() const;

 private:
  struct Entry {
    TSourcePos pos;
    std::string text;
  };
  std::vector<Entry> entries_;
  std::vector<std::string> files_;  // in the order first named
};

// The nearest of the names (without regard to case) when it is close enough
// to be a slip of the keyboard; empty otherwise. Spelt in the user's style:
// all lower case when the mistaken word was.
std::string NearestName(const std::string& word, const std::vector<std::string>& names);
// "; did you mean 'x'?" when one is near, else an empty text.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& names);
// The same, else "; SECTION defines a, b and c" (or "defines none").
std::string DidYouMeanOrDefined(const std::string& word, const std::vector<std::string>& names,
                                const std::string& section);
