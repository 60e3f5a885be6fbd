// Storing and removing the words of documents, in every storage mode. The first statement that fails ends an
// operation; what was done before it stays done. In cache mode these take kResourceWordLog.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/records/worker.h"
#include "engine/store/sql/word_layout.h"

namespace quorvant {

/// Replaces the stored words of a document by the worker's word list. Only cache mode uses the last three.
KvsStatus KvsSaveDocumentWords(KvsWorker& worker, int32_t url_id, int32_t site_id, std::string_view category,
                               std::string_view tag);

/// What KvsSaveDocumentWords does in the modes single, crc and word2url.
KvsStatus KvsSaveWordsOneTable(KvsWorker& worker, int32_t url_id);

/// What it does in the modes multi and crc-multi.
KvsStatus KvsSaveWordsByLength(KvsWorker& worker, int32_t url_id);

KvsStatus KvsRemoveDocumentWords(KvsWorker& worker, int32_t url_id);

/// Removes the words of the documents in `ids`, a list of numbers joined by commas. Not for cache mode.
KvsStatus KvsRemoveListedWords(KvsWorker& worker, std::string_view ids);

/// Empties the word tables of the configured mode. The cache files are left alone.
KvsStatus KvsWipeWordTables(KvsWorker& worker);

}  // namespace quorvant
