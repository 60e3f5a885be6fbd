// The daemon's log: one line on standard error for each event.
#pragma once

#include <string>

namespace quorvant {

/// The local time and the process id, with which a line begins.
std::string KvsFormatLogStamp();

/// Writes the stamp, a blank, the text and a line feed, in one piece.
void KvsReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// As KvsReport, and then exits with status 1.
[[noreturn]] void KvsReportFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quorvant
