#include "daemon/report.h"

#include <unistd.h>

#include <array>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr size_t kStampSize = 100;

void WriteLine(const char* format, va_list arguments) {
  // With nobody reading the log, the line about one SIGPIPE would raise the next, for ever.
  const KvsSigpipeBlock no_signal;
  KvsWriteAll(STDERR_FILENO, KvsFormatLogStamp() + ' ' + KvsFormatList(format, arguments) + '\n');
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
