/*
 * Accepts connections one at a time on a thread of its own and hands each to the test's script.
 * Waits for a client go through Await(), which polls in short steps and watches a shared flag.
 * Stop() sets that flag and joins the thread, which works even while a script waits for a silent
 * client.
 */
#include "tests/support/scripted_peer.h"

#include <poll.h>
#include <sys/socket.h>

namespace quorvant {
namespace {

// What is ready already still counts after `stopping` was set.
bool Await(int socket, short event, const std::atomic<bool>& stopping) {
  constexpr int kPollMilliseconds = 10;
  for (;;) {
    // Read once, before the poll: a second look at the flag afterwards could give up without a
    // last try at the socket.
    const bool last = stopping;
    pollfd wait = {socket, event, 0};
    if (poll(&wait, 1, last ? 0 : kPollMilliseconds) > 0) return true;
    if (last) return false;
  }
}

}  // namespace

bool PeerConnection::Send(std::string_view bytes) {
  while (!bytes.empty() && Await(socket(), POLLOUT, stopping_)) {
    // Takes only what fits at the moment, hence the loop. A client that has gone gives an error
    // here instead of a SIGPIPE.
    const ssize_t sent = send(socket(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return bytes.empty();
}

bool PeerConnection::ReadByte(std::string& text) {
  char byte = 0;
  if (!Await(socket(), POLLIN, stopping_) || recv(socket(), &byte, 1, 0) != 1) return false;
  text += byte;
  return true;
}

std::string PeerConnection::Read(size_t count) {
  std::string text;
  while (text.size() < count && ReadByte(text)) continue;
  return text;
}

std::string PeerConnection::ReadUntil(std::string_view mark) {
  std::string text;
  while (!text.ends_with(mark) && ReadByte(text)) continue;
  return text;
}

void PeerConnection::Reset() {
  // With a linger time of zero, closing drops unsent data and sends a reset instead of an orderly
  // end.
  const linger at_once = {1, 0};
  setsockopt(socket(), SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
  socket_.Close();
}

// The thread is the last member, so the listener and both atomics are ready before Serve() uses
// them.
ScriptedPeer::ScriptedPeer(Script script, const std::string& address, int port)
    : script_(std::move(script)), listener_(Listen(port, address)), thread_(&ScriptedPeer::Serve, this) {}

void ScriptedPeer::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void ScriptedPeer::Serve() {
  while (Await(listener_.get(), POLLIN, stopping_)) {
    PeerConnection connection(KvsFd(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)), stopping_);
    ++connections_;
    script_(connection);
  }
}

}  // namespace quorvant
