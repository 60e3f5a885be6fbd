// The way of a link from the link list into the url table.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

/// A link list with more entries is emptied once all of them are stored, and not before.
inline constexpr size_t kMaxRememberedHrefs = 4092;

/// Adds a row for each link that is not stored yet, and returns how many links that were. It stops at a
/// database error, which the handle's flag shows, and the next call goes on from that link. The caller holds
/// kResourceTargets.
int KvsSaveHrefs(KvsWorker& worker);

/// KvsSaveHrefs, noting in `have_targets` that the new rows are due.
KvsStatus KvsSavePendingLinks(KvsWorker& worker);

/// Whether KvsSaveHrefs would write a row now. While the caller holds kResourceTargets and this is false,
/// every link that the list takes for stored is in the table.
bool KvsHaveLinksToWrite(const KvsConfig& config);

/// The links that a storing inside a frame marked stored.
struct KvsHrefMarks {
  size_t next = 0;  ///< The list's `href_next` before.
  std::vector<size_t> marked;
};

/// KvsSavePendingLinks inside a frame that the caller ends before it lets kResourceTargets go, so that no
/// other worker takes a link for stored before its row is there. The list is not emptied meanwhile.
KvsStatus KvsSavePendingLinksInFrame(KvsWorker& worker, KvsHrefMarks& marks);

/// After that frame, still under kResourceTargets: unmarks the links when the frame was `lost`, so that the
/// next storing writes them, and else empties a list that has grown too long.
void KvsEndLinkFrame(KvsConfig& config, const KvsHrefMarks& marks, bool lost);

}  // namespace quorvant
