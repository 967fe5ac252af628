// A child program for the process support tests, built natively and for
// Windows: "exit N", "sleep MS", "print OUT ERR" (to stdout and stderr),
// "args ..." (each argument in brackets, one per line), "cwd".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  const char* mode = argv[1];
  if (std::strcmp(mode, "exit") == 0 && argc == 3) return std::atoi(argv[2]);
  if (std::strcmp(mode, "sleep") == 0 && argc == 3) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (std::strcmp(mode, "print") == 0 && argc == 4) {
    std::printf("%s\n", argv[2]);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", argv[3]);
    return 0;
  }
  if (std::strcmp(mode, "args") == 0) {
    for (int i = 2; i < argc; ++i) std::printf("[%s]\n", argv[i]);
    return 0;
  }
  if (std::strcmp(mode, "cwd") == 0) {
    std::printf("%s\n", std::filesystem::current_path().string().c_str());
    return 0;
  }
  return 101;
}
