// The engine's log.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// A longer line is cut, its worker prefix included.
inline constexpr size_t kMaxLogLineLength = 254;

/// Stands in messages where a password would.
inline constexpr char kPasswordMask[] = "***";

/// Turns the log on. Without `to_stderr` its stream stays as it is, which is none at first. Returns 0.
int KvsEnableLog(KvsConfig& config, bool to_stderr);

void KvsChangeLogLevel(KvsConfig& config, int level);

/// Writes one line, with `handle` in front unless it is 0 and with the passwords of its URLs masked.
/// 1 when the line was formatted, 0 when `level` is above the log level.
[[gnu::format(printf, 4, 0)]] int KvsWriteLogLine(const KvsConfig& config, int handle, KvsLogLevel level,
                                                  const char* format, va_list arguments);

/// Log a message, or complain on standard error when the log has not been enabled.
[[gnu::format(printf, 3, 4)]] void KvsLogForWorker(const KvsWorker& worker, KvsLogLevel level,
                                                   const char* format, ...);
[[gnu::format(printf, 3, 4)]] void KvsLogForConfig(const KvsConfig& config, KvsLogLevel level,
                                                   const char* format, ...);

/// `text` with kPasswordMask for the password of each "//user:password@host" in it. The password may hold
/// blanks and tabs: the host part ends only at a slash or a line end.
std::string KvsMaskPasswords(std::string_view text);

/// The code of a syslog facility. An unknown name is reported on standard error and gives the default.
int KvsLookupSyslogFacility(std::string_view name);

/// Stores the facility of that name, the default for an empty one.
void KvsSelectSyslogFacility(KvsConfig& config, std::string_view name);

}  // namespace quorvant
