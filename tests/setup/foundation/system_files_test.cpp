// The files facet: one script of calls, with their results and error codes,
// run on the real system in a scratch folder and on the fake, which must
// answer alike, so tests on the fake prove what they claim about the system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/foundation/file_ops.h"
#include "setup/foundation/real_system_api.h"
#include "setup/foundation/redirection.h"
#include "tests/common/fake_system_api.h"
#include "tests/common/test_paths.h"

namespace {

// Runs the script in folder (without a trailing separator) and gives one
// line per call: its result, or "error N". Each call is made in a statement
// of its own, so its outputs and error are read after it.
std::vector<std::string> runScript(SystemFiles& files, const std::string& folder, char separator) {
  const auto at = [&](const char* name) { return folder + separator + name; };
  std::vector<std::string> results;
  const auto note = [&](const char* what, bool ok, const std::string& value = "") {
    results.push_back(std::string(what) + ": " + (ok ? "ok" + value : "error " + std::to_string(files.LastError())));
  };
  const auto number = [](uint64_t n) { return " " + std::to_string(n); };
  SystemFileHandle file = 0;
  SystemFileHandle other = 0;
  uint32_t done = 0;
  uint64_t position = 0;
  char buffer[16] = {};
  bool ok;

  ok = files.Open(false, at("a.txt"), FileCreateDisposition::CreateNew, FileAccess::ReadWrite, FileSharing::None, file);
  note("create new", ok);
  ok = files.Write(file, "hello", 5, done);
  note("write", ok, number(done));
  ok = files.Seek(file, 1, FileSeekOrigin::Begin, position);
  note("seek", ok, number(position));
  ok = files.Read(file, buffer, 3, done);
  note("read", ok, " " + std::string(buffer, done));
  ok = files.Seek(file, 0, FileSeekOrigin::End, position) && files.Read(file, buffer, 3, done);
  note("read past the end", ok, number(done));
  ok = files.Seek(file, -6, FileSeekOrigin::Current, position);
  note("seek before the start", ok);
  ok = files.Seek(file, -3, FileSeekOrigin::End, position);
  note("seek back", ok, number(position));
  ok = files.Truncate(file);
  note("truncate", ok);
  uint64_t size = 0;
  ok = files.Size(file, size);
  note("size", ok, number(size));
  ok = files.Flush(file);
  note("flush", ok);
  files.Close(file);

  ok = files.Open(false, at("a.txt"), FileCreateDisposition::CreateNew, FileAccess::Write, FileSharing::None, other);
  note("create new again", ok);
  ok = files.Open(false, at("none.txt"), FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read,
                  other);
  note("open a missing file", ok);
  ok = files.Open(false, at("none\\x.txt"), FileCreateDisposition::OpenAlways, FileAccess::Write, FileSharing::None,
                  other);
  note("open in a missing folder", ok);
  ok = files.CreateFolder(false, at("sub"));
  note("make a folder", ok);
  ok = files.CreateFolder(false, at("sub"));
  note("make it again", ok);
  ok = files.Open(false, at("sub"), FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read, other);
  note("open the folder", ok);
  ok = files.Open(false, at("a.txt"), FileCreateDisposition::OpenExisting, FileAccess::Write, FileSharing::None, file);
  note("open write-only", ok);
  ok = files.Read(file, buffer, 1, done);
  note("read write-only", ok);
  files.Close(file);
  // Truncating a file opened for reading is left out: Wine answers 87
  // where Windows and the others answer 5.
  ok = files.Open(false, at("a.txt"), FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read, file);
  note("open read-only", ok);
  ok = files.Read(file, buffer, sizeof buffer, done);
  note("read it all", ok, " " + std::string(buffer, done));
  files.Close(file);

  ok = files.Copy(false, at("a.txt"), at("b.txt"), true);
  note("copy", ok);
  ok = files.Copy(false, at("a.txt"), at("b.txt"), true);
  note("copy onto it", ok);
  ok = files.Move(false, at("a.txt"), at("b.txt"));
  note("move onto a file", ok);
  ok = files.Move(false, at("b.txt"), at("sub\\b.txt"));
  note("move into the folder", ok);
  ok = files.RemoveFolder(false, at("sub"));
  note("remove a full folder", ok);
  ok = files.Delete(false, at("sub"));
  note("delete a folder as a file", ok);
  uint32_t attributes = files.GetAttributes(false, at("sub"));
  note("folder attributes", attributes != kInvalidFileAttributes,
       (attributes & kFileAttributeDirectory) != 0 ? " folder" : " file");
  attributes = files.GetAttributes(false, at("gone"));
  note("attributes of a missing name", attributes != kInvalidFileAttributes);
  attributes = files.GetAttributes(false, at("gone\\x"));
  note("attributes in a missing folder", attributes != kInvalidFileAttributes);
  // Opening a read-only file for writing is left out: natively, root may.
  ok = files.SetAttributes(false, at("a.txt"), kFileAttributeReadOnly);
  note("make read-only", ok);
  attributes = files.GetAttributes(false, at("a.txt"));
  note("read-only attributes", attributes != kInvalidFileAttributes,
       (attributes & kFileAttributeReadOnly) != 0 ? " read-only" : " writable");
  ok = files.SetAttributes(false, at("a.txt"), kFileAttributeNormal);
  note("make writable", ok);
  const uint64_t stamp = 132000000000000000ull;  // 2019, in whole seconds
  ok = files.SetLastWriteTime(false, at("a.txt"), stamp);
  note("set the time", ok);
  uint64_t readBack = 0;
  ok = files.LastWriteTime(false, at("a.txt"), readBack);
  note("read the time", ok, readBack == stamp ? " same" : " other " + number(readBack));
  ok = files.LastWriteTime(false, at("gone"), readBack);
  note("time of a missing name", ok);
  ok = files.SetLastWriteTime(false, at("gone"), stamp);
  note("set the time of a missing name", ok);
  ok = files.Copy(false, at("a.txt"), at("c.txt"), true) && files.Replace(false, at("c.txt"), at("a.txt"));
  note("replace", ok);
  attributes = files.GetAttributes(false, at("c.txt"));
  note("the replacing name", attributes != kInvalidFileAttributes);
  ok = files.Replace(false, at("c.txt"), at("a.txt"));
  note("replace from a missing name", ok);
  size_t found = 0;
  ok = files.FindFiles(false, at("*.txt"), [&](const FoundFile&) { return ++found, true; });
  note("find", ok, number(found));
  ok = files.FindFiles(false, at("gone\\*"), [](const FoundFile&) { return true; });
  note("find in a missing folder", ok);
  ok = files.Delete(false, at("a.txt"));
  note("delete", ok);
  ok = files.Delete(false, at("a.txt"));
  note("delete again", ok);
  ok = files.Delete(false, at("sub\\b.txt"));
  note("delete in the folder", ok);
  ok = files.RemoveFolder(false, at("sub"));
  note("remove the empty folder", ok);
  return results;
}

// The script's folder names use '\\'; the real system gets its own separator.
std::string forThisSystem(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = PathSeparator();
  }
  return path;
}

TEST(FilesFacet, TheFakeAnswersAsTheRealSystem) {
  ScratchDir dir;
  FakeSystemApi fake;
  fake.addDir("C:\\Test");
  // Subfolder names in the script are joined with '\\'; the real files get
  // them with the system's separator.
  class Separators final : public SystemFiles {
   public:
    explicit Separators(SystemFiles& real) : real_(real) {}
    uint32_t LastError() override { return real_.LastError(); }
    uint32_t GetAttributes(bool r, const std::string& n) override { return real_.GetAttributes(r, forThisSystem(n)); }
    bool SetAttributes(bool r, const std::string& n, uint32_t a) override {
      return real_.SetAttributes(r, forThisSystem(n), a);
    }
    bool CreateFolder(bool r, const std::string& d) override { return real_.CreateFolder(r, forThisSystem(d)); }
    bool RemoveFolder(bool r, const std::string& d) override { return real_.RemoveFolder(r, forThisSystem(d)); }
    bool Copy(bool r, const std::string& a, const std::string& b, bool f) override {
      return real_.Copy(r, forThisSystem(a), forThisSystem(b), f);
    }
    bool Move(bool r, const std::string& a, const std::string& b) override {
      return real_.Move(r, forThisSystem(a), forThisSystem(b));
    }
    bool MoveWithFlags(bool r, const std::string& a, const std::string* b, uint32_t f) override {
      const std::string to = b != nullptr ? forThisSystem(*b) : std::string();
      return real_.MoveWithFlags(r, forThisSystem(a), b != nullptr ? &to : nullptr, f);
    }
    bool Delete(bool r, const std::string& f) override { return real_.Delete(r, forThisSystem(f)); }
    bool Replace(bool r, const std::string& a, const std::string& b) override {
      return real_.Replace(r, forThisSystem(a), forThisSystem(b));
    }
    bool LastWriteTime(bool r, const std::string& n, uint64_t& t) override {
      return real_.LastWriteTime(r, forThisSystem(n), t);
    }
    bool SetLastWriteTime(bool r, const std::string& n, uint64_t t) override {
      return real_.SetLastWriteTime(r, forThisSystem(n), t);
    }
    bool FindFiles(bool r, const std::string& p, const std::function<bool(const FoundFile&)>& each) override {
      return real_.FindFiles(r, forThisSystem(p), each);
    }
    std::string ExpandName(const std::string& n) override { return real_.ExpandName(forThisSystem(n)); }
    std::string ShortName(bool r, const std::string& n) override { return real_.ShortName(r, forThisSystem(n)); }
    bool VersionNumbers(bool r, const std::string& f, uint32_t& ms, uint32_t& ls) override {
      return real_.VersionNumbers(r, forThisSystem(f), ms, ls);
    }
    bool DiskSpace(bool r, const std::string& p, uint64_t& f, uint64_t& t) override {
      return real_.DiskSpace(r, forThisSystem(p), f, t);
    }
    std::string WindowsFolder() override { return real_.WindowsFolder(); }
    std::string SystemFolder() override { return real_.SystemFolder(); }
    std::string SysWow64Folder() override { return real_.SysWow64Folder(); }
    bool Open(bool r, const std::string& n, FileCreateDisposition d, FileAccess a, FileSharing s,
              SystemFileHandle& f) override {
      return real_.Open(r, forThisSystem(n), d, a, s, f);
    }
    bool Read(SystemFileHandle f, void* b, uint32_t c, uint32_t& d) override { return real_.Read(f, b, c, d); }
    bool Write(SystemFileHandle f, const void* b, uint32_t c, uint32_t& d) override { return real_.Write(f, b, c, d); }
    bool Seek(SystemFileHandle f, int64_t o, FileSeekOrigin w, uint64_t& p) override { return real_.Seek(f, o, w, p); }
    bool Size(SystemFileHandle f, uint64_t& s) override { return real_.Size(f, s); }
    bool Truncate(SystemFileHandle f) override { return real_.Truncate(f); }
    bool Flush(SystemFileHandle f) override { return real_.Flush(f); }
    void Close(SystemFileHandle f) override { real_.Close(f); }

   private:
    SystemFiles& real_;
  } real(RealSystemFiles());

  const std::vector<std::string> onTheSystem = runScript(real, dir.path(), PathSeparator());
  const std::vector<std::string> onTheFake = runScript(fake.api().files, "C:\\Test", '\\');
  ASSERT_EQ(onTheSystem.size(), onTheFake.size());
  for (size_t i = 0; i < onTheSystem.size(); ++i) EXPECT_EQ(onTheFake[i], onTheSystem[i]);
  EXPECT_EQ(fake.OpenFiles(), 0u);
  // The script's own expectations, so that both cannot be wrong alike.
  const std::vector<std::string> expected = {
      "create new: ok",
      "write: ok 5",
      "seek: ok 1",
      "read: ok ell",
      "read past the end: ok 0",
      "seek before the start: error 131",
      "seek back: ok 2",
      "truncate: ok",
      "size: ok 2",
      "flush: ok",
      "create new again: error 80",
      "open a missing file: error 2",
      "open in a missing folder: error 3",
      "make a folder: ok",
      "make it again: error 183",
      "open the folder: error 5",
      "open write-only: ok",
      "read write-only: error 5",
      "open read-only: ok",
      "read it all: ok he",
      "copy: ok",
      "copy onto it: error 80",
      "move onto a file: error 183",
      "move into the folder: ok",
      "remove a full folder: error 145",
      "delete a folder as a file: error 5",
      "folder attributes: ok folder",
      "attributes of a missing name: error 2",
      "attributes in a missing folder: error 3",
      "make read-only: ok",
      "read-only attributes: ok read-only",
      "make writable: ok",
      "set the time: ok",
      "read the time: ok same",
      "time of a missing name: error 2",
      "set the time of a missing name: error 2",
      "replace: ok",
      "the replacing name: error 2",
      "replace from a missing name: error 2",
      "find: ok 1",
      "find in a missing folder: error 3",
      "delete: ok",
      "delete again: error 2",
      "delete in the folder: ok",
      "remove the empty folder: ok",
  };
  EXPECT_EQ(onTheFake, expected);
}

TEST(FilesFacet, ReportsTheDiskOfAFolder) {
  ScratchDir dir;
  SystemFiles& files = RealSystemFiles();
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(files.DiskSpace(false, dir.path(), freeBytes, totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  EXPECT_FALSE(files.DiskSpace(false, dir.file("missing") + PathSeparator() + "deeper", freeBytes, totalBytes));
  if (!RedirectionSwitchAvailable()) {
    EXPECT_FALSE(files.DiskSpace(true, dir.path(), freeBytes, totalBytes));
    EXPECT_EQ(files.LastError(), kErrorInvalidFunction);
  }
}

}  // namespace
