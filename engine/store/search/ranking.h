// Groups the hits of a search into one scored hit a document, and puts hits in order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Before grouping, one query word in one document; afterwards, one document. Result-cache files hold it as
/// it is.
struct KvsHit {
  int32_t url_id = 0;
  uint32_t mask = 0;   ///< The word's bit; then the score.
  int16_t weight = 0;  ///< The word's weight; then that of the document's first hit.
  int16_t count = 0;   ///< Its occurrences, or its position with `Phrase`; then the number of distinct words.

  bool operator==(const KvsHit&) const = default;
};
static_assert(sizeof(KvsHit) == 12);

/// Replaces `hits` with one for each document that the worker's search mode accepts, and sets `found` to
/// their number. They must be sorted by URL and, with `Phrase`, by position. Without `Phrase` there are no
/// positions, so a phrase search asks for all words.
void KvsMergeHitsPerUrl(KvsWorker& worker, std::vector<KvsHit>& hits);

/// The score without `Phrase`. The fields are not masked: a large sum reaches into those above it.
uint32_t KvsPackRank(uint32_t weight_sum, uint32_t distinct, uint32_t count_sum);

/// The score with `Phrase`. `phrases` has an entry for each query word: entry k is the weight of the
/// document's runs of k + 1 distinct words.
uint32_t KvsPackPhraseRank(uint32_t distinct, std::span<const uint32_t> phrases, KvsSearchMode mode);

constexpr int KvsCountMaskBits(uint32_t mask) { return std::popcount(mask); }

/// By URL, then by `count`. Sorting keeps equal hits in the order in which they came.
int KvsCompareHitUrlPos(const KvsHit& a, const KvsHit& b);
void KvsOrderHitsByUrl(std::span<KvsHit> hits);

/// The order of the result pages: by falling score, `count` and `weight`, then by URL.
int KvsCompareHitRank(const KvsHit& a, const KvsHit& b);
void KvsOrderHitsByRank(std::span<KvsHit> hits);

/// Puts the best hits, in that order, at the positions 0 to `last`, and the others behind them in any order.
void KvsPartialOrderHits(std::span<KvsHit> hits, size_t last);

}  // namespace quorvant
