// Any bytes as a query: they are parsed, and then judge hits in every search mode.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/core/charset/charset.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/words/stopwords.h"
#include "engine/store/search/query.h"
#include "engine/store/search/ranking.h"

namespace quorvant {
namespace {

KvsWorker& SharedWorker() {
  static KvsConfig config;
  static KvsWorker worker(config, 0);
  // The dictionary is built on the first call and shared by later queries. Both indexes are made
  // after the last word and rule are in.
  if (config.spells.empty()) {
    KvsSetIspellFlags(config, kIspellPrefixes);
    KvsAppendStopword(config, {"the", "en"});
    KvsOrderStopwords(config);
    KvsAppendSpellWord(config, "make", "AG", "en");
    KvsAppendAffixRule(config, 'A', "en", ".", "", "re", kPrefixRule);
    KvsAppendAffixRule(config, 'G', "en", "e", "e", "ing", kSuffixRule);
    KvsIndexDictionary(config);
    KvsIndexAffixRules(config);
    worker.charset = kCharsetKoi8r;
  }
  return worker;
}

void Search(std::string_view query) {
  KvsWorker& worker = SharedWorker();
  // Phrase comes from the length's parity and the weights are the query's own bytes, so the input
  // steers both.
  worker.config->Phrase = query.size() % 2 != 0;
  worker.weights = query;
  KvsParseQuery(worker, query);
  const size_t words = worker.query_words.size();
  if (words > kMaxQueryWords || worker.query_items.size() > kMaxQueryItems) std::abort();
  if (worker.wordinfo.size() > kMaxWordinfoLength) std::abort();
  // Without this return, i % words below would divide by zero.
  if (words == 0) return;

  for (const KvsSearchMode mode : {kSearchAll, kSearchAny, kSearchBool, kSearchPhrase}) {
    std::vector<KvsHit> hits;
    for (size_t i = 0; i < query.size(); ++i) {
      // The byte is shifted by 0 to 8 bits and cut to 16, so numbers can be negative: 0xFF at
      // index 8 gives 0xFF00, which is -256. The remainder by 3 leaves just -2 to 2 for the first
      // field, so hits often share a value.
      const auto number = static_cast<int16_t>(static_cast<uint8_t>(query[i]) << i % 9);
      hits.push_back({number % 3, 1U << i % words, number, number});
    }
    worker.search_mode = mode;
    KvsOrderHitsByUrl(hits);
    KvsMergeHitsPerUrl(worker, hits);
    KvsOrderHitsByRank(hits);
  }
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvant::Search({reinterpret_cast<const char*>(data), size});
  return 0;
}
