// Lecture files are never read by the host: "Open" only hands the movie a
// path. Saving goes through a fresh file so a failed write keeps the previous
// version of the lecture.
#include "host/lecture/lecture_document.h"

#include "host/core/replacing_writer.h"
#include "host/lecture/percent_decode.h"

FileDialogOptions LectureFileDialog() {
  return {"XML Visual Lectures (*.xvl)|*.xvl|All Files (*.*)|*.*||", "xvl"};
}

void OpenLecture(Movie& movie, HostDialogs& dialogs) {
  std::optional<std::string> path = dialogs.ChooseFileToOpen(LectureFileDialog());
  if (!path) {
    movie.SetVariable("command", "Open Cancel");
    return;
  }
  // The movie expects the status before the path here.
  movie.SetVariable("command", "Open OK");
  movie.SetVariable("openedFileName", *path);
}

void SaveLectureAs(Movie& movie, HostDialogs& dialogs) {
  std::optional<std::string> path = dialogs.ChooseFileToSave(LectureFileDialog());
  if (!path) {
    movie.SetVariable("command", "Save As Cancel");
    return;
  }
  movie.SetVariable("savedFileName", *path);
  movie.SetVariable("command", "Save As OK");
}

namespace {

bool WriteDecoded(HostFiles& files, const std::string& escaped, const std::string& target) {
  ReplacingWriter writer(files, target);
  if (!writer.Open()) return false;
  if (!PercentDecodeInPieces(escaped, [&](std::string_view piece) { return writer.Write(piece); }))
    return false;
  return writer.Commit();
}

}  // namespace

bool SaveDocument(Movie& movie, HostFiles& files, const std::string& target) {
  std::string escaped = movie.GetVariable("ascData");
  return WriteDecoded(files, escaped, target);
}

void SaveLecture(Movie& movie, HostFiles& files) {
  std::string escaped = movie.GetVariable("ascData");
  std::string target = movie.GetVariable("currentFile");
  if (!WriteDecoded(files, escaped, target)) {
    movie.SetVariable("command", "Save Error");
    return;
  }
  movie.SetVariable("dataChanged", "false");
  movie.SetVariable("command", "Save OK");
}
