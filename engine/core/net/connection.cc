// Opening, closing, waiting and sending. The reading half of connection.h is in reader.cc.
#include "engine/core/net/connection.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/core/base/dates.h"
#include "engine/core/net/host_cache.h"

namespace quorvant {
namespace {

// Being 64 bits wide, it keeps the product in TimeAfter from overflowing an int, which 3,000,000
// seconds would do.
constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNever = INT64_MAX;

int64_t TimeAfter(int seconds) { return KvsElapsedMilliseconds() + seconds * kMillisecondsPerSecond; }

// A deadline of 0 means none. As kNever it loses every std::min against a real limit, so callers
// need no special case.
int64_t DeadlineOf(const KvsConnection& connection) {
  return connection.deadline == 0 ? kNever : connection.deadline;
}

/// poll(2) on one socket, across signals: 1 when it is ready, 0 when `until` has come, -1 on failure.
int Poll(int socket, KvsWaitMode mode, int64_t until) {
  pollfd watched{.fd = socket, .events = mode == kWaitToRead ? short{POLLIN} : short{POLLOUT}, .revents = 0};
  while (true) {
    // Computed anew in each round, so signals do not prolong the wait. A negative timeout would
    // make poll wait forever; a time already past becomes 0, which still looks at the socket once.
    const int64_t left = std::clamp<int64_t>(until - KvsElapsedMilliseconds(), 0, INT_MAX);
    const int result = poll(&watched, 1, static_cast<int>(left));
    // A timeout ends the wait only if all the time left fitted into this call. After a slice cut
    // to INT_MAX, about 24.8 days, the loop goes on, as it does after EINTR.
    if (result > 0 || (result < 0 ? errno != EINTR : left < INT_MAX)) return result;
  }
}

/// False when `until` or the deadline came first. Past the deadline nothing is ready, so that a peer that
/// never pauses is stopped too.
bool BecomesReady(const KvsConnection& connection, KvsWaitMode mode, int64_t until) {
  // Without a socket there is nothing to wait for, so the caller goes on to the system call, which
  // fails by itself.
  if (!connection.socket) return true;
  if (KvsIsPastDeadline(connection)) return false;
  return Poll(connection.socket.get(), mode, std::min(until, DeadlineOf(connection))) != 0;
}

int ConnectUntil(int socket, const sockaddr_in& address, int64_t until) {
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  // The socket is non-blocking just for this call, so that Poll can limit the wait. The errno is
  // saved before the next fcntl can change it.
  int failure = connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  fcntl(socket, F_SETFL, flags);
  if (failure == EINPROGRESS) {
    const int ready = Poll(socket, kWaitToWrite, until);
    // A socket becomes writable when its connect ends either way, so SO_ERROR has to tell the
    // outcome. For a refused connect it puts ECONNREFUSED into failure, which then reaches the
    // caller as errno.
    socklen_t size = sizeof failure;
    if (ready == 0) {
      failure = ETIMEDOUT;
    } else if (ready < 0 || getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) < 0) {
      return -1;
    }
  }
  errno = failure;
  return failure == 0 ? 0 : -1;
}

int AskAddress(KvsConnection& connection, int (*ask)(int, sockaddr*, socklen_t*), sockaddr_in& address) {
  socklen_t size = sizeof address;
  if (ask(connection.socket.get(), reinterpret_cast<sockaddr*>(&address), &size) == 0) return 0;
  return KvsSetConnectionError(connection, kNetError);
}

/// All that comes before the connect: the peer's address, and a socket.
int Prepare(KvsConfig& config, KvsConnection& connection, std::string_view host, int port, int seconds) {
  // Tested here because KvsResolveHost returns -1 for an empty name without setting an error.
  if (host.empty()) return KvsSetConnectionError(connection, kNetError);
  connection.hostname = host;
  connection.port = port;
  connection.timeout = seconds;
  return KvsResolveHost(config, connection) < 0 ? -1 : KvsOpenSocket(connection);
}

}  // namespace

int KvsOpenSocket(KvsConnection& connection) {
  // Also drops unread input, so that bytes from an earlier peer are not read as the new one's.
  KvsCloseConnection(connection);
  KvsFd opened(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int yes = 1;
  if (!opened || setsockopt(opened.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) < 0) {
    return KvsSetConnectionError(connection, kNetError);
  }
  connection.socket = std::move(opened);
  // The host and port stay as they are: Prepare has resolved them before it opens the socket.
  connection.address.sin_family = AF_INET;
  return 0;
}

int KvsConnectSocket(KvsConnection& connection) {
  if (ConnectUntil(connection.socket.get(), connection.address, DeadlineOf(connection)) < 0) {
    return KvsSetConnectionError(connection, kNetCannotConnect);
  }
  // This overwrites the peer's address, which KvsGetPeerName can still supply. KvsOpenHttpSocket
  // does not come through here and keeps the peer's.
  if (KvsGetSockName(connection, connection.address) < 0) return -1;
  connection.connected = true;
  return 0;
}

int KvsConnectTimeout(int socket, const sockaddr_in& address, int seconds) {
  return ConnectUntil(socket, address, seconds == 0 ? kNever : TimeAfter(seconds));
}

int KvsListenAnyPort(KvsConnection& connection) {
  sockaddr_in& address = connection.address;
  // Port 0 lets bind pick a free one, which getsockname then reports. The host part decides where
  // it listens and must be set before.
  address.sin_port = 0;
  if (bind(connection.socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
      listen(connection.socket.get(), 1) < 0) {
    return KvsSetConnectionError(connection, kNetError);
  }
  return KvsGetSockName(connection, address);
}

int KvsAcceptConnection(KvsConnection& connection, std::optional<uint32_t> only_from) {
  const int64_t until = TimeAfter(kPeerWaitSeconds);
  // The clock is tested as well, because BecomesReady still polls once after the limit and would
  // accept queued connections from other hosts without end.
  while (KvsElapsedMilliseconds() < until && BecomesReady(connection, kWaitToRead, until)) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    KvsFd accepted(accept4(connection.socket.get(), reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC));
    // Leaving the round closes the unwanted connection, while the listening socket stays open for
    // the next.
    if (accepted && only_from && peer.sin_addr.s_addr != *only_from) continue;
    KvsCloseConnection(connection);
    if (!accepted) return KvsSetConnectionError(connection, kNetError);
    connection.socket = std::move(accepted);
    connection.address = peer;
    return 0;
  }
  return KvsSetConnectionError(connection, kNetTimeout);
}

int KvsGetSockName(KvsConnection& connection, sockaddr_in& address) {
  return AskAddress(connection, getsockname, address);
}

int KvsGetPeerName(KvsConnection& connection, sockaddr_in& address) {
  return AskAddress(connection, getpeername, address);
}

void KvsCloseConnection(KvsConnection& connection) {
  // The text and its read position are reset together, since a position beyond the end would make
  // the reader's substr throw.
  connection.socket = KvsFd();
  connection.received.clear();
  connection.received_next = 0;
}

int KvsOpenHostConnection(KvsConfig& config, KvsConnection& connection, std::string_view host, int port,
                          int seconds) {
  return Prepare(config, connection, host, port, seconds) < 0 ? -1 : KvsConnectSocket(connection);
}

KvsConnection KvsOpenHttpSocket(KvsWorker& worker, std::string_view host, int port, int seconds) {
  KvsConnection connection;
  connection.worker = &worker;
  if (Prepare(*worker.config, connection, host, port, seconds) < 0) return connection;
  if (KvsConnectTimeout(connection.socket.get(), connection.address, seconds) < 0) {
    KvsCloseConnection(connection);
    connection.error = kNetCannotConnect;
  }
  // Set only now, so the connect is limited by seconds alone and the document's time starts after
  // it.
  KvsSetDeadline(connection, worker.doc_timeout);
  return connection;
}

void KvsSetDeadline(KvsConnection& connection, int seconds) {
  connection.deadline = TimeAfter(std::max(seconds, 1));
}

bool KvsIsPastDeadline(const KvsConnection& connection) {
  return KvsElapsedMilliseconds() >= DeadlineOf(connection);
}

int KvsWaitSocket(KvsConnection& connection, int seconds, KvsWaitMode mode) {
  // Input that the line reader has already taken off the socket would not show in poll.
  if (mode == kWaitToRead && connection.received_next < connection.received.size()) return 0;
  if (BecomesReady(connection, mode, TimeAfter(seconds))) return 0;
  return seconds == 0 ? -1 : KvsSetConnectionError(connection, kNetTimeout);
}

int KvsSendString(KvsConnection& connection, std::string_view bytes) {
  while (!bytes.empty()) {
    if (KvsWaitSocket(connection, kPeerWaitSeconds, kWaitToWrite) < 0) return -1;
    // MSG_DONTWAIT sends only what fits, so that waiting happens in KvsWaitSocket, under the
    // deadline. If 4 of 10 bytes are taken, the loop goes on with the other 6, and the peer gets a
    // new kPeerWaitSeconds.
    const ssize_t sent =
        send(connection.socket.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      bytes.remove_prefix(sent);
    } else if (errno != EAGAIN && errno != EINTR) {
      return KvsSetConnectionError(connection, kNetError);
    }
  }
  return 0;
}

}  // namespace quorvant
