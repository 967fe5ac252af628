// A stand-in for the 64-bit helper that answers the first request wrongly, as
// ZELK_FAKE_HELPER_MODE says: "wrong-sequence", "no-status" or "oversized"
// (a response longer than the engine's buffer). Then it waits for the pipe to
// close, as the real helper does.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "setup/foundation/command_line.h"
#include "setup/foundation/helper64.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  uint32_t protocol = 0;
  uint64_t handle = 0;
  if (!ParseHelperCommandTail(CommandTail(GetCommandLineA()), protocol, handle)) return 1;
  HANDLE pipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(handle));
  const char* mode = std::getenv("ZELK_FAKE_HELPER_MODE");
  std::vector<uint8_t> request(kHelperMaxRequestSize);
  DWORD got = 0;
  while (ReadFile(pipe, request.data(), static_cast<DWORD>(request.size()), &got, nullptr)) {
    auto parsed = ParseHelperRequest(std::span<const uint8_t>(request.data(), got));
    uint32_t sequence = parsed ? parsed->sequence : 0;
    std::vector<uint8_t> response;
    if (mode && std::strcmp(mode, "wrong-sequence") == 0) {
      response = BuildHelperResponse(sequence + 1, 1, 0);
    } else if (mode && std::strcmp(mode, "no-status") == 0) {
      response = BuildHelperResponse(sequence, 0, 0);
    } else if (mode && std::strcmp(mode, "oversized") == 0) {
      response = BuildHelperResponse(sequence, 1, 0);
      response[12] = 8;
      response.resize(24);
    } else {
      response = BuildHelperResponse(sequence, 1, 0);
    }
    DWORD written = 0;
    WriteFile(pipe, response.data(), static_cast<DWORD>(response.size()), &written, nullptr);
  }
  return 0;
}
