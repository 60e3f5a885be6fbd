#include "daemon/report.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr size_t kStampSize = 100;

// The daemon holds SIGPIPE back for its signal loop, so a line that nobody reads leaves one waiting there.
// Its report would be such a line too, and the daemon would spin for ever. The signal that the failed write
// has sent to this thread is taken first, before any that came from outside.
void TakeOwnSigpipe() {
  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  const timespec at_once{};
  while (sigtimedwait(&sigpipe, nullptr, &at_once) < 0 && errno == EINTR) continue;
}

void WriteLine(const char* format, va_list arguments) {
  const KvsSigpipeBlock no_signal;
  const std::string line = KvsFormatLogStamp() + ' ' + KvsFormatList(format, arguments) + '\n';
  if (!KvsWriteAll(STDERR_FILENO, line) && errno == EPIPE) TakeOwnSigpipe();
}

}  // namespace

std::string KvsFormatLogStamp() {
  const time_t now = std::time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  std::array<char, kStampSize> time{};
  std::strftime(time.data(), time.size(), "%a %d %T", &local);
  return KvsFormat("%s [%d]", time.data(), getpid());
}

void KvsReport(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteLine(format, arguments);
  va_end(arguments);
}

void KvsReportFatal(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteLine(format, arguments);
  va_end(arguments);
  std::exit(EXIT_FAILURE);
}

}  // namespace quorvant
