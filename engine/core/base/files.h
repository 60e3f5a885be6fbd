// Files and directories. A failure is reported through the result, with its cause in errno.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cerrno>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/base/descriptor.h"

namespace quorvant {

inline constexpr mode_t kFileMode = 0644;
inline constexpr mode_t kDirectoryMode = 0755;

/// The system's text for an error number. Safe from several threads.
std::string KvsSystemError(int number = errno);

/// Opens `path` with the flags of open(2), and close-on-exec.
KvsFd KvsOpenFile(const std::string& path, int flags, mode_t mode = kFileMode);

/// The size of an open file.
std::optional<off_t> KvsFileSize(int fd);

/// All that is left to read from `fd`, but no more than `limit` bytes.
std::optional<std::string> KvsReadToEnd(int fd, size_t limit = std::string::npos);

/// The contents of a file, but no more than `limit` bytes.
std::optional<std::string> KvsReadFile(const std::string& path, size_t limit = std::string::npos);

/// Removes the first line from `text` and returns it without its line feed; none when `text` is empty.
std::optional<std::string_view> KvsNextLine(std::string_view& text);

/// Creates or empties `path` and writes `pieces` into it.
bool KvsWriteFile(const std::string& path, std::initializer_list<std::string_view> pieces);

/// Writes `pieces` to `temporary` and renames that over `path`, so that a reader finds the old contents or
/// the new, never a part. After a failure `path` is as it was and `temporary` is gone. Allocates nothing.
bool KvsReplaceFile(const std::string& path, const std::string& temporary,
                    std::initializer_list<std::string_view> pieces);

/// A name beside `path` that no other living thread of any process gets for it.
std::string KvsTemporaryName(const std::string& path);

/// The names in a directory, in the order in which it yields them, "." and ".." included.
std::optional<std::vector<std::string>> KvsListDirectory(const std::string& path);

/// Creates every missing directory of `path`: the last with `mode`, the others with 0777, both less the
/// umask. 0 when all exist afterwards, else 1. Leaves the umask alone and may race with other callers.
int KvsMakeDirectories(std::string_view path, mode_t mode);

/// A new directory under the system's temporary one that only its owner can enter. It is removed, with all
/// that it holds, when the object goes.
class KvsPrivateDirectory {
 public:
  KvsPrivateDirectory();
  KvsPrivateDirectory(const KvsPrivateDirectory&) = delete;
  KvsPrivateDirectory& operator=(const KvsPrivateDirectory&) = delete;
  ~KvsPrivateDirectory();

  /// Empty when the directory could not be made. Holds no character that a shell would interpret.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace quorvant
