/*
 * Turns a query into hits: the query is parsed into the worker, then each word's file is opened,
 * its fitting index entries are read, and their records are filtered and weighed. Hits are kept
 * sorted by document all along, first within a word and then across words, before those of one
 * document are merged into one. Until then the hits of a document stand in query order, each with
 * the bit of its word.
 */
#include "engine/store/search/cache_lookup.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/base/files.h"
#include "engine/core/base/order.h"
#include "engine/store/cache/category_code.h"
#include "engine/store/cache/layout.h"
#include "engine/store/search/query.h"

namespace quorvant {
namespace {

class RecordFilter {
 public:
  explicit RecordFilter(const KvsConfig& config)
      : category_(KvsPackCategoryCode(config.cache_category_limit)),
        tag_(KvsPackCategoryCode(config.cache_tag_limit)),
        site_(config.site_limit) {}

  // A record must meet all three limits; a site limit of 0 lets every site pass.
  bool Passes(const KvsCacheRecord& record) const {
    return KvsIsWithin(record.category, category_) && KvsIsWithin(record.tag, tag_) &&
           (site_ == 0 || site_ == record.site_id);
  }

 private:
  KvsCategoryCode category_;
  KvsCategoryCode tag_;
  int32_t site_;
};

// Merges the hits from `start` on into the sorted ones before them, which stay first within a document.
void MergeTail(std::vector<KvsHit>& hits, size_t start) {
  const auto before = [](const KvsHit& a, const KvsHit& b) { return KvsCompareHitIds(a, b) < 0; };
  const auto middle = hits.begin() + static_cast<ptrdiff_t>(start);
  if (!std::is_sorted(middle, hits.end(), before)) std::stable_sort(middle, hits.end(), before);
  std::inplace_merge(hits.begin(), middle, hits.end(), before);
}

// One word may have several entries, with different section bits. Entries of equal size keep the
// order of the index.
std::vector<KvsCacheIndexEntry> EntriesBySize(const KvsCacheFile& file, uint32_t word_id) {
  std::vector<KvsCacheIndexEntry> entries;
  std::copy_if(file.index().begin(), file.index().end(), std::back_inserter(entries),
               [word_id](const KvsCacheIndexEntry& entry) { return entry.word_id == word_id; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const KvsCacheIndexEntry& a, const KvsCacheIndexEntry& b) {
                     return KvsCompareIndexBySize(a, b) < 0;
                   });
  return entries;
}

std::string FileOfWord(const KvsWorker& worker, size_t word) {
  const uint32_t word_id = worker.query_crcs[word];
  return KvsCacheFilePath(worker.config->VarDir, KvsRangeOf(word_id), KvsFileOf(word_id));
}

// The hits of one query word, by document. None when the word has no file that can be read.
std::optional<std::vector<KvsHit>> LookUpWord(const KvsWorker& worker, size_t word,
                                              const RecordFilter& filter) {
  // An empty list and none differ: an empty one can end a search for all words, while none lets
  // the word be passed over.
  const uint32_t word_id = worker.query_crcs[word];
  const KvsCacheFile file(FileOfWord(worker, word));
  if (file.state() != KvsCacheFile::kSound) return std::nullopt;
  // A word whose order is 2 gets mask 4.
  const uint32_t mask = uint32_t{1} << worker.query_order[word];
  std::vector<KvsHit> hits;
  std::vector<KvsCacheRecord> records;
  for (const KvsCacheIndexEntry& entry : EntriesBySize(file, word_id)) {
    const int32_t weight = KvsWeighSections(worker, entry.bits);
    // With a weight of 0 the entry adds nothing to a score, so its records are not even read.
    if (weight == 0 || !file.ReadEntry(entry, records)) continue;
    const size_t start = hits.size();
    hits.reserve(start + records.size());
    for (const KvsCacheRecord& record : records) {
      if (!filter.Passes(record)) continue;
      hits.push_back({record.url_id, mask, static_cast<int16_t>(weight), static_cast<int16_t>(record.count)});
    }
    MergeTail(hits, start);
  }
  return hits;
}

}  // namespace

bool KvsOpensCacheFile(const KvsWorker& worker, size_t word) {
  return static_cast<bool>(KvsOpenFile(FileOfWord(worker, word), O_RDONLY));
}

int KvsCompareHitIds(const KvsHit& a, const KvsHit& b) { return KvsThreeWay(a.url_id, b.url_id); }

// The arguments are swapped to put the larger first: lengths 5 and 9 give 1, so the 9 leads.
int KvsCompareIndexBySize(const KvsCacheIndexEntry& a, const KvsCacheIndexEntry& b) {
  return KvsThreeWay(b.length, a.length);
}

std::vector<KvsHit> KvsSearchCacheFiles(KvsWorker& worker, std::string_view query) {
  // Must run first: it fills the word lists used below and sets `found` to 0, which the early
  // returns leave as it is.
  KvsParseQuery(worker, query);
  const RecordFilter filter(*worker.config);
  std::vector<KvsHit> hits;
  for (size_t word = 0; word < worker.query_words.size(); ++word) {
    const auto found = LookUpWord(worker, word, filter);
    if (!found) continue;
    if (found->empty() && worker.search_mode == kSearchAll) return {};
    // Counts hits, not documents: a document with the word in two entries counts twice.
    KvsAppendWordinfo(worker, KvsHitsEntry(worker.query_words[word], kCacheHitsLabel, found->size()));
    const size_t start = hits.size();
    hits.insert(hits.end(), found->begin(), found->end());
    MergeTail(hits, start);
  }
  if (hits.empty()) return {};
  // Has to come before the merge, while the hits of the words are still apart.
  if (worker.config->Phrase) KvsOrderHitsByUrl(hits);
  KvsMergeHitsPerUrl(worker, hits);
  return hits;
}

}  // namespace quorvant
