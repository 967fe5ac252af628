// Lecture scenario files (".xvl"): the open and save-as dialogs, and saving
// the movie's escaped document text (ascData) as the decoded bytes.
#pragma once

#include <string>

#include "host/core/host_dialogs.h"
#include "host/core/host_files.h"
#include "host/core/movie.h"

FileDialogOptions LectureFileDialog();

// Commands "Open", "Save As" and "Save", with their replies.
void OpenLecture(Movie& movie, HostDialogs& dialogs);
void SaveLectureAs(Movie& movie, HostDialogs& dialogs);
void SaveLecture(Movie& movie, HostFiles& files);

// Writes ascData to target as "Save" does, without replies; true when the
// whole file was written and the target replaced.
bool SaveDocument(Movie& movie, HostFiles& files, const std::string& target);
