// The fresh file is named after the target with a numbered suffix so that it
// lies in the same folder (the final move then never crosses volumes) and is
// made with create-new, so an unrelated file of that name is never touched.
#include "host/lecture/replacing_writer.h"

#include <utility>

namespace {
constexpr int kNameAttempts = 100;
}

ReplacingWriter::ReplacingWriter(HostSystem& system, std::string target)
    : system_(system), target_(std::move(target)) {}

ReplacingWriter::~ReplacingWriter() { Abandon(); }

bool ReplacingWriter::Open() {
  if (target_.empty() || target_.back() == '\\' || target_.back() == '/') return false;
  for (int n = 0; n < kNameAttempts && !file_; ++n) {
    temporary_ = target_ + ".~" + std::to_string(n) + ".tmp";
    file_ = system_.OpenOutput(temporary_, OutputMode::kCreateNew);
  }
  if (!file_) temporary_.clear();
  return file_ != nullptr;
}

bool ReplacingWriter::Write(std::string_view bytes) {
  if (!file_ || failed_) return false;
  if (!bytes.empty() && !file_->Write(bytes)) failed_ = true;
  return !failed_;
}

bool ReplacingWriter::Commit() {
  if (!file_ || failed_) {
    Abandon();
    return false;
  }
  bool closed = file_->Close();
  file_.reset();
  if (!closed || !system_.RenameReplacing(temporary_, target_)) {
    Abandon();
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacingWriter::Abandon() {
  file_.reset();
  if (!temporary_.empty()) system_.RemoveFile(temporary_);
  temporary_.clear();
}
