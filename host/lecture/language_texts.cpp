// Cutting language files while streaming them: the markers are found with a
// prefix automaton, so a marker split across two reads is still found and the
// file is never held whole.
#include "host/lecture/language_texts.h"

#include <memory>

#include "host/core/program_folders.h"
#include "host/core/replacing_writer.h"

namespace {
constexpr size_t kReadSize = 64 * 1024;
constexpr size_t kOutputFlush = 64 * 1024;
}  // namespace

LanguageTextCutter::Matcher::Matcher(std::string_view p) : pattern(p), fallback(p.size() + 1, 0) {
  // fallback[k]: the longest proper prefix of pattern[0, k) that is also its suffix.
  size_t k = 0;
  for (size_t i = 1; i < pattern.size(); ++i) {
    while (k > 0 && pattern[i] != pattern[k]) k = fallback[k];
    if (pattern[i] == pattern[k]) ++k;
    fallback[i + 1] = k;
  }
}

LanguageTextCutter::LanguageTextCutter(Sink sink) : sink_(std::move(sink)) {}

size_t LanguageTextCutter::Step(Matcher& m, char byte) {
  size_t before = m.matched;
  while (m.matched > 0 && m.pattern[m.matched] != byte) m.matched = m.fallback[m.matched];
  if (m.pattern[m.matched] == byte) ++m.matched;
  // The pending prefix plus this byte shrank to the new prefix: the bytes in
  // front of it are settled.
  return before + 1 - m.matched;
}

bool LanguageTextCutter::Emit(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kOutputFlush) {
    if (!failed_ && !sink_(out_)) failed_ = true;
    out_.clear();
  }
  return !failed_;
}

bool LanguageTextCutter::Feed(std::string_view piece) {
  size_t i = 0;
  while (i < piece.size() && !failed_) {
    if (phase_ == Phase::kCopying || sawNul_) {
      if (phase_ == Phase::kInLanguages) return true;  // dropped up to the end
      Emit(piece.substr(i));
      break;
    }
    char byte = piece[i++];
    if (byte == '\0') {
      sawNul_ = true;
      if (phase_ == Phase::kBeforeLanguages) {
        Emit(kLanguagesMarker.substr(0, languages_.matched));
        languages_.matched = 0;
        Emit(std::string_view(&byte, 1));
      }
      continue;
    }
    if (phase_ == Phase::kBeforeLanguages) {
      size_t pending = languages_.matched;
      size_t released = Step(languages_, byte);
      // The released bytes are the front of the old prefix followed by byte.
      if (released > 0) {
        std::string held(kLanguagesMarker.substr(0, pending));
        held.push_back(byte);
        Emit(std::string_view(held).substr(0, released));
      }
      if (languages_.matched == kLanguagesMarker.size()) phase_ = Phase::kInLanguages;
    } else {
      Step(player_, byte);
      if (player_.matched == kPlayerTextMarker.size()) {
        phase_ = Phase::kCopying;
        Emit(kPlayerTextMarker);
      }
    }
  }
  return !failed_;
}

bool LanguageTextCutter::Finish() {
  if (phase_ == Phase::kBeforeLanguages && !sawNul_) {
    Emit(kLanguagesMarker.substr(0, languages_.matched));
    languages_.matched = 0;
  }
  if (!failed_ && !out_.empty() && !sink_(out_)) failed_ = true;
  out_.clear();
  return !failed_;
}

std::string CutLanguageText(std::string_view text) {
  std::string cut;
  LanguageTextCutter cutter([&](std::string_view bytes) {
    cut.append(bytes);
    return true;
  });
  cutter.Feed(text);
  cutter.Finish();
  return cut;
}

void MergeLanguageTexts(Movie& movie, HostFiles& files, const std::string& programFolder,
                        const std::string& target) {
  std::string language = movie.GetVariable("language");
  if (language == "Vietnamese") return;
  std::unique_ptr<InputFile> source =
      files.OpenInput(LanguageFilePath(programFolder, language));
  if (!source) return;
  ReplacingWriter writer(files, target);
  if (!writer.Open()) return;
  LanguageTextCutter cutter([&](std::string_view bytes) { return writer.Write(bytes); });
  std::unique_ptr<char[]> buffer(new char[kReadSize]);
  for (;;) {
    std::ptrdiff_t got = source->Read(buffer.get(), kReadSize);
    if (got < 0) return;  // a half-read source is not worth a half-written target
    if (got == 0) break;
    if (!cutter.Feed(std::string_view(buffer.get(), static_cast<size_t>(got)))) return;
  }
  if (cutter.Finish()) writer.Commit();
}
