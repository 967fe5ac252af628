// Lecture files are never read by the host: "Open" only hands the movie a
// path. Saving goes through a fresh file so a failed write keeps the previous
// version of the lecture.
#include "host/lecture/lecture_document.h"

#include "host/core/replacing_writer.h"
#include "host/lecture/percent_decode.h"

FileDialogOptions LectureFileDialog() {
  return {"XML Visual Lectures (*.xvl)|*.xvl|All Files (*.*)|*.*||", "xvl"};
}

void OpenLecture(Movie& movie, HostSystem& system) {
  std::optional<std::string> path = system.ChooseFileToOpen(LectureFileDialog());
  if (!path) {
    movie.SetVariable("command", "Open Cancel");
    return;
  }
  // The movie expects the status before the path here.
  movie.SetVariable("command", "Open OK");
  movie.SetVariable("openedFileName", *path);
}

void SaveLectureAs(Movie& movie, HostSystem& system) {
  std::optional<std::string> path = system.ChooseFileToSave(LectureFileDialog());
  if (!path) {
    movie.SetVariable("command", "Save As Cancel");
    return;
  }
  movie.SetVariable("savedFileName", *path);
  movie.SetVariable("command", "Save As OK");
}

namespace {

bool WriteDecoded(HostSystem& system, const std::string& escaped, const std::string& target) {
  ReplacingWriter writer(system, target);
  if (!writer.Open()) return false;
  if (!PercentDecodeInPieces(escaped, [&](std::string_view piece) { return writer.Write(piece); }))
    return false;
  return writer.Commit();
}

}  // namespace

bool SaveDocument(Movie& movie, HostSystem& system, const std::string& target) {
  std::string escaped = movie.GetVariable("ascData");
  return WriteDecoded(system, escaped, target);
}

void SaveLecture(Movie& movie, HostSystem& system) {
  std::string escaped = movie.GetVariable("ascData");
  std::string target = movie.GetVariable("currentFile");
  if (!WriteDecoded(system, escaped, target)) {
    movie.SetVariable("command", "Save Error");
    return;
  }
  movie.SetVariable("dataChanged", "false");
  movie.SetVariable("command", "Save OK");
}
