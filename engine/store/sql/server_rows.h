// Server entries that are kept in an SQL table.
#pragma once

#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Registers a prefix entry for each active row, passing `flags` on. A row that the registration refuses is
/// left out and sets the configuration's error, but is no failure. `table` goes into the statement as it is,
/// so it must come from the configuration. Takes no lock: call it before workers share the configuration.
KvsStatus KvsReadServerTable(KvsWorker& worker, std::string_view table, int flags);

}  // namespace quorvant
