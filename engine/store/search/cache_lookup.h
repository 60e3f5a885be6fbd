// Looks the words of a query up in the tree of word cache files.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"
#include "engine/store/cache/cache_file.h"
#include "engine/store/search/ranking.h"

namespace quorvant {

/// Parses the query and returns one scored hit for each document found, in the order of their ids. Sets the
/// worker's `found` to their number and adds each word's hits to its `wordinfo`. A word whose file is missing
/// or damaged is passed over. Uses no database and takes no lock.
std::vector<KvsHit> KvsSearchCacheFiles(KvsWorker& worker, std::string_view query);

/// Whether the cache file that may hold the query word `word` opens. The search names a word in `wordinfo`
/// only then, and only if the file is sound.
bool KvsOpensCacheFile(const KvsWorker& worker, size_t word);

/// -1, 0 or 1: by document, as signed numbers.
int KvsCompareHitIds(const KvsHit& a, const KvsHit& b);

/// -1, 0 or 1: the entry with more records first.
int KvsCompareIndexBySize(const KvsCacheIndexEntry& a, const KvsCacheIndexEntry& b);

}  // namespace quorvant
