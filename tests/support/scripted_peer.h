// A server for the faults that a real one will not produce.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/ports.h"

namespace quorvant {

/// The server's end of one connection. No wait on it outlasts the peer's own end.
class PeerConnection {
 public:
  PeerConnection(KvsFd socket, const std::atomic<bool>& stopping)
      : socket_(std::move(socket)), stopping_(stopping) {}

  int socket() const { return socket_.get(); }

  /// False when the client has gone.
  bool Send(std::string_view bytes);

  /// Each returns less than was asked for when the client closes first.
  std::string Read(size_t count);
  std::string ReadUntil(std::string_view mark);  ///< With the mark.
  std::string ReadLine() { return ReadUntil("\n"); }
  std::string ReadRequest() { return ReadUntil("\r\n\r\n"); }

  /// Says nothing until the client closes, and returns what it sent meanwhile.
  std::string Stall() { return Read(std::string::npos); }

  /// Ends the connection with a reset.
  void Reset();

 private:
  bool ReadByte(std::string& text);

  KvsFd socket_;
  const std::atomic<bool>& stopping_;
};

/// Runs a script on each connection, one after the other, in a thread of its own.
class ScriptedPeer {
 public:
  using Script = std::function<void(PeerConnection&)>;

  explicit ScriptedPeer(Script script, const std::string& address = kLoopback, int port = 0);
  ~ScriptedPeer() { Stop(); }

  int port() const { return LocalPort(listener_.get()); }
  int connections() const { return connections_; }

  /// Waits for the script to end, after which what it recorded may be read.
  void Stop();

 private:
  void Serve();

  Script script_;
  KvsFd listener_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> connections_ = 0;
  std::thread thread_;
};

}  // namespace quorvant
