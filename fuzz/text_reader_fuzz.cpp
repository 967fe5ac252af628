// The text reader against a plain split of the same bytes. The input is
// placed after a filler whose length the first byte chooses, so its line ends
// land on and around the reader's 4096-byte buffer boundaries.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "setup/foundation/file_class.h"
#include "setup/foundation/real_system_api.h"

namespace {

std::vector<std::string> referenceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;  // a line has begun that no line end has closed yet
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      open = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(current);
  return lines;
}

const std::string& scratchFile() {
  static const std::string path = "/tmp/text_reader_fuzz." + std::to_string(getpid()) + ".txt";
  // Registered after the path exists, so it runs before the path goes away.
  [[maybe_unused]] static const bool removeAtExit = std::atexit([] { unlink(path.c_str()); }) == 0;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t filler = 4096 - 128 + data[0];
  std::string bytes(filler, 'f');
  bytes.append(reinterpret_cast<const char*>(data) + 1, size - 1);

  FILE* out = std::fopen(scratchFile().c_str(), "wb");
  if (out == nullptr) abort();
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);

  std::vector<std::string> lines;
  {
    TTextFileReader reader(RealSystemFiles(), scratchFile());
    while (!reader.Eof()) lines.push_back(reader.ReadLine());
    try {
      reader.ReadLine();
      abort();  // reading past the end must raise
    } catch (const EFileError& e) {
      if (e.code() != kErrorHandleEof) abort();
    }
  }
  if (lines != referenceLines(bytes)) abort();
  return 0;
}
