// The files facet's path calls, each the file_ops.h function of its name.
#include "setup/foundation/file_ops_files.h"

#include "setup/foundation/file_ops.h"

uint32_t TFileOpsFiles::GetAttributes(bool redirectionOff, const std::string& name) {
  return GetFileAttributesRedir(redirectionOff, name);
}

bool TFileOpsFiles::SetAttributes(bool redirectionOff, const std::string& name, uint32_t attributes) {
  return SetFileAttributesRedir(redirectionOff, name, attributes);
}

bool TFileOpsFiles::CreateFolder(bool redirectionOff, const std::string& dir) {
  return CreateDirectoryRedir(redirectionOff, dir);
}

bool TFileOpsFiles::RemoveFolder(bool redirectionOff, const std::string& dir) {
  return RemoveDirectoryRedir(redirectionOff, dir);
}

bool TFileOpsFiles::Copy(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                             bool failIfExists) {
  return CopyFileRedir(redirectionOff, existingFile, newFile, failIfExists);
}

bool TFileOpsFiles::Move(bool redirectionOff, const std::string& existingFile, const std::string& newFile) {
  return MoveFileRedir(redirectionOff, existingFile, newFile);
}

bool TFileOpsFiles::MoveWithFlags(bool redirectionOff, const std::string& existingFile, const std::string* newFile,
                               uint32_t flags) {
  return MoveFileExRedir(redirectionOff, existingFile, newFile != nullptr ? newFile->c_str() : nullptr, flags);
}

bool TFileOpsFiles::Delete(bool redirectionOff, const std::string& file) {
  return DeleteFileRedir(redirectionOff, file);
}

bool TFileOpsFiles::FindFiles(bool redirectionOff, const std::string& pattern,
                              const std::function<bool(const FoundFile&)>& each) {
  return FindFilesRedir(redirectionOff, pattern, each);
}

std::string TFileOpsFiles::ExpandName(const std::string& name) { return ExpandFileName(name); }
