/*
 * Makes a temporary directory and files in it for tests, and turns failures into exceptions
 * through Require().
 */
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <stdexcept>

namespace quorvant {

// The mode is set with chmod(), which the umask does not cut down.
TempDir::TempDir() { Require(chmod(path().c_str(), kDirectoryMode) == 0, "No temporary directory"); }

std::string TempDir::MakeDirectory(std::string_view name) const {
  std::string directory = *this / name;
  Require(KvsMakeDirectories(directory, kDirectoryMode) == 0, "Can't make " + directory);
  return directory;
}

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  // Keeps the part up to the last slash: "a/b/c" gives "a/b/". Without a slash, npos + 1 wraps to
  // 0 and the name is empty, which stands for the directory itself.
  MakeDirectory(name.substr(0, name.rfind('/') + 1));
  std::string file = *this / name;
  Require(KvsWriteFile(file, {contents}), "Can't write " + file);
  return file;
}

std::string TempDir::WriteScript(std::string_view name, std::string_view shell_commands) const {
  std::string file = Write(name, "#!/bin/sh\n" + std::string(shell_commands) + '\n');
  // The mode for directories serves here as well, since it includes the right to execute.
  Require(chmod(file.c_str(), kDirectoryMode) == 0, "Can't make executable " + file);
  return file;
}

std::string TempDir::Read(std::string_view name) const { return ReadFile(*this / name); }

std::string ReadFile(const std::string& path) {
  std::optional<std::string> contents = KvsReadFile(path);
  Require(contents.has_value(), "Can't read " + path);
  return std::move(*contents);
}

void Require(bool condition, const std::string& what) {
  if (!condition) throw std::runtime_error(what + " (" + KvsSystemError() + ')');
}

}  // namespace quorvant
