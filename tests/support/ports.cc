/*
 * Chooses ports for test servers and offers the plain TCP calls around them. A port is first
 * reserved among test programs by binding a Unix socket named after it, then tried with a real
 * bind. WaitForPort() connects again and again until the server answers or has ended.
 */
#include "tests/support/ports.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

namespace quorvant {
namespace {

// Below the range from which the system chooses ports by itself.
constexpr int kFirstPort = 12000;
constexpr int kLastPort = 32000;

sockaddr_in AddressOf(const std::string& host, int port) {
  return {AF_INET, htons(static_cast<uint16_t>(port)), {inet_addr(host.c_str())}, {}};
}

KvsFd NewSocket(int family = AF_INET) { return KvsFd(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)); }

template <typename Address>
bool Bind(const KvsFd& socket, const Address& address) {
  return bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// Keeps other test programs from choosing `port` for as long as this one runs.
bool Reserve(int port) {
  static std::mutex guard;
  static std::vector<KvsFd> reservations;
  sockaddr_un name = {AF_UNIX, {}};
  // The name starts after a zero byte, which puts it in Linux's abstract namespace: no file is
  // made, and the name is free again once the socket is closed. Bind() passes the full size, so
  // the trailing zeros belong to the name too.
  std::snprintf(name.sun_path + 1, sizeof name.sun_path - 1, "quorvant-test-port-%d", port);
  KvsFd reservation = NewSocket(AF_UNIX);
  // This also fails for a port that this program reserved before, so FreePort() does not return
  // the same one twice.
  if (!Bind(reservation, name)) return false;
  const std::lock_guard lock(guard);
  reservations.push_back(std::move(reservation));
  return true;
}

}  // namespace

KvsFd Listen(int port, const std::string& address) {
  KvsFd socket = NewSocket();
  const int on = 1;
  // Allows a bind while old connections of the port are still in TIME_WAIT.
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  Require(Bind(socket, AddressOf(address, port)) && listen(socket.get(), SOMAXCONN) == 0, "Can't listen");
  return socket;
}

int LocalPort(int socket) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  Require(getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) == 0, "No local address");
  return ntohs(address.sin_port);
}

int FreePort() {
  std::random_device random;
  for (int attempt = 0;; ++attempt) {
    Require(attempt < 1000, "No free port");
    const int port = std::uniform_int_distribution(kFirstPort, kLastPort)(random);
    // The TCP socket is a temporary that closes at once, leaving the port to the server, while the
    // reservation stays. The order matters: the port is tried only after other test programs are
    // kept off it.
    if (Reserve(port) && Bind(NewSocket(), AddressOf("0.0.0.0", port))) return port;
  }
}

KvsFd Connect(int port, const std::string& address) {
  KvsFd socket = NewSocket();
  const sockaddr_in peer = AddressOf(address, port);
  // A refused connection is an ordinary outcome while a server starts, so it gives an empty
  // descriptor and does not throw.
  if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) return {};
  return socket;
}

void WaitForPort(Process& server, int port) {
  // The wait also ends when the server has died, hence the second look at Running().
  const bool up = WaitUntil([&] { return !server.Running() || Connect(port); }) && server.Running();
  Require(up, "A server does not start: " + server.Output() + server.Errors());
}

}  // namespace quorvant
