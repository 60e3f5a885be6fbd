// The indexer's end of the cache mode: one record for each stored or removed document, sent to the log
// collector when `LogdAddr` is set and else appended to a pair of raw logs of the client's own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/records/codes.h"
#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// A connected IPv4 socket, which the caller owns, or kNetError (port 0), kNetUnknownHost or
/// kNetCannotConnect. Connecting may take `timeout` seconds, and the socket keeps them as its time-out for
/// sending, with which the senders below send each record. A `timeout` of 0 waits as long as the system does.
int KvsConnectTcp(const std::string& host, int port, int timeout);

/// Closes what was open, then connects to the collector or starts a new pair of local logs. The pair is
/// named by the current time, or by the next second that is free, so it has no other writer; its word log is
/// locked until it is closed. On failure `error_text` says why.
KvsStatus KvsOpenWordLogs(KvsConfig& config, std::string& error_text);

void KvsCloseWordLogs(KvsConfig& config);

/// Replaces the document's words with the worker's word list, or with as many of its first words as a record
/// holds (kMaxLogWords), which the log then says. The caller holds kResourceWordLog.
/// A failure leaves its text in the worker's database handle and no part of a record in either local log;
/// it closes the connection to the collector, which then has to be opened again. A record that the collector
/// has not taken within a minute fails with ETIMEDOUT.
KvsStatus KvsSendWordRecord(KvsWorker& worker, int32_t url_id, int32_t site_id, std::string_view category,
                            std::string_view tag);

/// Removes the document's words. Otherwise as KvsSendWordRecord.
KvsStatus KvsSendDeleteRecord(KvsWorker& worker, int32_t url_id);

}  // namespace quorvant
