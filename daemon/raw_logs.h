// The process's pair of live raw logs, and their rotation (docs/formats.md). Every failure here is fatal.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/core/base/log_records.h"

namespace quorvant {

/// Takes the logs in `directory`, which ends in a slash, over from whatever state a crash has left them in,
/// and opens them. Afterwards both end on a whole record.
void KvsStartRawLogs(const std::string& directory);

/// Opens both for appending, creates one that is missing, and reports their sizes.
void KvsOpenRawLogs();

/// Closes both. When this comes within the storing of a record, as at an exit on a failure, the record's
/// deletion is taken back first, so that the logs hold each record whole or not at all.
void KvsCloseRawLogs();

/// Hands the pair over to the preparer, under a number that no file has, and opens a new pair. Does nothing
/// but say so when both logs are empty.
void KvsRotateRawLogs();

/// Appends the deletion that `header` stands for, rotates if the word log is full, and then, unless the
/// record is a pure deletion, appends the header and the bytes of `entries`, one piece after the other.
/// Exits on a failure, with neither log holding any part of the record.
void KvsAppendToRawLogs(const KvsLogHeader& header, std::span<const std::string_view> entries);

}  // namespace quorvant
