#include "engine/core/base/descriptor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quorvant {
namespace {

sigset_t SigpipeSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

// Calls `transfer(done)` until `size` bytes are moved or it reports the end. Returns the bytes moved and
// whether it stopped on a failure.
template <typename Transfer>
std::pair<size_t, bool> Repeat(size_t size, Transfer transfer) {
  size_t done = 0;
  while (done < size) {
    const ssize_t count = transfer(done);
    if (count == 0) break;
    if (count < 0 && errno != EINTR) return {done, true};
    if (count > 0) done += static_cast<size_t>(count);
  }
  return {done, false};
}

size_t WriteSome(int fd, std::string_view bytes) {
  const auto [written, failed] =
      Repeat(bytes.size(), [&](size_t done) { return write(fd, bytes.data() + done, bytes.size() - done); });
  if (written < bytes.size() && !failed) errno = EIO;
  return written;
}

}  // namespace

KvsFd& KvsFd::operator=(KvsFd&& other) noexcept {
  const KvsFd former(std::exchange(fd_, std::exchange(other.fd_, -1)));
  return *this;
}

KvsFd::~KvsFd() {
  const int cause = errno;
  Close();
  errno = cause;
}

bool KvsFd::Close() { return fd_ < 0 || close(std::exchange(fd_, -1)) == 0; }

KvsSigpipeBlock::KvsSigpipeBlock() {
  const sigset_t set = SigpipeSet();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

KvsSigpipeBlock::~KvsSigpipeBlock() {
  if (sigismember(&previous_, SIGPIPE) == 1) return;
  const int cause = errno;
  const sigset_t set = SigpipeSet();
  const timespec at_once{};
  while (sigtimedwait(&set, nullptr, &at_once) == SIGPIPE || errno == EINTR) errno = 0;
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  errno = cause;
}

ssize_t KvsReadFull(int fd, std::span<char> buffer) {
  const auto [count, failed] = Repeat(
      buffer.size(), [&](size_t done) { return read(fd, buffer.data() + done, buffer.size() - done); });
  return failed ? -1 : static_cast<ssize_t>(count);
}

ssize_t KvsReadFullAt(int fd, std::span<char> buffer, off_t offset) {
  const auto [count, failed] = Repeat(buffer.size(), [&](size_t done) {
    return pread(fd, buffer.data() + done, buffer.size() - done, offset + static_cast<off_t>(done));
  });
  return failed ? -1 : static_cast<ssize_t>(count);
}

bool KvsWriteAll(int fd, std::string_view bytes) { return WriteSome(fd, bytes) == bytes.size(); }

bool KvsAppendWhole(int fd, std::string_view bytes) {
  const size_t written = WriteSome(fd, bytes);
  if (written == bytes.size()) return true;
  const int cause = errno;
  struct stat status {};
  if (written > 0 && fstat(fd, &status) == 0) {
    // Should this fail too, the readers still recognise a torn last record.
    [[maybe_unused]] const int result = ftruncate(fd, status.st_size - static_cast<off_t>(written));
  }
  errno = cause;
  return false;
}

}  // namespace quorvant
