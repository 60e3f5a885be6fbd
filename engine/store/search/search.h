// The search entry, and the calls that a front end uses beside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/document.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// One page of the documents found.
struct KvsResult {
  int32_t first = 0;  ///< The page's place in the whole result, from 1; both 0 for an empty page.
  int32_t last = 0;
  int32_t total = 0;
  int32_t elapsed = 0;   ///< Milliseconds.
  std::string wordinfo;  ///< The words that were left out, and the hits of the others.
  /// Best first. A document that has left the url table keeps its place, with `rec_id` 0 and nothing else.
  std::vector<KvsDocument> docs;
};

/// Frees a result that was taken out of its owner. Accepts null.
void KvsReleaseResult(KvsResult* result);

struct KvsResultDeleter {
  void operator()(KvsResult* result) const { KvsReleaseResult(result); }
};
using KvsResultPtr = std::unique_ptr<KvsResult, KvsResultDeleter>;

/// Searches with the worker's search settings and the configuration's restrictions. Words are stored in lower
/// case and the search changes no letter case, so lower-case `query` in `LocalCharset` first.
/// A page past the end holds the last document alone; a page size of 0 gives the total and no documents.
/// Writes "Param:" trace lines to standard error. Null after a database error.
KvsResultPtr KvsRunSearch(KvsWorker& worker, std::string_view query);

/// The fetched documents whose contents have this checksum, with `rec_id`, `url`, `content_type` and
/// `last_mod_time` alone. Only `docs` is set. Null after a database error.
KvsResultPtr KvsListDuplicates(KvsWorker& worker, int32_t crc32);

/// Removes the URLs within the restrictions, with their words; everything when there is no restriction.
KvsStatus KvsWipeDatabase(KvsWorker& worker);

}  // namespace quorvant
