/*
 * Answers a search by taking the page from a result-cache file or, failing that, looking up all
 * hits in the index, then logging the query, ordering and cutting the hits, and reading the page's
 * documents from the url table. The worker carries the state between the steps: the cache read or
 * the lookup sets `found` and `wordinfo`, from which the log entry, the page bounds and the result
 * are then made. A null result means that a step failed; a search without hits gives a result with
 * no documents.
 */
#include "engine/store/search/search.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <unordered_map>

#include "engine/core/base/dates.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/words/stopwords.h"
#include "engine/store/search/cache_lookup.h"
#include "engine/store/search/ranking.h"
#include "engine/store/search/result_cache.h"
#include "engine/store/search/sql_lookup.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

/// For so many pages it pays to order only the hits up to the page's end.
constexpr uint32_t kPartlyOrderedPages = 10;

/// The columns that a document is read from. A list of duplicates selects the first four.
enum Column {
  // The values are positions in the SELECT lists of FetchDocuments and KvsListDuplicates, so a
  // change of order here must be made there too.
  kRecId,
  kUrl,
  kContentType,
  kLastModTime,
  kTitle,
  kTxt,
  kDocsize,
  kLastIndexTime,
  kNextIndexTime,
  kReferrer,
  kKeywords,
  kDescription,
  kCrc32,
  kCategory,
};

// Leaves `order` and `rating` to FetchDocuments, as they depend on the hit and not on the row.
KvsDocument DocumentOf(const KvsDbRow& row) {
  KvsDocument document;
  document.rec_id = row.Int(kRecId);
  document.url = row[kUrl];
  document.content_type = row[kContentType];
  document.last_mod_time = row.Long(kLastModTime);
  document.title = row[kTitle];
  document.txt = row[kTxt];
  document.docsize = row.Int(kDocsize);
  document.last_index_time = row.Int(kLastIndexTime);
  document.next_index_time = row.Int(kNextIndexTime);
  document.referrer = row.Int(kReferrer);
  document.keywords = row[kKeywords];
  document.description = row[kDescription];
  document.crc32 = row.Int(kCrc32);
  document.category = row[kCategory];
  return document;
}

/// A stretch of the whole result, counted from 0.
struct Page {
  size_t first = 0;
  size_t count = 0;
};

// A page past the end becomes the last hit alone, as in KvsReadResultCache: with 25 found, page
// number 3 and size 10, `first` is min(30, 24) = 24 and `count` is min(10, 1) = 1. Returning early
// for nothing found keeps `found - 1` from wrapping.
Page PageOf(const KvsWorker& worker) {
  if (worker.found <= 0) return {};
  const auto found = static_cast<uint64_t>(worker.found);
  const uint64_t size = static_cast<uint32_t>(worker.page_size);
  const uint64_t first = std::min(static_cast<uint32_t>(worker.page_number) * size, found - 1);
  return {first, std::min(size, found - first)};
}

void TraceParameters(const std::string& parameters) {
  std::fprintf(stderr, "Param: '%s'\n", parameters.c_str());
}

bool ReadStopwordTables(KvsWorker& worker) {
  std::string_view tables = worker.config->StopwordTable;
  while (const auto table = KvsNextToken(tables, kWhiteSpace)) {
    if (KvsReadStopwordTable(worker, *table) != kDone) return false;
  }
  return true;
}

// Logs the total in `found`, not the page's share, so it must run after the cache read or lookup
// has set it. With tracking off it counts as success.
bool TrackQuery(KvsWorker& worker, std::string_view query) {
  if ((worker.track_flags & kTrackQueries) == 0) return true;
  const std::string statement = "INSERT INTO qtrack (qwords,qtime,found) VALUES (" +
                                KvsSqlLiteral(worker.config->db_type, query) +
                                KvsFormat(",%d,%d)", KvsNow(), worker.found);
  return KvsDbExecute(worker, statement) == kDone;
}

/// All hits of the query, from the index itself.
std::optional<std::vector<KvsHit>> LookUp(KvsWorker& worker, std::string_view query) {
  // No value means failure, which ends the search; an empty vector means no hits.
  if (worker.config->DBMode == kModeCache) return KvsSearchCacheFiles(worker, query);
  return KvsSearchSqlTables(worker, query);
}

/// The hits of the worker's page, with as many of `hits` put in order as that needs. Also starts the writing
/// of `cache_path`, if there is one.
std::vector<KvsHit> TakePage(KvsWorker& worker, std::vector<KvsHit>& hits,
                             const std::optional<std::string>& cache_path) {
  // The bounds come from `found`, so `hits` must hold that many or the subspan below would run
  // past its end. Without hits no cache file is written either.
  const Page page = PageOf(worker);
  if (page.count == 0) return {};
  if (static_cast<uint32_t>(worker.page_number) < kPartlyOrderedPages) {
    KvsPartialOrderHits(hits, page.first + page.count - 1);
  } else {
    KvsOrderHitsByRank(hits);
  }
  // Partly ordered hits will do, since the writing process sorts its own copy in full.
  if (cache_path) KvsWriteResultCacheInBackground(worker, *cache_path, hits);
  const auto shown = std::span(hits).subspan(page.first, page.count);
  return {shown.begin(), shown.end()};
}

// `hits` must not be empty: the statement would end in "IN ()" and `last` would fall below
// `first`.
bool FetchDocuments(KvsWorker& worker, std::span<const KvsHit> hits, KvsResult& result) {
  std::string ids;
  // Rows arrive by rec_id, so this map leads each back to its place in score order.
  std::unordered_map<int32_t, size_t> places;
  for (size_t place = 0; place < hits.size(); ++place) {
    if (place > 0) ids += ',';
    ids += std::to_string(hits[place].url_id);
    places.emplace(hits[place].url_id, place);
  }
  const KvsDbResult rows =
      KvsDbQuery(worker,
                 "SELECT rec_id,url,content_type,last_mod_time,title,txt,docsize,last_index_time,"
                 "next_index_time,referrer,keywords,description,crc32,category FROM url WHERE rec_id IN (" +
                     ids + ") ORDER BY rec_id");
  if (KvsDbFailed(worker.db)) return false;

  result.first = static_cast<int32_t>(PageOf(worker).first + 1);
  result.last = result.first + static_cast<int32_t>(hits.size() - 1);
  // Sized beforehand, so a hit whose row is gone leaves a default document in its place and the
  // others don't move up.
  result.docs.resize(hits.size());
  for (const KvsDbRow& row : rows) {
    const auto place = places.find(row.Int(kRecId));
    if (place == places.end()) continue;
    KvsDocument& document = result.docs[place->second] = DocumentOf(row);
    document.order = result.first + static_cast<int32_t>(place->second);
    // After grouping, `count` is the number of distinct query words in the document.
    document.rating = hits[place->second].count;
  }
  return true;
}

}  // namespace

void KvsReleaseResult(KvsResult* result) { delete result; }

KvsResultPtr KvsRunSearch(KvsWorker& worker, std::string_view query) {
  const int64_t start = KvsElapsedMilliseconds();
  if (!ReadStopwordTables(worker)) return nullptr;
  // A cache miss leaves these two as it found them, so values from an earlier search must go
  // first.
  worker.wordinfo.clear();
  worker.found = 0;
  TraceParameters(worker.config->category_limit);

  std::optional<std::string> cache_path;
  std::optional<std::vector<KvsHit>> page;
  if (worker.use_result_cache) {
    TraceParameters(KvsResultCacheParameters(worker));
    cache_path = KvsResultCachePath(worker, query);
    page = KvsReadResultCache(worker, *cache_path, query);
  }
  std::optional<std::vector<KvsHit>> all;
  if (!page) {
    all = LookUp(worker, query);
    if (!all) return nullptr;
  }
  // Before the cache file is begun: a query that was not logged leaves none.
  if (!TrackQuery(worker, query)) return nullptr;
  if (!page) page = TakePage(worker, *all, cache_path);

  KvsResultPtr result(new KvsResult);
  result->total = worker.found;
  result->wordinfo = worker.wordinfo;
  if (!page->empty() && !FetchDocuments(worker, *page, *result)) return nullptr;
  result->elapsed = static_cast<int32_t>(KvsElapsedMilliseconds() - start);
  return result;
}

// The documents come in whatever order the database returns them, and no match gives an empty
// list, not null.
KvsResultPtr KvsListDuplicates(KvsWorker& worker, int32_t crc32) {
  const KvsDbResult rows =
      KvsDbQuery(worker, KvsFormat("SELECT rec_id,url,content_type,last_mod_time FROM url WHERE crc32=%d AND "
                                   "(status=200 OR status=304 OR status=206)",
                                   crc32));
  if (KvsDbFailed(worker.db)) return nullptr;
  KvsResultPtr result(new KvsResult);
  for (const KvsDbRow& row : rows) result->docs.push_back(DocumentOf(row));
  return result;
}

KvsStatus KvsWipeDatabase(KvsWorker& worker) { return KvsRemoveLimitedUrls(worker); }

}  // namespace quorvant
