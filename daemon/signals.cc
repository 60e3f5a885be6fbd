#include "daemon/signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "daemon/raw_logs.h"
#include "daemon/report.h"

namespace quorvant {
namespace {

constexpr std::array kHandledSignals = {SIGPIPE, SIGHUP, SIGINT, SIGTERM};

[[noreturn]] void ShutDown(KvsClients& clients) {
  static_assert(kBacklog < kSlotCount, "one more round must take in every connection that found no slot");
  KvsCatchUpWithClients(clients);
  KvsResetClientSlots(clients.slots);
  KvsCatchUpWithClients(clients);
  KvsReport("Shutdown");
  std::exit(EXIT_SUCCESS);
}

}  // namespace

KvsFd KvsInstallSignalHandlers() {
  // A file-size limit has to fail the write, which can be taken back, and not kill in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t handled;
  sigemptyset(&handled);
  for (const int signal : kHandledSignals) sigaddset(&handled, signal);
  sigprocmask(SIG_BLOCK, &handled, nullptr);
  KvsFd signals(signalfd(-1, &handled, SFD_NONBLOCK | SFD_CLOEXEC));
  if (!signals) KvsReportFatal("signalfd() error %d", errno);
  return signals;
}

void KvsHandlePendingSignals(int signals, KvsClients& clients) {
  // One read takes them all, so a storm of one signal keeps neither another nor the clients waiting.
  std::array<signalfd_siginfo, kHandledSignals.size()> pending;
  const ssize_t got = read(signals, pending.data(), sizeof pending);
  if (got <= 0) return;
  for (const signalfd_siginfo& signal : std::span(pending).first(got / sizeof(signalfd_siginfo))) {
    KvsHandleSignal(static_cast<int>(signal.ssi_signo), clients);
  }
}

void KvsHandleSignal(int signal, KvsClients& clients) {
  KvsReport("Signal %d arrived", signal);
  if (signal == SIGHUP) {
    KvsCatchUpWithClients(clients);
    KvsRotateRawLogs();
  } else if (signal == SIGPIPE) {
    KvsReport("FATAL: This should not ever happen! Broken pipe!");
  } else {
    ShutDown(clients);
  }
}

}  // namespace quorvant
