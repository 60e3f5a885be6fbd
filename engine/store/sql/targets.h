// The choice of the next URL to index.
#pragma once

#include <cstddef>
#include <optional>

#include "engine/core/records/document.h"
#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kTargetBatchSize = 250;

/// A row that was taken is due again after so long, in case nobody gets to index it.
inline constexpr int32_t kTargetLease = 4 * kHour;

/// The next due row under the restrictions, from a batch that all workers of the configuration share: hold
/// kResourceTargets. `flags` may hold kFlagOrderByTime and kFlagOrderByHops; the robots.txt files at the root
/// of sites come first in each batch. None when nothing is due or a statement failed; the handle's error flag
/// tells which.
///
/// Sets `url`, `rec_id`, `docsize`, `status`, `last_index_time`, `hops`, `crc32` and `last_mod_time`.
std::optional<KvsDocument> KvsTakeNextTarget(KvsWorker& worker, int flags);

/// Forgets the rest of the batch. Its rows come due again when their lease is over.
void KvsDropTargetCache(KvsConfig& config);

}  // namespace quorvant
