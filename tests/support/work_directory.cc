#include "tests/support/work_directory.h"

#include <filesystem>
#include <stdexcept>

namespace quorvant {

namespace fs = std::filesystem;

std::string Integers(std::initializer_list<int64_t> numbers) {
  std::string bytes;
  for (const int64_t number : numbers) {
    for (const int shift : {0, 8, 16, 24}) bytes += static_cast<char>(number >> shift);
  }
  return bytes;
}

WorkDirectory::WorkDirectory() : path_(directory_.path() + '/') {
  if (directory_.path().empty()) throw std::runtime_error("No temporary directory");
  for (const char* name : {"raw", "splitter", "cache"}) fs::create_directory(path_ + name);
}

void WorkDirectory::Put(const std::string& name, std::string_view bytes) const {
  fs::create_directories(fs::path(path_ + name).parent_path());
  if (!KvsWriteFile(path_ + name, {bytes})) throw std::runtime_error("Cannot write " + name);
}

std::string WorkDirectory::Get(const std::string& name) const {
  const auto bytes = KvsReadFile(path_ + name);
  if (!bytes) throw std::runtime_error("Cannot read " + name);
  return *bytes;
}

WorkDirectory::Contents WorkDirectory::Files(const std::string& directory) const {
  Contents files;
  if (!fs::exists(path_ + directory)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(path_ + directory)) {
    const std::string name = entry.path().string().substr(path_.size());
    if (entry.is_regular_file()) files[name.substr(directory.size() + 1)] = Get(name);
  }
  return files;
}

}  // namespace quorvant
