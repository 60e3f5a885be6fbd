#include "engine/store/search/ranking.h"

#include <algorithm>
#include <array>
#include <compare>
#include <optional>
#include <tuple>

#include "engine/store/search/bool_query.h"

namespace quorvant {
namespace {

constexpr uint32_t kMaxWholePhraseWeight = 0xFF;
constexpr uint32_t kMaxPartPhraseWeight = 0xFFFF;

/// Entry k is the weight of a document's runs of k + 1 distinct words. It has room for any mask.
using PhraseTable = std::array<uint32_t, 32>;

/// What some hits of one document add up to.
struct Sums {
  uint32_t mask = 0;
  uint32_t weight = 0;
  uint32_t count = 0;

  void Add(const KvsHit& hit) {
    mask |= hit.mask;
    weight += hit.weight;
    count += hit.count;
  }
};

/// A run takes in the hits behind its first as long as at most one other word has come between.
PhraseTable WeighRuns(std::span<const KvsHit> hits) {
  PhraseTable phrases{};
  for (auto hit = hits.begin(); hit != hits.end();) {
    const int start = hit->count;
    Sums run;
    while (hit != hits.end() && hit->count - start <= KvsCountMaskBits(run.mask) + 1) run.Add(*hit++);
    if (run.mask != 0) phrases[KvsCountMaskBits(run.mask) - 1] += run.weight;
  }
  return phrases;
}

/// Tells whether the words of a document satisfy a boolean query.
class BoolJudge {
 public:
  explicit BoolJudge(std::span<const KvsQueryItem> items)
      : bits_(KvsDropUnstoredWords(items)), truths_(bits_) {}

  bool Accepts(uint32_t mask) {
    for (size_t i = 0; i < bits_.size(); ++i) truths_[i].value = (bits_[i].value & mask) != 0;
    return KvsEvaluateBoolQuery(truths_) != 0;
  }

 private:
  std::vector<KvsQueryItem> bits_;
  std::vector<KvsQueryItem> truths_;
};

/// The score of the document that `hits` belong to; none when the search mode rejects it.
std::optional<uint32_t> Score(const KvsWorker& worker, std::span<const KvsHit> hits, const Sums& sums,
                              BoolJudge& judge) {
  const KvsSearchMode mode = worker.search_mode;
  const size_t words = worker.query_words.size();
  const uint32_t distinct = KvsCountMaskBits(sums.mask);
  if ((mode == kSearchAll || mode == kSearchPhrase) && distinct < words) return std::nullopt;
  if (mode == kSearchBool && !judge.Accepts(sums.mask)) return std::nullopt;
  if (!worker.config->Phrase) return KvsPackRank(sums.weight, distinct, sums.count);

  const PhraseTable phrases = WeighRuns(hits);
  const uint32_t score = KvsPackPhraseRank(distinct, std::span(phrases).first(words), mode);
  if (mode == kSearchPhrase && score == 0) return std::nullopt;
  return score;
}

constexpr int Sign(std::strong_ordering order) { return order < 0 ? -1 : order > 0; }

constexpr auto kByUrl = [](const KvsHit& a, const KvsHit& b) { return KvsCompareHitUrlPos(a, b) < 0; };
constexpr auto kByRank = [](const KvsHit& a, const KvsHit& b) { return KvsCompareHitRank(a, b) < 0; };

}  // namespace

void KvsMergeHitsPerUrl(KvsWorker& worker, std::vector<KvsHit>& hits) {
  BoolJudge judge(worker.query_items);
  auto kept = hits.begin();
  for (auto next = hits.begin(); next != hits.end();) {
    const auto first = next;
    Sums sums;
    while (next != hits.end() && next->url_id == first->url_id) sums.Add(*next++);
    if (const auto score = Score(worker, {first, next}, sums, judge)) {
      *kept++ = {first->url_id, *score, first->weight, static_cast<int16_t>(KvsCountMaskBits(sums.mask))};
    }
  }
  hits.erase(kept, hits.end());
  worker.found = static_cast<int32_t>(hits.size());
}

uint32_t KvsPackRank(uint32_t weight_sum, uint32_t distinct, uint32_t count_sum) {
  return distinct << 24 | weight_sum << 16 | count_sum << 8;
}

uint32_t KvsPackPhraseRank(uint32_t distinct, std::span<const uint32_t> phrases, KvsSearchMode mode) {
  const uint32_t whole = phrases.empty() ? 0 : phrases.back();
  if (mode == kSearchPhrase) return whole;
  uint32_t parts = 0;
  for (uint32_t length = 1; length < phrases.size(); ++length) parts += length * phrases[length - 1];
  return std::min(whole, kMaxWholePhraseWeight) << 24 | distinct << 16 |
         std::min(parts, kMaxPartPhraseWeight);
}

int KvsCompareHitUrlPos(const KvsHit& a, const KvsHit& b) {
  return Sign(std::tie(a.url_id, a.count) <=> std::tie(b.url_id, b.count));
}

void KvsOrderHitsByUrl(std::span<KvsHit> hits) {
  // A key returns each word's hits in order already, so merging the ordered stretches beats sorting afresh.
  std::vector<std::span<KvsHit>::iterator> bounds = {hits.begin()};
  while (bounds.back() != hits.end())
    bounds.push_back(std::is_sorted_until(bounds.back(), hits.end(), kByUrl));
  const size_t stretches = bounds.size() - 1;
  for (size_t width = 1; width < stretches; width *= 2) {
    for (size_t i = 0; i + width < stretches; i += 2 * width) {
      std::inplace_merge(bounds[i], bounds[i + width], bounds[std::min(i + 2 * width, stretches)], kByUrl);
    }
  }
}

int KvsCompareHitRank(const KvsHit& a, const KvsHit& b) {
  return Sign(std::tie(b.mask, b.count, b.weight, a.url_id) <=>
              std::tie(a.mask, a.count, a.weight, b.url_id));
}

void KvsOrderHitsByRank(std::span<KvsHit> hits) { std::sort(hits.begin(), hits.end(), kByRank); }

void KvsPartialOrderHits(std::span<KvsHit> hits, size_t last) {
  const auto ordered = hits.first(last < hits.size() ? last + 1 : hits.size());
  std::partial_sort(hits.begin(), ordered.end(), hits.end(), kByRank);
}

}  // namespace quorvant
