// The rows of the url table: adding, updating and removing them.
//
// Every text is passed plain, neither quoted nor cut. These functions cut it to its column and quote it once.
// A `period` is the seconds until the row is due again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

inline constexpr size_t kMaxContentTypeLength = 255;

/// What a visit found out about a document.
struct KvsIndexedUrl {
  int32_t rec_id = 0;
  int32_t status = 0;
  bool changed = false;  ///< Whether `last_index_time` becomes now.
  int32_t docsize = 0;
  int32_t period = 0;
  std::string_view tag = {};
  int64_t last_mod_time = 0;
  std::string_view txt = {};
  std::string_view title = {};
  std::string_view content_type = {};
  std::string_view keywords = {};
  std::string_view description = {};
  int32_t crc32 = 0;
  std::string_view lang = {};
  std::string_view category = {};
};

/// Adds a row that is due at once. A URL that is there already stays as it is, and that is no failure. With
/// `UseCRC32UrlId`, a URL whose id a row of another URL has is not stored either; it is logged at level 1.
KvsStatus AddURL(KvsWorker& worker, std::string_view url, int32_t referrer, int32_t hops,
                 std::string_view tag, std::string_view category);

/// The `rec_id` of a URL; 0 when it has no row, or the handle's error flag is set. With `UseCRC32UrlId` the
/// id is computed, and the table is not asked: the URL may have no row, or have lost its id to another one.
int32_t KvsResolveUrlId(KvsWorker& worker, std::string_view url);

/// The `rec_id` of the row that holds the URL, which the table is asked for whatever the ids are; 0 when
/// there is none, or the handle's error flag is set.
int32_t KvsFindUrlRow(KvsWorker& worker, std::string_view url);

KvsStatus KvsSetUrlStatus(KvsWorker& worker, int32_t rec_id, int32_t status, int32_t period);

/// Updates the row of a document that was fetched and parsed.
KvsStatus KvsWriteIndexedUrl(KvsWorker& worker, const KvsIndexedUrl& row);

/// Whether the row of an indexed document with the `rec_id` and `url` given may be the original of a copy.
using KvsOriginalTest = std::function<bool(int32_t rec_id, std::string_view url)>;

/// The least `rec_id` among the indexed documents with this checksum, size and content type that `counts`
/// lets be the original, never that of a row marked as a copy. 0 when there is none, or the handle's error
/// flag is set.
int32_t KvsFindOriginal(KvsWorker& worker, int32_t crc32, int32_t docsize, std::string_view content_type,
                        const KvsOriginalTest& counts);

/// Updates the row of a document that is a copy of another, and marks it so (see KvsIsMarkedCopy).
KvsStatus KvsWriteDuplicateUrl(KvsWorker& worker, int32_t rec_id, int32_t status, int32_t period,
                               std::string_view content_type, int64_t last_mod_time, int32_t crc32);

/// Makes the restricted rows due now. The time restriction does not apply.
KvsStatus KvsExpireUrls(KvsWorker& worker);

/// What KvsRemoveUrl gives for the id 0, which names no URL.
inline constexpr KvsStatus kNoUrl = KvsStatus{0};

/// Removes a URL's cross-words, its words and, last, its row: after a failure it can be tried again. For the
/// id 0 it sends nothing, and gives kNoUrl.
KvsStatus KvsRemoveUrl(KvsWorker& worker, int32_t url_id);

/// Removes the restricted URLs in the same way. With no restriction at all it empties the word tables, the
/// url table and the robots table. In cache mode a restricted removal opens the cache-mode client.
KvsStatus KvsRemoveLimitedUrls(KvsWorker& worker);

/// Empties the url table alone.
KvsStatus KvsWipeUrlTable(KvsWorker& worker);

}  // namespace quorvant
