// The path calls of the files facet over file_ops.h's functions, which both
// platforms have: the part of the real files facet that is the same on both.
#pragma once

#include "setup/foundation/system_files.h"

class TFileOpsFiles : public SystemFiles {
 public:
  uint32_t GetAttributes(bool redirectionOff, const std::string& name) override;
  bool SetAttributes(bool redirectionOff, const std::string& name, uint32_t attributes) override;
  bool CreateFolder(bool redirectionOff, const std::string& dir) override;
  bool RemoveFolder(bool redirectionOff, const std::string& dir) override;
  bool Copy(bool redirectionOff, const std::string& existingFile, const std::string& newFile,
                bool failIfExists) override;
  bool Move(bool redirectionOff, const std::string& existingFile, const std::string& newFile) override;
  bool MoveWithFlags(bool redirectionOff, const std::string& existingFile, const std::string* newFile,
                  uint32_t flags) override;
  bool Delete(bool redirectionOff, const std::string& file) override;
  bool FindFiles(bool redirectionOff, const std::string& pattern,
                 const std::function<bool(const FoundFile&)>& each) override;
  std::string ExpandName(const std::string& name) override;
};
