// The reading half of connection.h. Only the line reader takes more from the socket than it hands out; it
// keeps the rest in `received`, where every reader looks first.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "engine/core/net/connection.h"

namespace quorvant {
namespace {

constexpr size_t kReceiveChunk = 10240;
constexpr size_t kDrainChunk = 1024;

std::string_view Unread(const KvsConnection& connection) {
  return std::string_view(connection.received).substr(connection.received_next);
}

ssize_t ReceiveWithin(KvsConnection& connection, std::span<char> space, int seconds) {
  if (const std::string_view unread = Unread(connection); !unread.empty()) {
    const size_t count = unread.copy(space.data(), space.size());
    connection.received_next += count;
    return static_cast<ssize_t>(count);
  }
  while (KvsWaitSocket(connection, seconds, kWaitToRead) == 0) {
    const ssize_t count = recv(connection.socket.get(), space.data(), space.size(), MSG_DONTWAIT);
    if (count >= 0) return count;
    if (errno != EAGAIN && errno != EINTR) return KvsSetConnectionError(connection, kNetError);
  }
  return KvsSetConnectionError(connection, kNetTimeout);
}

/// Whether there is unread input, after receiving some if there was none.
bool Refill(KvsConnection& connection, int seconds) {
  if (!Unread(connection).empty()) return true;
  std::array<char, kReceiveChunk> chunk;
  const ssize_t count = ReceiveWithin(connection, chunk, seconds);
  if (count <= 0) return false;
  connection.received.assign(chunk.data(), count);
  connection.received_next = 0;
  return true;
}

}  // namespace

ssize_t KvsReceiveSome(KvsConnection& connection, std::span<char> space) {
  return ReceiveWithin(connection, space, connection.timeout);
}

int KvsReceiveExactly(KvsConnection& connection, std::span<char> space) {
  while (!space.empty()) {
    // Through the buffer, so that a stream of small records does not cost system calls for each.
    connection.error = 0;
    if (!Refill(connection, connection.timeout)) {
      return connection.error != 0 ? -1 : KvsSetConnectionError(connection, kNetError);
    }
    space = space.subspan(KvsReceiveSome(connection, space));
  }
  return 0;
}

ssize_t socket_read(KvsConnection& connection, size_t limit) {
  connection.buffer.clear();
  connection.error = 0;
  std::array<char, kReceiveChunk> chunk;
  do {
    const ssize_t count = KvsReceiveSome(connection, chunk);
    if (count <= 0) return count < 0 ? -1 : std::ssize(connection.buffer);
    connection.buffer.append(chunk.data(), count);
  } while (connection.buffer.size() < limit);
  connection.error = kNetLimitReached;
  return std::ssize(connection.buffer);
}

int KvsReadLine(KvsConnection& connection, int seconds) {
  std::string& line = connection.buffer;
  line.clear();
  while (line.size() < kMaxLineLength) {
    if (!Refill(connection, seconds)) return -1;
    const std::string_view unread = Unread(connection).substr(0, kMaxLineLength - line.size());
    const auto end =
        std::find_if(unread.begin(), unread.end(), [](char c) { return c == '\n' || c == '\0'; });
    line.append(unread.begin(), end);
    connection.received_next += end - unread.begin();
    if (end == unread.end()) continue;

    const int length = static_cast<int>(line.size());
    if (*end == '\n') line += '\n';
    ++connection.received_next;
    return length;
  }
  return static_cast<int>(line.size());
}

void KvsDrainSocket(KvsConnection& connection) {
  connection.received_next = connection.received.size();
  // Counting first keeps a peer that goes on sending from holding us here.
  int arrived = 0;
  if (ioctl(connection.socket.get(), FIONREAD, &arrived) < 0) return;
  std::array<char, kDrainChunk> chunk;
  for (ssize_t left = arrived; left > 0;) {
    const ssize_t count = recv(connection.socket.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (count <= 0) return;
    left -= count;
  }
}

}  // namespace quorvant
