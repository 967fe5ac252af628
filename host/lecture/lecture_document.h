// Lecture scenario files (".xvl"): the open and save-as dialogs, and saving
// the movie's escaped document text (ascData) as the decoded bytes.
#pragma once

#include <string>

#include "host/core/host_system.h"
#include "host/core/movie.h"

FileDialogOptions LectureFileDialog();

// Commands "Open", "Save As" and "Save", with their replies.
void OpenLecture(Movie& movie, HostSystem& system);
void SaveLectureAs(Movie& movie, HostSystem& system);
void SaveLecture(Movie& movie, HostSystem& system);

// Writes ascData to target as "Save" does, without replies; true when the
// whole file was written and the target replaced.
bool SaveDocument(Movie& movie, HostSystem& system, const std::string& target);
