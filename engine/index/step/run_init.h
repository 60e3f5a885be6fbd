// What is done once, before an indexer takes its first URL.
#pragma once

#include "engine/core/records/worker.h"

namespace quorvant {

/// Opens the cache-mode client, acts on kFlagExpire, kFlagNoLocks and kFlagAddUrlList, and loads the
/// stopwords, robots rules, ispell data and server entries that are kept in tables. No other worker may use
/// the configuration meanwhile. 0, or 1 with the reason in KvsDbMessage; what was done by then stays done.
int KvsInitIndexRun(KvsWorker& worker, int flags);

}  // namespace quorvant
