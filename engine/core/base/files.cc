/*
 * Wraps the system's file and directory calls so that a failure comes back as an empty, false or
 * nonzero result. Reading a file opens it and hands the descriptor to the reader of open files,
 * which also serves pipes. Replacing a file goes through the plain write, into the temporary name,
 * before the rename. Making directories walks down the path, since each level needs its parent
 * first.
 */
#include "engine/core/base/files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace quorvant {
namespace {

constexpr size_t kLeastReadSize = 4096;
// Write and search permission, which an owner needs to create an entry in a directory.
constexpr mode_t kOwnerEntry = S_IWUSR | S_IXUSR;

bool MakeDirectory(const std::string& path, mode_t mode, bool last) {
  struct stat status {};
  const bool missing = stat(path.c_str(), &status) != 0;
  if (missing && errno != ENOENT) return false;
  if (missing) {
    const bool made = mkdir(path.c_str(), last ? mode : ACCESSPERMS) == 0;
    // EEXIST means that another caller made the entry after the first stat. The second stat tells
    // whether it is a directory, and which mode the umask left to a new one.
    if ((!made && errno != EEXIST) || stat(path.c_str(), &status) != 0) return false;
    // Whatever the umask says, the owner must be able to make the next directory inside this one.
    if (made && !last && (status.st_mode & kOwnerEntry) != kOwnerEntry) {
      // With a umask of 0277, mkdir leaves 0500, and this makes it 0700.
      return chmod(path.c_str(), status.st_mode | kOwnerEntry) == 0;
    }
  }
  if (S_ISDIR(status.st_mode)) return true;
  // The calls before succeeded, so the cause has to be set by hand: the wanted name is taken, or a
  // parent is no directory.
  errno = last ? EEXIST : ENOTDIR;
  return false;
}

// The characters go in as unsigned because isalnum is undefined for negative values.
bool IsPlainPath(std::string_view path) {
  return path.starts_with('/') && std::all_of(path.begin(), path.end(), [](unsigned char c) {
           return std::isalnum(c) != 0 || c == '/' || c == '.' || c == '_' || c == '-';
         });
}

}  // namespace

std::string KvsSystemError(int number) { return std::generic_category().message(number); }

KvsFd KvsOpenFile(const std::string& path, int flags, mode_t mode) {
  return KvsFd(open(path.c_str(), flags | O_CLOEXEC, mode));
}

std::optional<off_t> KvsFileSize(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return status.st_size;
}

std::optional<std::string> KvsReadToEnd(int fd, size_t limit) {
  std::string text;
  // One byte more than the file holds, so that the first pass already meets its end. One that tells no size
  // (a pipe, or a file of the system's settings, which gives its text to the first read alone) is read in a
  // first piece as large as the later ones.
  const size_t size = static_cast<size_t>(KvsFileSize(fd).value_or(0));
  size_t wanted = size > 0 ? size + 1 : kLeastReadSize;
  while (text.size() < limit) {
    const size_t held = text.size();
    wanted = std::min(wanted, limit - held);
    text.resize(held + wanted);
    const ssize_t count = KvsReadFull(fd, std::span(text).subspan(held));
    if (count < 0) return std::nullopt;
    text.resize(held + static_cast<size_t>(count));
    // A short count means the end of the input. For a file of 100 bytes, 101 are wanted and 100
    // come, so one pass is enough.
    if (static_cast<size_t>(count) < wanted) break;
    // Asking for as much as is already held doubles the buffer. A pipe with 10000 bytes is read in
    // pieces of 4096, 4096 and 1808.
    wanted = std::max(text.size(), kLeastReadSize);
  }
  return text;
}

std::optional<std::string> KvsReadFile(const std::string& path, size_t limit) {
  const KvsFd file = KvsOpenFile(path, O_RDONLY);
  if (!file) return std::nullopt;
  return KvsReadToEnd(file.get(), limit);
}

std::optional<std::string_view> KvsNextLine(std::string_view& text) {
  if (text.empty()) return std::nullopt;
  const std::string_view line = text.substr(0, text.find('\n'));
  // The last line may lack a line feed, hence the min. "a\n" gives one line, not a second empty
  // one, while "a\n\nb" gives "a", "" and "b".
  text.remove_prefix(std::min(line.size() + 1, text.size()));
  return line;
}

bool KvsWriteFile(const std::string& path, std::initializer_list<std::string_view> pieces) {
  KvsFd file = KvsOpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
  const auto write = [&](std::string_view piece) { return KvsWriteAll(file.get(), piece); };
  // Writing stops at the first piece that fails. Close counts too, since a system may report a
  // failed write only then.
  return file && std::all_of(pieces.begin(), pieces.end(), write) && file.Close();
}

bool KvsReplaceFile(const std::string& path, const std::string& temporary,
                    std::initializer_list<std::string_view> pieces) {
  if (KvsWriteFile(temporary, pieces) && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  // unlink may set errno itself, which would hide why the write or the rename failed.
  const int cause = errno;
  unlink(temporary.c_str());
  errno = cause;
  return false;
}

// The name stays in the same directory because rename cannot cross file systems. A thread that
// asks twice for one path gets the same name twice.
std::string KvsTemporaryName(const std::string& path) {
  return path + '.' + std::to_string(gettid()) + ".tmp";
}

std::optional<std::vector<std::string>> KvsListDirectory(const std::string& path) {
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(opendir(path.c_str()), closedir);
  if (!directory) return std::nullopt;
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = readdir(directory.get());
    if (entry == nullptr) break;
    names.emplace_back(entry->d_name);
  }
  if (errno != 0) return std::nullopt;
  return names;
}

int KvsMakeDirectories(std::string_view path, mode_t mode) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The search starts at 1 to pass over a leading slash: "/a/b/c" gives "/a", "/a/b" and then the
  // whole path.
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const bool last = end == std::string_view::npos;
    if (!MakeDirectory(std::string(path.substr(0, end)), mode, last)) return 1;
    if (last) return 0;
  }
}

KvsPrivateDirectory::KvsPrivateDirectory() {
  const char* parent = std::getenv("TMPDIR");
  path_ = std::string(parent != nullptr && IsPlainPath(parent) ? parent : P_tmpdir) + "/quorvant.XXXXXX";
  // mkdtemp writes the chosen name over the X's in place. An empty path marks failure and keeps
  // the destructor from removing anything.
  if (mkdtemp(path_.data()) == nullptr) path_.clear();
}

KvsPrivateDirectory::~KvsPrivateDirectory() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvant
