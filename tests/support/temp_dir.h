// A directory that lives as long as a test. Like every fixture, it throws when it cannot do its job.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/base/files.h"

namespace quorvant {

class TempDir {
 public:
  /// Anyone may read it: servers drop their privileges.
  TempDir();

  const std::string& path() const { return directory_.path(); }

  /// The path of `name` inside the directory.
  std::string operator/(std::string_view name) const { return path() + '/' + std::string(name); }

  /// Each makes the missing parents too, and returns the path.
  std::string MakeDirectory(std::string_view name) const;
  std::string Write(std::string_view name, std::string_view contents) const;
  std::string WriteScript(std::string_view name, std::string_view shell_commands) const;

  std::string Read(std::string_view name) const;

 private:
  KvsPrivateDirectory directory_;
};

std::string ReadFile(const std::string& path);

/// Throws `what`, with the system's error text, unless `condition` holds.
void Require(bool condition, const std::string& what);

}  // namespace quorvant
