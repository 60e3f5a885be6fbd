// A work directory of the cache mode, and the means to spell out its binary files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace quorvant {

/// The numbers as 32-bit little-endian integers, made without any of the engine's record types.
std::string Integers(std::initializer_list<int64_t> numbers);

/// Holds "raw", "splitter" and "cache" at first. Names are relative to it. Throws when it cannot do as asked.
class WorkDirectory {
 public:
  using Contents = std::map<std::string, std::string>;

  WorkDirectory();

  /// With a slash at its end.
  const std::string& path() const { return path_; }

  /// Creates the file's directories too.
  void Put(const std::string& name, std::string_view bytes) const { directory_.Write(name, bytes); }
  std::string Get(const std::string& name) const { return directory_.Read(name); }

  /// Every file under `directory`, by its name relative to that.
  Contents Files(const std::string& directory) const;

 private:
  TempDir directory_;
  std::string path_;
};

}  // namespace quorvant
