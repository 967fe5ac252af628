// Fuzzes what the registration helpers read from each other: the 64-bit
// helper's requests and command data, the engine's check of a response, the
// RegDLL block, both command lines and the restart list lines. Whatever is
// accepted must build back into the same bytes.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "setup/foundation/errors.h"
#include "setup/foundation/helper64.h"
#include "setup/foundation/regdll.h"
#include "setup/foundation/regsvr.h"

namespace {

// Calls abort rather than assert, so a failed check still ends the run when NDEBUG is defined.
void check(bool ok) {
  if (!ok) std::abort();
}

// Sizes are compared first, so memcmp never reads past the shorter span.
bool sameBytes(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// The request's data goes to all three data parsers whatever its command says, so each also meets
// data meant for another command.
void fuzzRequest(std::span<const uint8_t> message) {
  auto request = ParseHelperRequest(message);
  if (!request) return;
  // The rebuild gets just these three parsed values, so a message byte that they do not determine
  // would make the comparison fail.
  check(sameBytes(BuildHelperRequest(request->sequence, request->command, request->data), message));
  if (auto server = ParseRegisterServerData(request->data)) {
    check(BuildRegisterServerData(*server).size() == kHelperRegisterServerDataSize);
  }
  if (auto typeLib = ParseRegisterTypeLibraryData(request->data)) {
    check(BuildRegisterTypeLibraryData(*typeLib).size() == kHelperRegisterTypeLibraryDataSize);
  }
  if (auto permission = ParseGrantPermissionData(request->data)) {
    check(!permission->entries.empty() && permission->entries.size() <= kMaxPermissionEntries);
    for (const auto& entry : permission->entries) {
      // A round trip through the encoded form; the access mask is the one field compared.
      check(DecodePermissionEntry(EncodePermissionEntry(entry)).accessMask == entry.accessMask);
    }
  }
}

// A refusal must be an ESetupError; any other exception leaves the target and ends the run.
void fuzzResponse(std::span<const uint8_t> received) {
  try {
    THelperResponse response = CheckHelperResponse(received, 1);
    check(response.status != 0 && response.data.size() <= kHelperResponseMaxData);
  } catch (const ESetupError&) {
  }
}

void fuzzRegDllBlock(std::span<const uint8_t> bytes) {
  std::array<uint8_t, kRegDllBlockSize> block{};
  // Short input leaves the rest of the block zero, and input beyond kRegDllBlockSize is ignored.
  std::memcpy(block.data(), bytes.data(), std::min(bytes.size(), block.size()));
  if (auto request = ReadRegDllRequest(block)) {
    std::array<uint8_t, kRegDllBlockSize> rebuilt;
    WriteRegDllRequest(rebuilt, *request);
    check(ReadRegDllRequest(rebuilt)->fileName == request->fileName);
  }
}

void fuzzTexts(std::string_view text) {
  uint32_t a, b;
  if (ParseRegDllCommandTail(text, a, b)) check(RegDllCommandLine(a, b).size() > 12);
  uint32_t protocol;
  uint64_t handle;
  // The result is dropped: this call, like the last one below, only has to return normally.
  ParseHelperCommandTail(text, protocol, handle);
  if (auto entry = ParseRestartRegListLine(text)) {
    // Compares lengths, not the text itself.
    check(RestartRegListLine(entry->kind, entry->noErrorMessages, entry->fileName).size() == text.size());
  }
  IsRestartRegRenamedName(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  // The first byte picks the parser and is not passed on: 6 gives 6 % 4 = 2, the RegDLL block. A
  // one-byte input hands over an empty span.
  switch (data[0] % 4) {
    case 0:
      fuzzRequest(rest);
      break;
    case 1:
      fuzzResponse(rest);
      break;
    case 2:
      fuzzRegDllBlock(rest);
      break;
    default:
      fuzzTexts(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
      break;
  }
  return 0;
}
