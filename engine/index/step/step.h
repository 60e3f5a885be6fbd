// The indexer's entry point.
#pragma once

#include <optional>

#include "engine/core/records/codes.h"
#include "engine/core/records/document.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Takes the next URL that is due and indexes it. `flags` holds KvsRunFlag bits. With kFlagInit it only
/// prepares the run, which must be done once, before workers share the configuration.
///
/// kDone:       the URL was dealt with, be it by deleting it or putting it off.
/// kFailed:     the database, the alias program or the preparation failed, and KvsDbMessage tells how. The
///              worker can go on; the URL comes due again when its lease is over.
/// kNothingDue: for now. Another worker that is still in its step may yet find links.
/// kStopped:    the worker's `state` asks for a stop.
KvsStatus KvsProcessNextTarget(KvsWorker& worker, int flags);

/// Releases a document now, before its owner goes.
inline void KvsFreeDocument(std::optional<KvsDocument>& document) { document.reset(); }

}  // namespace quorvant
