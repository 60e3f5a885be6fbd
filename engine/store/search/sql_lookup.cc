/*
 * Turns a query into SELECT statements on the word tables and folds their rows into one scored hit
 * per document. Parsing comes first, because it fills the worker's `query_words` and
 * `query_order`, which the later steps index by the same word number. The words become probes,
 * each probe becomes one statement whose rows join a common vector, and that vector is then
 * ordered and merged.
 */
#include "engine/store/search/sql_lookup.h"

#include <string>

#include "engine/core/base/crc32.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/store/search/query.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/word_layout.h"

namespace quorvant {
namespace {

/// One statement: a table, and a query word in the form in which that table holds it.
struct Probe {
  std::string table;
  // A view into the worker's `query_words`, which must not change while the probe is in use.
  std::string_view word;
  size_t number;  ///< Of the query word.
};

std::vector<Probe> ListProbes(const KvsWorker& worker) {
  const KvsWordLayout& layout = KvsWordLayoutOf(worker.config->DBMode);
  // A partial match may sit inside a longer word, which a layout split by length keeps in another
  // table. A checksum stands for a whole word, so layouts by id get no such probes.
  const bool longer_words_match = layout.by_length && !layout.by_id && worker.word_match != kMatchWhole;
  std::vector<Probe> probes;
  for (size_t i = 0; i < worker.query_words.size(); ++i) {
    const auto word = std::string_view(worker.query_words[i]).substr(0, kMaxStoredWordLength);
    const size_t own = KvsLengthTableOf(word.size());
    for (const size_t length : kLengthTables) {
      if (length == own || (length > own && longer_words_match)) {
        probes.push_back({KvsWordTableName(layout, length), word, i});
      }
    }
  }
  if (!KvsUsesCrossWords(*worker.config)) return probes;
  for (size_t i = 0; i < worker.query_words.size(); ++i) {
    probes.push_back({std::string(layout.cross_table), worker.query_words[i], i});  // Stored uncut.
  }
  return probes;
}

std::string WordCondition(const KvsWorker& worker, std::string_view word) {
  const KvsConfig& config = *worker.config;
  if (KvsWordLayoutOf(config.DBMode).by_id) {
    // The checksum is compared as a signed number: 0xFFFFFFFF is looked up as -1.
    return KvsFormat("word_id=%d", static_cast<int32_t>(KvsComputeCrc32(word)));
  }
  const std::string quoted = KvsQuoteSqlText(config.db_type, word);
  switch (worker.word_match) {
    case kMatchPrefix:
      return "word LIKE '" + quoted + "%'";
    case kMatchSubstring:
      return "word LIKE '%" + quoted + "%'";
    case kMatchSuffix:
      return "word LIKE '%" + quoted + "'";
    default:
      return "word='" + quoted + "'";
  }
}

std::string Statement(const KvsWorker& worker, const Probe& probe) {
  const std::string& table = probe.table;
  const std::string condition = WordCondition(worker, probe.word);
  const std::string limits = KvsJoinRestrictions(*worker.config, KvsLimitOrder::kSearch);
  if (limits.empty()) return "SELECT url_id,intag FROM " + table + " WHERE " + condition;
  // The condition has to begin with a bare column name, since the table name and a dot are put
  // right before it: "word_id=5" becomes "<table>.word_id=5".
  return "SELECT " + table + ".url_id," + table + ".intag FROM " + table + ",url WHERE " + table + '.' +
         condition + " AND url.rec_id=" + table + ".url_id " + limits;
}

KvsStatus AppendHits(KvsWorker& worker, const Probe& probe, std::vector<KvsHit>& hits) {
  // One bit per query word, by its order: order 2 gives the mask 4.
  const uint32_t mask = 1U << worker.query_order[probe.number];
  return KvsDbScan(worker, Statement(worker, probe), [&](const KvsDbRow& row) {
    const auto intag = static_cast<uint32_t>(row.Int(1));
    const int32_t weight = KvsWeighSections(worker, KvsIntagBits(intag));
    // A row whose sections weigh nothing is dropped here, and so is missing from the word's hit
    // count too.
    if (weight != 0) hits.push_back({row.Int(0), mask, static_cast<int16_t>(weight), KvsIntagCount(intag)});
  });
}

}  // namespace

std::optional<std::vector<KvsHit>> KvsSearchSqlTables(KvsWorker& worker, std::string_view query) {
  KvsParseQuery(worker, query);
  std::vector<KvsHit> hits;
  std::vector<size_t> word_hits(worker.query_words.size());
  for (const Probe& probe : ListProbes(worker)) {
    const size_t before = hits.size();
    if (AppendHits(worker, probe, hits) != kDone) return std::nullopt;
    // Added up, because a word can have several probes: 3 hits in its own table and 2 among the
    // cross-words give 5, even if they share documents.
    word_hits[probe.number] += hits.size() - before;
  }
  for (size_t i = 0; i < word_hits.size(); ++i) {
    KvsAddWordinfoEntry(worker, KvsHitsEntry(worker.query_words[i], kSqlHitsLabel, word_hits[i]));
  }
  KvsOrderHitsByUrl(hits);
  KvsMergeHitsPerUrl(worker, hits);
  return hits;
}

}  // namespace quorvant
