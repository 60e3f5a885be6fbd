#include "daemon/clients.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "daemon/report.h"
#include "engine/core/base/files.h"

namespace quorvant {
namespace {

constexpr int kWaitMilliseconds = 300'000;
constexpr int kAcceptPauseMilliseconds = 1000;
// The longest pause between the pieces of what a client's system still holds of its connection: the system
// sends on only once the collector's side has told it of the room that the receives made. It holds more only
// when as much as one receive takes had come.
constexpr int kCatchUpPauseMilliseconds = 100;
// How long a signal may wait for the clients' systems, from the start of the catch-up.
constexpr auto kCatchUpDeadline = std::chrono::milliseconds(500);
// What a client's system is taken to hold at most when its settings cannot be read: twice the largest send
// buffer that the usual settings let a program set, 4 MiB.
constexpr size_t kSendBufferWhenUnread = size_t{8} << 20;
// A receive queue that holds this share of its receive buffer or more may have left the client no room: the
// system offers as room a part of the buffer that depends on how the bytes come, from about half of it to
// nearly all, and less while that room is still growing.
constexpr size_t kFullQueueDivisor = 4;

[[noreturn]] void FailIn(const char* call) {
  const int cause = errno;
  KvsReportFatal("%s() error %d %s", call, cause, KvsSystemError(cause).c_str());
}

void AcceptWaiting(KvsClients& clients) {
  for (int number = 0; number < kSlotCount; ++number) {
    if (clients.slots[number].fd) continue;
    KvsFd connection(accept4(clients.listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
      const int cause = errno;
      clients.accept_failed = cause != EAGAIN;
      if (clients.accept_failed) KvsReport("accept() error %d %s", cause, KvsSystemError(cause).c_str());
      return;
    }
    KvsReport("Client #%d connected", number);
    KvsOccupyClientSlot(clients.slots[number], std::move(connection));
  }
}

// The last number that a file of the system's settings holds, or 0.
size_t LastSettingIn(const char* path) {
  constexpr const char* kDigits = "0123456789";
  constexpr size_t kSettingLimit = 128;
  const std::optional<std::string> text = KvsReadFile(path, kSettingLimit);
  const size_t end = text ? text->find_last_of(kDigits) : std::string::npos;
  if (end == std::string::npos) return 0;
  const size_t start = text->find_last_not_of(kDigits, end) + 1;  // 0 when there is nothing before.
  return std::strtoull(text->c_str() + start, nullptr, 10);
}

// The most that a client's system may hold of a connection that it has not delivered yet: the largest send
// buffer that TCP grows a socket's to, or that a program may set, which the system doubles.
size_t LargestSendBuffer() {
  const size_t largest = std::max(LastSettingIn("/proc/sys/net/ipv4/tcp_wmem"),
                                  2 * LastSettingIn("/proc/sys/net/core/wmem_max"));
  return largest > 0 ? largest : kSendBufferWhenUnread;
}

// Whether the connection's receive queue was full, or nearly, when `arrived` bytes waited in it: only then
// can the client's system still hold bytes that were sent on it.
bool WasFull(const KvsClientSlot& slot, size_t arrived) {
  int buffer = 0;
  socklen_t size = sizeof buffer;
  if (!slot.fd || getsockopt(slot.fd.get(), SOL_SOCKET, SO_RCVBUF, &buffer, &size) != 0) return false;
  return arrived >= static_cast<size_t>(buffer) / kFullQueueDivisor;
}

}  // namespace

KvsFd KvsListenForClients(int port) {
  KvsFd listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener) KvsReportFatal("socket() error %d", errno);
  const int on = 1;
  if (setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    KvsReportFatal("setsockopt() error %d", errno);
  }
  const sockaddr_in address{AF_INET, htons(static_cast<uint16_t>(port)), {htonl(INADDR_ANY)}, {}};
  if (bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) FailIn("bind");
  if (listen(listener.get(), kBacklog) != 0) FailIn("listen");
  return listener;
}

void KvsServeClients(KvsClients& clients, int signals) {
  // The busy slots in their order, then the signals, then the listener if it is worth waking for.
  std::array<pollfd, kSlotCount + 2> waits{};
  std::array<int, kSlotCount> numbers{};
  int busy = 0;
  for (int number = 0; number < kSlotCount; ++number) {
    if (!clients.slots[number].fd) continue;
    numbers[busy] = number;
    waits[busy++] = {clients.slots[number].fd.get(), POLLIN, 0};
  }
  const bool pause = std::exchange(clients.accept_failed, false);
  waits[busy] = {signals, POLLIN, 0};
  waits[busy + 1] = {pause || busy == kSlotCount ? -1 : clients.listener.get(), POLLIN, 0};

  if (poll(waits.data(), busy + 2, pause ? kAcceptPauseMilliseconds : kWaitMilliseconds) <= 0) return;
  if (waits[busy + 1].revents != 0) AcceptWaiting(clients);
  for (int i = 0; i < busy; ++i) {
    if (waits[i].revents != 0) KvsReceiveFromClient(numbers[i], clients.slots[numbers[i]]);
  }
}

void KvsCatchUpWithClients(KvsClients& clients) {
  const auto deadline = std::chrono::steady_clock::now() + kCatchUpDeadline;
  AcceptWaiting(clients);
  // What each client has sent by now: what has arrived, and at most as much as its system can still hold.
  // That much is read and no more, so that a client that keeps sending cannot put off what waits. Only a
  // connection whose queue was full is waited for, and none past the deadline.
  const size_t unsent = LargestSendBuffer();
  std::array<size_t, kSlotCount> left{};
  std::array<bool, kSlotCount> full{};
  for (int number = 0; number < kSlotCount; ++number) {
    const size_t arrived = KvsArrivedBytes(clients.slots[number]);
    left[number] = arrived + unsent;
    full[number] = WasFull(clients.slots[number], arrived);
  }
  const auto catch_up = [&](int number) {
    const size_t taken = KvsCatchUpWithClient(number, clients.slots[number], left[number]);
    left[number] = !full[number] || taken < kReceiveSize ? 0 : left[number] - std::min(left[number], taken);
  };
  for (int number = 0; number < kSlotCount; ++number) catch_up(number);
  for (;;) {
    std::array<pollfd, kSlotCount> waits{};
    std::array<int, kSlotCount> numbers{};
    int busy = 0;
    for (int number = 0; number < kSlotCount; ++number) {
      if (!clients.slots[number].fd || left[number] == 0) continue;
      numbers[busy] = number;
      waits[busy++] = {clients.slots[number].fd.get(), POLLIN, 0};
    }
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (busy == 0 || remaining <= 0) return;
    const int pause = static_cast<int>(std::min<int64_t>(remaining, kCatchUpPauseMilliseconds));
    if (poll(waits.data(), busy, pause) <= 0) return;
    for (int i = 0; i < busy; ++i) {
      if (waits[i].revents != 0) catch_up(numbers[i]);
    }
  }
}

}  // namespace quorvant
