// TCP connections: opening, waiting, sending, and the one reader under every protocol. Unless it says
// otherwise a function returns 0, or -1 with a KvsNetCode in the record's `error`. Nothing here logs or
// raises SIGPIPE, and no wait outlasts the record's `deadline`.
#pragma once

#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/handles.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// How long a peer may take to make room for what is sent, to connect back, or to reply to an FTP command.
inline constexpr int kPeerWaitSeconds = 20;

enum KvsWaitMode : char { kWaitToRead = 'r', kWaitToWrite = 'w' };

/// Records `code` as the connection's `error`, and returns the -1 with which the caller reports it.
inline int KvsSetConnectionError(KvsConnection& connection, int code) {
  connection.error = code;
  return -1;
}

// Opening and closing.

/// Gives the record a new IPv4 TCP socket that may reuse its address.
int KvsOpenSocket(KvsConnection& connection);

/// Connects to `address`, which then becomes the socket's own, and sets `connected`. Only the `deadline`
/// limits the wait. A failed connect is kNetCannotConnect.
int KvsConnectSocket(KvsConnection& connection);

/// Connects a blocking socket within `seconds`, 0 being no limit. -1 with errno set on failure.
int KvsConnectTimeout(int socket, const sockaddr_in& address, int seconds);

/// Listens, with a backlog of 1, on a port of `address` that the system picks and that `address` then holds.
int KvsListenAnyPort(KvsConnection& connection);

/// Replaces the listening socket by the first connection within kPeerWaitSeconds, and `address` by its
/// peer's. Given `only_from` (in network byte order), connections from other hosts are closed and waited out.
int KvsAcceptConnection(KvsConnection& connection, std::optional<uint32_t> only_from = std::nullopt);

/// The socket's own address, and its peer's.
int KvsGetSockName(KvsConnection& connection, sockaddr_in& address);
int KvsGetPeerName(KvsConnection& connection, sockaddr_in& address);

/// Closes the socket, if it is open, and forgets unread input. `connected` and `buffer` stay as they are.
void KvsCloseConnection(KvsConnection& connection);

/// Resolves `host` through the host cache and connects the record to it. `seconds` becomes its `timeout`.
int KvsOpenHostConnection(KvsConfig& config, KvsConnection& connection, std::string_view host, int port,
                          int seconds);

/// A connection of its own for one fetch, made within `seconds`, which is also its `timeout`. Its `deadline`
/// lies the worker's `doc_timeout` ahead. After a failure its `socket` is closed and its `error` is
/// kNetError, kNetCannotConnect or kNetUnknownHost.
KvsConnection KvsOpenHttpSocket(KvsWorker& worker, std::string_view host, int port, int seconds);

// Waiting and sending.

/// Sets the `deadline` to `seconds`, but at least one, from now.
void KvsSetDeadline(KvsConnection& connection, int seconds);
bool KvsIsPastDeadline(const KvsConnection& connection);

/// Waits until the socket is ready. Expiry sets kNetTimeout, unless `seconds` is 0, which only polls. A
/// failure of the wait counts as ready: the call that follows reports its own.
int KvsWaitSocket(KvsConnection& connection, int seconds, KvsWaitMode mode);

/// Sends all of `bytes`, waiting up to kPeerWaitSeconds whenever the peer takes none.
int KvsSendString(KvsConnection& connection, std::string_view bytes);

// Reading. The calls may be mixed freely. A connected socket and a `timeout` above 0 are all they need.

/// Receives what comes first, at most the size of `space`, within `timeout`. The count, 0 at the end of the
/// data, or -1.
ssize_t KvsReceiveSome(KvsConnection& connection, std::span<char> space);

/// Fills `space`. Data that ends sooner is kNetError.
int KvsReceiveExactly(KvsConnection& connection, std::span<char> space);

/// Clears `error` and reads to the end of the data into `buffer`: the count, or -1. With `limit` bytes or
/// more (by up to one receive) it stops, sets kNetLimitReached and still returns the count.
ssize_t socket_read(KvsConnection& connection, size_t limit);

/// Reads a line into `buffer`, each wait lasting up to `seconds`: the number of characters before its line
/// feed, or -1 (with `error` untouched when the data ended). `buffer` keeps the line feed. It lacks one when
/// a NUL ended the line, or after kMaxLineLength characters, where the next call goes on.
int KvsReadLine(KvsConnection& connection, int seconds);

/// Discards the input that has already arrived.
void KvsDrainSocket(KvsConnection& connection);

}  // namespace quorvant
