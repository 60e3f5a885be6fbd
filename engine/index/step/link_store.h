// The way of a link from the link list into the url table.
#pragma once

#include <cstddef>

#include "engine/core/records/worker.h"

namespace quorvant {

/// A link list with more entries is emptied once all of them are stored.
inline constexpr size_t kMaxRememberedHrefs = 4092;

/// Adds a row for each link that is not stored yet, and returns how many links that were. It stops at a
/// database error, which the handle's flag shows, and the next call goes on from that link. The caller holds
/// kResourceTargets.
int KvsSaveHrefs(KvsWorker& worker);

/// KvsSaveHrefs, noting in `have_targets` that the new rows are due.
KvsStatus KvsSavePendingLinks(KvsWorker& worker);

}  // namespace quorvant
