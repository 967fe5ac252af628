// The setup data container writer.
#include "tools/setupwriter/setup_data_writer.h"

#include <cstring>

#include "setup/data/compress.h"
#include "setup/data/setup_lists.h"
#include "setup/foundation/file_class.h"
#include "tools/setupwriter/compressed_block_writer.h"
#include "tools/setupwriter/record_writer.h"

namespace {

template <class T>
uint32_t Count(const std::vector<T>& list) {
  return uint32_t(list.size());
}

// Nothing marks where one part ends and the next begins, so this order is the format itself. The
// location count is a parameter because a caller may write this block before it has the locations.
void WriteBlock1(TByteSink& sink, const TSetupData& data, uint32_t locationCount) {
  TSetupHeader header = HeaderWithListCounts(data);
  header.FileLocationEntryCount = locationCount;
  WriteSetupRecord(sink, header);
  // HeaderWithListCounts walks the same table, so a list added there is both counted and written.
  ForEachSetupList([&](const auto& list) { WriteEntryList(sink, data.*list.list); });
  WriteByteString(sink, data.WizardImage);
  WriteByteString(sink, data.WizardSmallImage);
  // A module set for another method is dropped, while an empty one under these two methods still
  // writes its zero length.
  if (header.CompressMethod == kCompressZlib || header.CompressMethod == kCompressBzip2) {
    WriteByteString(sink, data.DecompressorModule);
  }
  if (header.Options.Has(TSetupHeaderOption::EncryptionUsed)) WriteByteString(sink, data.DecryptionModule);
}

}  // namespace

// Works on a copy: counts already in data.Header are replaced, and the caller's data stays as it
// was.
TSetupHeader HeaderWithListCounts(const TSetupData& data) {
  TSetupHeader header = data.Header;
  ForEachSetupList([&](const auto& list) { header.*list.count = Count(data.*list.list); });
  header.FileLocationEntryCount = Count(data.FileLocations);
  return header;
}

std::string SetupDataBlock1Payload(const TSetupData& data) {
  TStringByteSink sink;
  WriteBlock1(sink, data, Count(data.FileLocations));
  return sink.bytes;
}

void WriteSetupDataHead(TFile& file, const TSetupData& data, uint32_t locationCount,
                        const TCompressorOptions& options) {
  uint8_t identifier[kSetupDataIdentifierSize] = {};
  // Leaves out the literal's terminating zero. The rest of the field stays zero from the
  // initialiser, and the whole field is written.
  std::memcpy(identifier, kSetupDataIdentifier, sizeof(kSetupDataIdentifier) - 1);
  file.WriteBuffer(identifier, sizeof(identifier));
  TCompressedBlockWriter block(file, &CreateCompressor<TLZMACompressor>, options);
  TBlockByteSink sink(block);
  WriteBlock1(sink, data, locationCount);
  // The block has to be finished before the caller writes anything else to the same file.
  block.Finish();
}

// The number of locations is not stored here. It stands in the header of block 1, so the list must
// have exactly the locationCount given to WriteSetupDataHead.
void WriteFileLocationsBlock(TFile& file, const std::vector<TSetupFileLocationEntry>& locations,
                             const TCompressorOptions& options) {
  TCompressedBlockWriter block(file, &CreateCompressor<TLZMACompressor>, options);
  TBlockByteSink sink(block);
  WriteEntryList(sink, locations);
  block.Finish();
}

void WriteSetupData(TFile& file, const TSetupData& data, const TCompressorOptions& options) {
  WriteSetupDataHead(file, data, Count(data.FileLocations), options);
  WriteFileLocationsBlock(file, data.FileLocations, options);
}
