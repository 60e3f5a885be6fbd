// The cross-word tables: the words of link texts, filed under the documents that the links lead to.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records/worker.h"
#include "engine/store/sql/word_layout.h"

namespace quorvant {

/// Replaces the cross-words that the document `ref_id` wrote by the worker's list, whose `url_id`s it fills
/// in. Words whose target is not a row of the url table are left out, so store the links first; with
/// `UseCRC32UrlId` so are those whose target lost its id to another URL.
KvsStatus KvsSaveCrossWords(KvsWorker& worker, int32_t ref_id);

/// Removes the cross-words that point to `url_id` or, when that is 0, those that `ref_id` wrote.
/// A KvsStatus, or 0 when both are 0.
int KvsRemoveCrossWords(KvsWorker& worker, int32_t url_id, int32_t ref_id);

/// Removes the cross-words that a document wrote and those that point to it. Does nothing unless
/// KvsUsesCrossWords.
KvsStatus KvsRemoveCrossWordsBothWays(KvsWorker& worker, int32_t url_id);

/// The same for the documents in `ids`, a list of numbers joined by commas.
KvsStatus KvsRemoveListedCrossWords(KvsWorker& worker, std::string_view ids);

KvsStatus KvsWipeCrossWordTables(KvsWorker& worker);

}  // namespace quorvant
