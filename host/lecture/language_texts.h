// Language texts for packages: the language file of the movie's current
// language without its languages section, the part from the languages marker
// up to the player-text marker.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/host_files.h"
#include "host/core/movie.h"

inline constexpr std::string_view kLanguagesMarker = "//----------LANGUAGES----------";
inline constexpr std::string_view kPlayerTextMarker = "//----------PLAYER TEXT----------";

// Cuts a language file read in pieces of any size. The markers are looked for
// only before the first NUL byte. Without a languages marker everything is
// kept; without a player-text marker after it, everything from the languages
// marker on is left out.
class LanguageTextCutter {
 public:
  using Sink = std::function<bool(std::string_view)>;
  explicit LanguageTextCutter(Sink sink);
  bool Feed(std::string_view piece);  // false once the sink has refused
  bool Finish();

 private:
  enum class Phase { kBeforeLanguages, kInLanguages, kCopying };
  struct Matcher {
    explicit Matcher(std::string_view pattern);
    std::string_view pattern;
    std::vector<size_t> fallback;
    size_t matched = 0;
  };
  bool Emit(std::string_view bytes);
  size_t Step(Matcher& matcher, char byte);  // bytes of the pending prefix released

  Sink sink_;
  Phase phase_ = Phase::kBeforeLanguages;
  bool sawNul_ = false;
  bool failed_ = false;
  Matcher languages_{kLanguagesMarker};
  Matcher player_{kPlayerTextMarker};
  std::string out_;
};

// The whole cut at once, for callers that hold the text anyway.
std::string CutLanguageText(std::string_view text);

// Reads the movie's language and writes the cut text of
// "<program folder>\Lecture\Language\<language>.txt" to target. Nothing is
// written for "Vietnamese" or when the language file cannot be read; a
// failed write leaves the target as it was.
void MergeLanguageTexts(Movie& movie, HostFiles& files, const std::string& programFolder,
                        const std::string& target);
