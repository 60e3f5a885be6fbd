#include "engine/store/search/ranking.h"

#include <algorithm>
#include <array>
#include <bit>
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

/// A document's hits from one on, each at most its distinct words so far plus one positions past the first:
/// a stretch of the query's words into which at most one other word has come.
class Run {
 public:
  explicit Run(const KvsHit& first) : start_(first.count), reach_(first.count + 1) { Add(first); }

  /// Adds `hit` when the run takes it in; once it does not, the run is closed.
  bool Takes(const KvsHit& hit) {
    if (hit.count > reach_) return false;
    Add(hit);
    return true;
  }

  int Words() const { return words_; }
  uint32_t mask() const { return mask_; }
  uint32_t weight() const { return weight_; }

 private:
  void Add(const KvsHit& hit) {
    weight_ += hit.weight;
    const uint32_t added = hit.mask & ~mask_;
    if (added == 0) return;
    mask_ |= added;
    // A hit has the bit of one word, and counting the bits costs a call where the processor lacks the
    // instruction.
    words_ += std::has_single_bit(added) ? 1 : KvsCountMaskBits(added);
    reach_ = start_ + words_ + 1;
  }

  int start_;
  int reach_;  ///< The last position that the run takes in while no new word comes.
  uint32_t mask_ = 0;
  uint32_t weight_ = 0;
  int words_ = 0;
};

/// Seeks the runs that hold every word of a document, whichever hit they start from. The runs of the
/// grouping start only where the last one closed, so a word that comes shortly before a phrase can open a
/// run that closes inside it and leaves the rest of the phrase to the next.
class WholeRunSeeker {
 public:
  /// `hits` are the document's, and `every_word` the bits of its `words` words.
  WholeRunSeeker(std::span<const KvsHit> hits, uint32_t every_word, int words)
      : hits_(hits), every_word_(every_word), words_(words) {}

  /// `closed`, the run of the hits from `first` on, has closed at `closing` without every word. A run that
  /// starts at a later hit of it holds no word that `closed` lacks before `closing`, so to hold every word it
  /// must take `closing` in, and start at most the words of `closed` plus one positions before it. The one
  /// of those that starts first and holds every word is counted, as far as it goes; runs that start inside
  /// it are not.
  void Closed(const Run& closed, size_t first, size_t closing) {
    if (!MayComeBehind(closed, closing)) return;
    const int reach = hits_[closing].count - closed.Words() - 1;
    size_t start = closing;
    while (start - 1 > first && start - 1 >= free_ && hits_[start - 1].count >= reach) --start;
    for (const size_t from = start; start < closing; ++start) {
      // A run from the hit before, at the same position, takes in all that this one would, and it was not
      // whole: it was tried, or it is `closed`.
      if ((start > from || start - 1 == first) && hits_[start].count == hits_[start - 1].count) continue;
      Run run(hits_[start]);
      size_t next = start + 1;
      while (next < hits_.size() && run.mask() != every_word_ && run.Takes(hits_[next])) ++next;
      if (run.mask() != every_word_) continue;
      while (next < hits_.size() && run.Takes(hits_[next])) ++next;
      weight_ += run.weight();
      free_ = next;
      return;
    }
  }

  /// The weight of the whole runs found; they share no hit.
  uint32_t Weight() const { return weight_; }

 private:
  /// Whether the words that `closed` lacks all come at most as many positions past `closing` as the query
  /// has words, as far as a run that starts before `closing` can reach. Where they do not, no run that starts
  /// inside `closed` holds every word, and none is tried: that keeps a document whose query words crowd
  /// together, but never all of them, from costing a try at each of its hits.
  bool MayComeBehind(const Run& closed, size_t closing) const {
    const uint32_t missing = every_word_ & ~closed.mask();
    const int last = hits_[closing].count + words_;
    uint32_t found = 0;
    for (size_t next = closing; next < hits_.size() && hits_[next].count <= last; ++next) {
      found |= hits_[next].mask;
      if ((found & missing) == missing) return true;
    }
    return false;
  }

  std::span<const KvsHit> hits_;
  uint32_t every_word_;
  int words_;
  size_t free_ = 0;  ///< The first hit that no whole run found holds.
  uint32_t weight_ = 0;
};

/// Entry k gets the weight of the runs of k + 1 distinct words. Where no run holds all `words` of the query
/// but a stretch that the run rule takes in from another of its hits does, the last entry gets the weight of
/// such stretches instead. `every_word` is the bits of the document's words.
PhraseTable WeighRuns(std::span<const KvsHit> hits, int words, uint32_t every_word) {
  PhraseTable phrases{};
  std::optional<WholeRunSeeker> seeker;
  if (words > 1 && KvsCountMaskBits(every_word) == words) seeker.emplace(hits, every_word, words);
  bool whole_run = false;
  const auto close = [&](const Run& run) {
    if (run.Words() == 0) return;
    phrases[run.Words() - 1] += run.weight();
    whole_run = whole_run || run.Words() == words;
  };
  Run run(hits.front());
  size_t first = 0;
  for (size_t index = 1; index < hits.size(); ++index) {
    if (run.Takes(hits[index])) continue;
    close(run);
    // Once a run holds every word, the scores stay as those runs make them. A run of one hit has no later
    // hit to start another from.
    if (seeker && !whole_run && index - first > 1) seeker->Closed(run, first, index);
    run = Run(hits[index]);
    first = index;
  }
  close(run);
  if (seeker && !whole_run) phrases[words - 1] = seeker->Weight();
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

  const PhraseTable phrases = WeighRuns(hits, static_cast<int>(words), sums.mask);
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
