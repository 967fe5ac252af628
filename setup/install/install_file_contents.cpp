/*
 * Reads and writes whole file contents in pieces of kPieceSize through one heap buffer: a
 * checksum, a copy into an already open file, and the marks that turn a copied program into the
 * uninstaller. A read that returns zero bytes ends each loop.
 */
#include "setup/install/install_file_contents.h"

#include <memory>
#include <vector>

#include "setup/foundation/byte_order.h"
#include "setup/foundation/errors.h"
#include "setup/foundation/file_class.h"
#include "setup/foundation/messages.h"
#include "setup/foundation/mode_dispatch.h"

namespace {
constexpr uint32_t kPieceSize = 0x10000;
}  // namespace

TMD5Digest FileMD5Sum(SystemFiles& files, bool redirectionOff, const std::string& path) {
  TFile file(files, redirectionOff, path, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  const auto buffer = std::make_unique<uint8_t[]>(kPieceSize);
  TMD5Context md5;
  while (const uint32_t got = file.Read(buffer.get(), kPieceSize)) md5.Update(buffer.get(), got);
  return md5.Final();
}

void CopyFileContents(SystemFiles& files, bool redirectionOff, const std::string& source, TFile& destination,
                      const std::function<void(uint32_t bytes)>& progress, const std::function<void()>& opening,
                      const std::function<void()>& copying) {
  // Called before the open, so that an exception from it is reported as a failure to read the
  // source and not as a copying one.
  opening();
  TFile from(files, redirectionOff, source, FileCreateDisposition::OpenExisting, FileAccess::Read, FileSharing::Read);
  copying();
  const auto buffer = std::make_unique<uint8_t[]>(kPieceSize);
  while (const uint32_t got = from.Read(buffer.get(), kPieceSize)) {
    destination.WriteBuffer(buffer.get(), got);
    progress(got);
  }
}

void MarkUninstallerProgram(TFile& program, std::span<const uint8_t> messagesBlock,
                            std::span<const uint8_t> languageOptions) {
  // A program too short to hold the four marker bytes is refused before anything is written.
  if (program.Size() < kModeMarkerOffset + 4) throw EFileError(kErrorHandleEof);
  program.Seek(kModeMarkerOffset);
  program.WriteBuffer(kUninstallerMarker, 4);
  if (messagesBlock.empty()) return;
  program.SeekToEnd();
  // The block begins at the old end of the file. For a 4096-byte program the tail's last four
  // bytes are 00 10 00 00, which lead a reader back to it from the end.
  const uint64_t blockOffset = program.Position();
  if (blockOffset > UINT32_MAX) throw EFileError(kErrorWriteFault);
  std::vector<uint8_t> tail(messagesBlock.begin(), messagesBlock.end());
  tail.insert(tail.end(), languageOptions.begin(), languageOptions.end());
  tail.insert(tail.end(), kMessagesTrailerTag, kMessagesTrailerTag + 4);
  AppendLe32(tail, uint32_t(blockOffset));
  program.WriteBuffer(tail.data(), uint32_t(tail.size()));
}
