// The file object on Win32: a file handle opened with CreateFileA; every
// failing call raises EFileError with GetLastError.
#include <windows.h>

#include "setup/foundation/file_class.h"
#include "setup/foundation/redirection.h"

struct TFile::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool handleIsFile = false;  // pipes and devices end a read with a broken pipe instead
};

namespace {

[[noreturn]] void raiseLastError() { throw EFileError(GetLastError()); }

DWORD creationDisposition(FileCreateDisposition disposition) {
  switch (disposition) {
    case FileCreateDisposition::CreateAlways: return CREATE_ALWAYS;
    case FileCreateDisposition::CreateNew: return CREATE_NEW;
    case FileCreateDisposition::OpenExisting: return OPEN_EXISTING;
    case FileCreateDisposition::OpenAlways: return OPEN_ALWAYS;
    case FileCreateDisposition::TruncateExisting: return TRUNCATE_EXISTING;
  }
  return OPEN_EXISTING;
}

DWORD desiredAccess(FileAccess access) {
  switch (access) {
    case FileAccess::Read: return GENERIC_READ;
    case FileAccess::Write: return GENERIC_WRITE;
    case FileAccess::ReadWrite: return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

DWORD shareMode(FileSharing sharing) {
  switch (sharing) {
    case FileSharing::None: return 0;
    case FileSharing::Read: return FILE_SHARE_READ;
    case FileSharing::Write: return FILE_SHARE_WRITE;
    case FileSharing::ReadWrite: return FILE_SHARE_READ | FILE_SHARE_WRITE;
  }
  return 0;
}

HANDLE openFile(const std::string& fileName, FileCreateDisposition disposition, FileAccess access,
                FileSharing sharing) {
  HANDLE handle = CreateFileA(fileName.c_str(), desiredAccess(access), shareMode(sharing), nullptr,
                              creationDisposition(disposition), FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) raiseLastError();
  return handle;
}

}  // namespace

TFile::TFile(const std::string& fileName, FileCreateDisposition disposition, FileAccess access,
             FileSharing sharing) {
  HANDLE handle = openFile(fileName, disposition, access, sharing);
  impl_.reset(new Impl{handle, GetFileType(handle) == FILE_TYPE_DISK});
}

TFile::TFile(bool redirectionOff, const std::string& fileName, FileCreateDisposition disposition,
             FileAccess access, FileSharing sharing) {
  TRedirectionScope redirection(redirectionOff);
  if (redirection.Failed()) throw EFileError(kErrorInvalidFunction);
  HANDLE handle = openFile(fileName, disposition, access, sharing);
  impl_.reset(new Impl{handle, GetFileType(handle) == FILE_TYPE_DISK});
}

TFile::~TFile() {
  if (impl_ && impl_->handle != INVALID_HANDLE_VALUE) CloseHandle(impl_->handle);
}

uint32_t TFile::Read(void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!ReadFile(impl_->handle, buffer, count, &done, nullptr)) {
    const DWORD error = GetLastError();
    // The writer of a pipe has closed its end: that is the pipe's end of file.
    if (impl_->handleIsFile || error != ERROR_BROKEN_PIPE) throw EFileError(error);
    return 0;
  }
  return done;
}

void TFile::ReadBuffer(void* buffer, uint32_t count) {
  if (Read(buffer, count) != count) throw EFileError(kErrorHandleEof);
}

void TFile::WriteBuffer(const void* buffer, uint32_t count) {
  DWORD done = 0;
  if (!WriteFile(impl_->handle, buffer, count, &done, nullptr)) raiseLastError();
  if (done != count) throw EFileError(kErrorWriteFault);
}

uint64_t TFile::Position() {
  LARGE_INTEGER zero{}, at{};
  if (!SetFilePointerEx(impl_->handle, zero, &at, FILE_CURRENT)) raiseLastError();
  return static_cast<uint64_t>(at.QuadPart);
}

void TFile::Seek(uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(impl_->handle, to, nullptr, FILE_BEGIN)) raiseLastError();
}

void TFile::SeekToEnd() {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(impl_->handle, zero, nullptr, FILE_END)) raiseLastError();
}

uint64_t TFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(impl_->handle, &size)) raiseLastError();
  return static_cast<uint64_t>(size.QuadPart);
}

uint32_t TFile::CappedSize() {
  const uint64_t size = Size();
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<uint32_t>(size);
}

void TFile::Truncate() {
  if (!SetEndOfFile(impl_->handle)) raiseLastError();
}

void TFile::Flush() {
  if (!FlushFileBuffers(impl_->handle)) raiseLastError();
}
