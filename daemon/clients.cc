#include "daemon/clients.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "daemon/report.h"
#include "engine/core/base/files.h"

namespace quorvant {
namespace {

constexpr int kWaitMilliseconds = 300'000;
constexpr int kAcceptPauseMilliseconds = 1000;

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
  AcceptWaiting(clients);
  for (int number = 0; number < kSlotCount; ++number) KvsCatchUpWithClient(number, clients.slots[number]);
}

}  // namespace quorvant
