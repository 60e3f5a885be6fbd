/*
 * Formats messages, masks the passwords in them and writes them to the configuration's stream.
 * Both variadic functions go through LogOrComplain, which complains on standard error until
 * KvsEnableLog has run, and then leaves the filtering by level to KvsWriteLogLine. The syslog
 * functions only turn a name into a code and store it.
 */
#include "engine/core/records/log.h"

#include <cstdio>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

struct Facility {
  std::string_view name;
  int code;
};

constexpr Facility kFacilities[] = {
    {"auth", 32},    {"cron", 120},   {"daemon", 24},  {"kern", 0},     {"lpr", 48},     {"mail", 16},
    {"news", 56},    {"syslog", 40},  {"user", 8},     {"uucp", 64},    {"local0", 128}, {"local1", 136},
    {"local2", 144}, {"local3", 152}, {"local4", 160}, {"local5", 168}, {"local6", 176}, {"local7", 184},
};

[[gnu::format(printf, 4, 0)]] void LogOrComplain(const KvsConfig& config, int handle, KvsLogLevel level,
                                                 const char* format, va_list arguments) {
  if (config.log_open) {
    KvsWriteLogLine(config, handle, level, format, arguments);
  } else {
    std::fputs("Log has not been opened\n", stderr);
  }
}

}  // namespace

int KvsEnableLog(KvsConfig& config, bool to_stderr) {
  if (to_stderr) config.log_file = stderr;
  config.log_open = true;
  return 0;
}

void KvsChangeLogLevel(KvsConfig& config, int level) { config.log_level = level; }

int KvsWriteLogLine(const KvsConfig& config, int handle, KvsLogLevel level, const char* format,
                    va_list arguments) {
  // A higher number is less urgent: at kLogInfo (3), a kLogExtra (4) message is dropped here,
  // before the cost of formatting it.
  if (level > config.log_level) return 0;
  // The log can be on without a stream, as KvsEnableLog sets one only for `to_stderr`. The line is
  // then dropped, but the result is still 1.
  if (config.log_file == nullptr) return 1;
  // Masked before it is cut: a cut could take away the "@" by which a password is known.
  const std::string line =
      (handle != 0 ? KvsFormat("[%d] ", handle) : "") + KvsMaskPasswords(KvsFormatList(format, arguments));
  // A log in a file that has reached its limit loses the line, as on a full disk.
  const KvsSigxfszBlock no_signal;
  std::fprintf(config.log_file, "%.*s\n", static_cast<int>(kMaxLogLineLength), line.c_str());
  return 1;
}

void KvsLogForWorker(const KvsWorker& worker, KvsLogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogOrComplain(*worker.config, worker.number, level, format, arguments);
  va_end(arguments);
}

void KvsLogForConfig(const KvsConfig& config, KvsLogLevel level, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogOrComplain(config, 0, level, format, arguments);
  va_end(arguments);
}

std::string KvsMaskPasswords(std::string_view text) {
  constexpr std::string_view kHostStart = "//";
  std::string masked;
  for (size_t start = text.find(kHostStart); start != text.npos; start = text.find(kHostStart)) {
    masked += text.substr(0, start + kHostStart.size());
    text.remove_prefix(start + kHostStart.size());
    // Blanks and tabs may be part of a password, and so do not end the host part.
    const std::string_view hostinfo = text.substr(0, text.find_first_of("/\r\n"));
    // The first colon ends the user and the last "@" ends the password, which may thus hold both
    // characters: "//u:a:b@c@h/x" becomes "//u:***@h/x".
    const size_t colon = hostinfo.find(':');
    const size_t at = hostinfo.rfind('@');
    // Without a colon, npos is greater than `at`, so "//u@h" stays as it is. The text already
    // starts behind the slashes, so the search moves on.
    if (at == hostinfo.npos || colon > at) continue;
    masked.append(hostinfo.substr(0, colon + 1)).append(kPasswordMask);
    text.remove_prefix(at);
  }
  return masked.append(text);
}

int KvsLookupSyslogFacility(std::string_view name) {
  for (const Facility& facility : kFacilities) {
    if (KvsEqualsNoCase(facility.name, name)) return facility.code;
  }
  std::fprintf(stderr, "Config file error: unknown facility given: %s\n\r", std::string(name).c_str());
  std::fputs("Will continue with default facility\n\r", stderr);
  return kDefaultSyslogFacility;
}

void KvsSelectSyslogFacility(KvsConfig& config, std::string_view name) {
  // An empty name matches no table entry, so testing it here gives the default without the
  // complaint.
  config.syslog_facility = name.empty() ? kDefaultSyslogFacility : KvsLookupSyslogFacility(name);
}

}  // namespace quorvant
