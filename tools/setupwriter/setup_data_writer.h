// Writing a whole setup data container: the identifier, block 1 with the
// header, the entry lists, the wizard images and the support modules, and
// block 2 with the file locations, both LZMA-compressed.
#pragma once

#include "setup/data/setup_data.h"
#include "tools/setupwriter/compressor.h"

class TFile;

// The header's entry counts are taken from the lists, so they always agree.
TSetupHeader HeaderWithListCounts(const TSetupData& data);

// Writes at the file's position. The decompressor module is written only for
// compression methods 1 and 2, the decryption module only with
// EncryptionUsed, as the reader expects.
void WriteSetupData(TFile& file, const TSetupData& data, const TCompressorOptions& options = {});
// The same in two steps, for a writer that knows the entries before the file
// locations: the identifier and block 1 (whose header counts
// locationCount locations), then block 2 with the locations.
void WriteSetupDataHead(TFile& file, const TSetupData& data, uint32_t locationCount,
                        const TCompressorOptions& options = {});
void WriteFileLocationsBlock(TFile& file, const std::vector<TSetupFileLocationEntry>& locations,
                             const TCompressorOptions& options = {});

// Block 1's payload without its framing, in the order WriteSetupData uses.
std::string SetupDataBlock1Payload(const TSetupData& data);
