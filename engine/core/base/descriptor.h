// Ownership of file descriptors, and whole reads and writes on them.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quorvant {

/// The one owner of a descriptor: a file, a socket or the end of a pipe.
class KvsFd {
 public:
  KvsFd() = default;
  /// Takes over `fd`. A negative value, as a failed system call returns it, gives a closed owner.
  explicit KvsFd(int fd) : fd_(fd) {}
  KvsFd(KvsFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  KvsFd& operator=(KvsFd&& other) noexcept;
  /// Closes without disturbing errno, so that a failure's cause outlives the clean-up.
  ~KvsFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  /// Hands the descriptor over to the caller.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  /// Closes now. False, with errno set, when the system reports a failure; closed either way.
  bool Close();

 private:
  int fd_ = -1;
};

/// While it lives, a write of this thread to a closed pipe or socket fails with EPIPE and raises no signal.
class KvsSigpipeBlock {
 public:
  KvsSigpipeBlock();
  KvsSigpipeBlock(const KvsSigpipeBlock&) = delete;
  KvsSigpipeBlock& operator=(const KvsSigpipeBlock&) = delete;
  ~KvsSigpipeBlock();

 private:
  sigset_t previous_{};
};

/// While it lives, a write of this thread past the file-size limit fails with EFBIG, as on a full disk, and
/// raises no SIGXFSZ that the caller would see: the signal that such a write sends is taken back when the
/// object goes, and the thread's mask is then as it was. A signal that was waiting before stays. The writes
/// below hold one each.
///
/// Only the outermost block of a thread reads the limit and sets the mask, so one that is held over many
/// writes spares each of them those calls. It reads the limit once, as it begins: hold one only over writes
/// that come in one go, since a limit lowered meanwhile would raise the signal.
class KvsSigxfszBlock {
 public:
  KvsSigxfszBlock();
  KvsSigxfszBlock(const KvsSigxfszBlock&) = delete;
  KvsSigxfszBlock& operator=(const KvsSigxfszBlock&) = delete;
  ~KvsSigxfszBlock();

 private:
  bool active_ = false;  // Only ever in the outermost block.
  sigset_t previous_{};
  bool was_pending_ = false;
};

/// Fills `buffer` and returns the bytes read, fewer only at the end of the input. -1 with errno on failure.
ssize_t KvsReadFull(int fd, std::span<char> buffer);

/// As KvsReadFull, from `offset` of a file, whose position stays as it is.
ssize_t KvsReadFullAt(int fd, std::span<char> buffer, off_t offset);

/// Writes all of `bytes`. False, with errno set, when only a part (or nothing) was written.
bool KvsWriteAll(int fd, std::string_view bytes);

/// Appends all of `bytes` to a file opened with O_APPEND that has no other writer, or none of them: after a
/// failure the file is cut back to its former end, and errno names the failure of the write.
bool KvsAppendWhole(int fd, std::string_view bytes);

/// The bytes of `count` records, as they stand in files and on the wire.
template <typename Record>
std::string_view KvsBytesOf(const Record* records, size_t count = 1) {
  static_assert(std::has_unique_object_representations_v<Record>, "a stored record has no padding");
  return {reinterpret_cast<const char*>(records), count * sizeof(Record)};
}

/// The storage of `count` records, to read into.
template <typename Record>
std::span<char> KvsStorageOf(Record* records, size_t count = 1) {
  static_assert(std::has_unique_object_representations_v<Record>, "a stored record has no padding");
  return {reinterpret_cast<char*>(records), count * sizeof(Record)};
}

}  // namespace quorvant
