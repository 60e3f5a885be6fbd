/*
 * Puts one end of a local socket pair into an engine connection, so that a test can play the
 * server without a network.
 */
#include "tests/support/socket_pair.h"

#include <sys/socket.h>

#include <stdexcept>

#include "engine/core/base/files.h"
#include "engine/core/net/connection.h"

namespace quorvant {

KvsFd ConnectToPair(KvsConnection& connection) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) < 0)
    throw std::runtime_error(KvsSystemError());
  // Comes after the pair is made, so that a failure leaves the connection as it was.
  KvsCloseConnection(connection);
  connection.socket = KvsFd(ends[0]);
  connection.timeout = 1;
  return KvsFd(ends[1]);
}

KvsFd ConnectToRecording(KvsConnection& connection, std::string_view bytes) {
  KvsFd peer = ConnectToPair(connection);
  send(peer.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
  // Once the recorded bytes are read, the connection sees the end of the stream instead of running
  // into its timeout.
  shutdown(peer.get(), SHUT_WR);
  return peer;
}

}  // namespace quorvant
