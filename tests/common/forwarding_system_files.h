// A files facet that hands every call on to another one, for tests that
// change one or two calls of the real system (a move that fails once, say)
// and leave the rest as they are.
#pragma once

#include "setup/foundation/system_files.h"

class ForwardingSystemFiles : public SystemFiles {
 public:
  explicit ForwardingSystemFiles(SystemFiles& inner) : inner_(inner) {}

  uint32_t LastError() override { return inner_.LastError(); }
  uint32_t GetAttributes(bool r, const std::string& n) override { return inner_.GetAttributes(r, n); }
  bool SetAttributes(bool r, const std::string& n, uint32_t a) override { return inner_.SetAttributes(r, n, a); }
  bool CreateFolder(bool r, const std::string& d) override { return inner_.CreateFolder(r, d); }
  bool RemoveFolder(bool r, const std::string& d) override { return inner_.RemoveFolder(r, d); }
  bool Copy(bool r, const std::string& a, const std::string& b, bool f) override { return inner_.Copy(r, a, b, f); }
  bool Move(bool r, const std::string& a, const std::string& b) override { return inner_.Move(r, a, b); }
  bool MoveWithFlags(bool r, const std::string& a, const std::string* b, uint32_t f) override {
    return inner_.MoveWithFlags(r, a, b, f);
  }
  bool Delete(bool r, const std::string& f) override { return inner_.Delete(r, f); }
  bool Replace(bool r, const std::string& a, const std::string& b) override { return inner_.Replace(r, a, b); }
  bool LastWriteTime(bool r, const std::string& n, uint64_t& t) override { return inner_.LastWriteTime(r, n, t); }
  bool SetLastWriteTime(bool r, const std::string& n, uint64_t t) override {
    return inner_.SetLastWriteTime(r, n, t);
  }
  bool FindFiles(bool r, const std::string& p, const std::function<bool(const FoundFile&)>& each) override {
    return inner_.FindFiles(r, p, each);
  }
  std::string ExpandName(const std::string& n) override { return inner_.ExpandName(n); }
  std::string ShortName(bool r, const std::string& n) override { return inner_.ShortName(r, n); }
  bool VersionNumbers(bool r, const std::string& f, uint32_t& ms, uint32_t& ls) override {
    return inner_.VersionNumbers(r, f, ms, ls);
  }
  bool DiskSpace(bool r, const std::string& p, uint64_t& f, uint64_t& t) override {
    return inner_.DiskSpace(r, p, f, t);
  }
  std::string WindowsFolder() override { return inner_.WindowsFolder(); }
  std::string SystemFolder() override { return inner_.SystemFolder(); }
  std::string SysWow64Folder() override { return inner_.SysWow64Folder(); }
  bool Open(bool r, const std::string& n, FileCreateDisposition d, FileAccess a, FileSharing s,
            SystemFileHandle& f) override {
    return inner_.Open(r, n, d, a, s, f);
  }
  bool Read(SystemFileHandle f, void* b, uint32_t c, uint32_t& d) override { return inner_.Read(f, b, c, d); }
  bool Write(SystemFileHandle f, const void* b, uint32_t c, uint32_t& d) override { return inner_.Write(f, b, c, d); }
  bool Seek(SystemFileHandle f, int64_t o, FileSeekOrigin w, uint64_t& p) override { return inner_.Seek(f, o, w, p); }
  bool Size(SystemFileHandle f, uint64_t& s) override { return inner_.Size(f, s); }
  bool Truncate(SystemFileHandle f) override { return inner_.Truncate(f); }
  bool Flush(SystemFileHandle f) override { return inner_.Flush(f); }
  void Close(SystemFileHandle f) override { inner_.Close(f); }

 protected:
  SystemFiles& inner_;
};
