// Where the program's parts lie below the program folder (the folder of the
// executable, without a trailing backslash).
#pragma once

#include <string>

inline std::string EditorMoviePath(const std::string& folder) {
  return folder + "\\Lecture\\LectureEditor.swf";
}
inline std::string EditorFolder(const std::string& folder) { return folder + "\\Lecture\\"; }
inline std::string LanguageFilePath(const std::string& folder, const std::string& language) {
  return folder + "\\Lecture\\Language\\" + language + ".txt";
}
inline std::string HelpIndexPath(const std::string& folder) {
  return folder + "\\Lecture\\HelpIndex.txt";
}
inline std::string HelpFilePath(const std::string& folder) {
  return folder + "\\Lecture\\TeSVEL.chm";
}
// Followed by ".swf", ".exe" or ".html".
inline std::string PlayerBasePath(const std::string& folder) {
  return folder + "\\Frame\\Player";
}
inline std::string ArchiverPath(const std::string& folder) {
  return folder + "\\Support\\7za.exe";
}
inline std::string ConverterPath(const std::string& folder) {
  return folder + "\\Support\\ffmpeg.exe";
}
inline std::string ScormTemplateFolder(const std::string& folder, const std::string& version) {
  return folder + "\\Support\\Scorm\\Scorm" + version;
}
inline std::string ActivityLogPath(const std::string& folder) { return folder + "\\Tesvel.log"; }
