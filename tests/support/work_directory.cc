/*
 * Lays out a work directory inside a temporary one, and reads its files back as a map from names
 * to bytes.
 */
#include "tests/support/work_directory.h"

#include <filesystem>

namespace quorvant {

namespace fs = std::filesystem;

std::string Integers(std::initializer_list<int64_t> numbers) {
  std::string bytes;
  for (const int64_t number : numbers) {
    // The lowest byte goes first, so 258 becomes 02 01 00 00. Bits beyond the 32nd are dropped.
    for (const int shift : {0, 8, 16, 24}) bytes += static_cast<char>(number >> shift);
  }
  return bytes;
}

WorkDirectory::WorkDirectory() : path_(directory_.path() + '/') {
  for (const char* name : {"raw", "splitter", "cache"}) directory_.MakeDirectory(name);
}

WorkDirectory::Contents WorkDirectory::Files(const std::string& directory) const {
  Contents files;
  // A missing directory counts as an empty one.
  if (!fs::exists(path_ + directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(path_ + directory)) {
    const std::string name = entry.path().string().substr(path_.size());
    // Cuts the directory and its slash: "cache/a/b" under "cache" is listed as "a/b".
    if (entry.is_regular_file()) files[name.substr(directory.size() + 1)] = Get(name);
  }
  return files;
}

}  // namespace quorvant
