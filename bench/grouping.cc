// The grouping of a search's hits into documents: weighing the runs of words at their positions, beside the
// same grouping that only adds the hits up.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/report.h"
#include "bench/texts.h"
#include "engine/store/search/query.h"
#include "engine/store/search/ranking.h"

namespace quorvant {
namespace {

constexpr int kRuns = 30;
constexpr double kTarget = 10;

using Text = std::vector<std::string>;

/// One hit an occurrence of a query word, each word's by document and position, one word after another, as
/// the lookups hand them over.
std::vector<KvsHit> Hits(const KvsWorker& worker, const std::vector<Text>& documents) {
  std::vector<KvsHit> hits;
  for (size_t word = 0; word < worker.query_words.size(); ++word) {
    for (int32_t id = 0; id < std::ssize(documents); ++id) {
      const Text& text = documents[id];
      for (size_t position = 0; position < text.size(); ++position) {
        if (text[position] != worker.query_words[word]) continue;
        hits.push_back({id, uint32_t{1} << worker.query_order[word], 2, static_cast<int16_t>(position + 1)});
      }
    }
  }
  return hits;
}

double Group(KvsWorker& worker, const std::vector<KvsHit>& hits) {
  std::vector<KvsHit> copy = hits;
  return Seconds([&] { KvsMergeHitsPerUrl(worker, copy); });
}

void Measure(KvsWorker& worker, const std::vector<Text>& documents, const std::string& query,
             const std::string& what) {
  KvsConfig& config = *worker.config;
  KvsParseQuery(worker, query);
  std::vector<KvsHit> hits = Hits(worker, documents);
  KvsOrderHitsByUrl(hits);
  double runs = INFINITY;
  double sums = INFINITY;
  int32_t found = 0;
  // In turns, so that a busy moment of the machine falls on both.
  for (int run = 0; run < kRuns; ++run) {
    config.Phrase = true;
    runs = std::min(runs, Group(worker, hits));
    found = worker.found;
    config.Phrase = false;
    sums = std::min(sums, Group(worker, hits));
  }
  const std::string mode = worker.search_mode == kSearchAll ? "all" : "phrase";
  ReportRatio(("Grouping by runs, " + mode + ", " + what + " / by sums").c_str(), runs, sums, kTarget);
  std::printf("  %zu hits, %d documents found\n", hits.size(), found);
}

void Run() {
  const std::vector<Text> documents = NaturalTexts();
  // A query can name one word many times, and each copy has a hit at every place of the word. Here each
  // position holds 30 hits, and the last word of the query comes far behind them all.
  Text crowded(4000, "w1");
  crowded.insert(crowded.end(), 100, "w3");
  crowded.emplace_back("w2");
  std::string crowding;
  for (int copy = 0; copy < 30; ++copy) crowding += "w1 ";
  KvsConfig config;
  KvsWorker worker(config, 0);
  for (const KvsSearchMode mode : {kSearchAll, kSearchPhrase}) {
    worker.search_mode = mode;
    for (const char* query : kSearchQueries)
      Measure(worker, documents, query, '"' + std::string(query) + '"');
    Measure(worker, {crowded}, crowding + "w2", "a word 30 times");
  }
}

}  // namespace
}  // namespace quorvant

int main() { quorvant::Run(); }
