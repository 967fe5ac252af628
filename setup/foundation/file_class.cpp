// The file object over the files facet: every failing call raises
// EFileError with the facet's error code.
#include "setup/foundation/file_class.h"

#include <climits>

struct TFile::Impl {
  SystemFiles& files;
  SystemFileHandle handle = 0;
};

namespace {

[[noreturn]] void raiseLastError(SystemFiles& files) { throw EFileError(files.LastError()); }

SystemFileHandle openFile(SystemFiles& files, bool redirectionOff, const std::string& fileName,
                          FileCreateDisposition disposition, FileAccess access, FileSharing sharing) {
  SystemFileHandle handle = 0;
  if (!files.Open(redirectionOff, fileName, disposition, access, sharing, handle)) raiseLastError(files);
  return handle;
}

}  // namespace

TFile::TFile(SystemFiles& files, const std::string& fileName, FileCreateDisposition disposition, FileAccess access,
             FileSharing sharing)
    : TFile(files, false, fileName, disposition, access, sharing) {}

TFile::TFile(SystemFiles& files, bool redirectionOff, const std::string& fileName, FileCreateDisposition disposition,
             FileAccess access, FileSharing sharing) {
  impl_.reset(new Impl{files, openFile(files, redirectionOff, fileName, disposition, access, sharing)});
}

TFile::~TFile() {
  if (impl_) impl_->files.Close(impl_->handle);
}

uint32_t TFile::Read(void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!impl_->files.Read(impl_->handle, buffer, count, done)) raiseLastError(impl_->files);
  return done;
}

void TFile::ReadBuffer(void* buffer, uint32_t count) {
  if (Read(buffer, count) != count) throw EFileError(kErrorHandleEof);
}

void TFile::WriteBuffer(const void* buffer, uint32_t count) {
  uint32_t done = 0;
  if (!impl_->files.Write(impl_->handle, buffer, count, done)) raiseLastError(impl_->files);
  if (done != count) throw EFileError(kErrorWriteFault);
}

uint64_t TFile::Position() {
  uint64_t at = 0;
  if (!impl_->files.Seek(impl_->handle, 0, FileSeekOrigin::Current, at)) raiseLastError(impl_->files);
  return at;
}

void TFile::Seek(uint64_t offset) {
  // The system takes the offset as signed and refuses a negative one.
  if (offset > static_cast<uint64_t>(LLONG_MAX)) throw EFileError(kErrorNegativeSeek);
  uint64_t at = 0;
  if (!impl_->files.Seek(impl_->handle, static_cast<int64_t>(offset), FileSeekOrigin::Begin, at)) {
    raiseLastError(impl_->files);
  }
}

void TFile::SeekToEnd() {
  uint64_t at = 0;
  if (!impl_->files.Seek(impl_->handle, 0, FileSeekOrigin::End, at)) raiseLastError(impl_->files);
}

uint64_t TFile::Size() {
  uint64_t size = 0;
  if (!impl_->files.Size(impl_->handle, size)) raiseLastError(impl_->files);
  return size;
}

uint32_t TFile::CappedSize() {
  const uint64_t size = Size();
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

void TFile::Truncate() {
  if (!impl_->files.Truncate(impl_->handle)) raiseLastError(impl_->files);
}

void TFile::Flush() {
  if (!impl_->files.Flush(impl_->handle)) raiseLastError(impl_->files);
}

uint32_t ReadUpTo(TFile& file, void* buffer, uint32_t count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const uint32_t n = file.Read(bytes + done, count - done);
    if (n == 0) break;
    done += n;
  }
  return done;
}
