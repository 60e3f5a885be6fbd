// Runs a fuzz target over every file of a directory: its seeds, and whatever once made it fail.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/base/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::fprintf(stderr, "Replaying %s\n", entry.path().c_str());
    const std::string text = quorvant::KvsReadFile(entry.path()).value();
    // A block of exactly the input's size, so that the sanitizer sees a read past its end.
    const std::vector<uint8_t> input(text.begin(), text.end());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++replayed;
  }
  return replayed > 0 ? 0 : 1;
}
