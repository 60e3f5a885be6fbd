#include "engine/core/base/descriptor.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace quorvant {
namespace {

sigset_t SetOf(int signal) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  return set;
}

bool IsMember(const sigset_t& set, int signal) { return sigismember(&set, signal) == 1; }

// Takes every `signal` that waits for this thread, without waiting for one. Leaves errno as it was.
void TakeBack(int signal) {
  const int cause = errno;
  const sigset_t set = SetOf(signal);
  const timespec at_once{};
  while (sigtimedwait(&set, nullptr, &at_once) == signal || errno == EINTR) errno = 0;
  errno = cause;
}

// Lets `signal` through again, unless `previous`, the mask from before, held it back.
void Restore(const sigset_t& previous, int signal) {
  if (IsMember(previous, signal)) return;
  const sigset_t set = SetOf(signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// The SIGXFSZ blocks that this thread holds, and whether a write failed with EFBIG since the outermost began.
thread_local int sigxfsz_blocks = 0;
thread_local bool file_too_large = false;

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
  // Writing nothing makes no call that could raise the signal.
  if (bytes.empty()) return 0;
  const KvsSigxfszBlock no_signal;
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
  const sigset_t set = SetOf(SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

KvsSigpipeBlock::~KvsSigpipeBlock() {
  if (!IsMember(previous_, SIGPIPE)) TakeBack(SIGPIPE);
  Restore(previous_, SIGPIPE);
}

KvsSigxfszBlock::KvsSigxfszBlock() {
  if (sigxfsz_blocks++ > 0) return;
  file_too_large = false;
  // Without a limit no write raises the signal, and the mask would cost two calls a write.
  rlimit limit{};
  active_ = getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY;
  if (!active_) return;
  const sigset_t set = SetOf(SIGXFSZ);
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
  // Only where the caller holds the signal back can one be waiting already; that one is the caller's.
  sigset_t pending;
  was_pending_ = IsMember(previous_, SIGXFSZ) && sigpending(&pending) == 0 && IsMember(pending, SIGXFSZ);
}

KvsSigxfszBlock::~KvsSigxfszBlock() {
  // The limit sends the signal only with a write that fails with EFBIG, so any other leaves none to take.
  // Each block notes it as it ends, right after the writes within it.
  file_too_large = file_too_large || errno == EFBIG;
  if (--sigxfsz_blocks > 0 || !active_) return;
  if (!was_pending_ && file_too_large) TakeBack(SIGXFSZ);
  Restore(previous_, SIGXFSZ);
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
