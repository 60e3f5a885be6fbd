#include "engine/store/search/ranking.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <optional>
#include <random>

#include "engine/store/search/query.h"

namespace quorvant {
namespace {

constexpr uint32_t kA = 1;
constexpr uint32_t kB = 2;
constexpr uint32_t kC = 4;
constexpr uint32_t kD = 8;
constexpr int32_t kUrl = 7;

KvsHit Hit(uint32_t word, int16_t weight, int16_t count) { return {kUrl, word, weight, count}; }

struct Case {
  const char* query;
  KvsSearchMode mode;
  std::vector<KvsHit> hits;
  std::optional<uint32_t> score;  ///< None: the document is not found.
};

/// Groups each case's document between two others, which must leave no trace in its score.
void ExpectScores(bool phrase, const std::vector<Case>& cases) {
  KvsConfig config;
  config.Phrase = phrase;
  KvsWorker worker(config, 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &test - cases.data() << ": " << test.query);
    worker.search_mode = test.mode;
    KvsParseQuery(worker, test.query);
    std::vector<KvsHit> hits = test.hits;
    hits.insert(hits.end(), {{INT32_MAX, kB, 9, 9}, {INT32_MIN, kA, 9, 8}, {INT32_MIN, kB, 9, 9}});
    KvsOrderHitsByUrl(hits);
    KvsMergeHitsPerUrl(worker, hits);
    EXPECT_EQ(worker.found, std::ssize(hits));
    std::erase_if(hits, [](const KvsHit& hit) { return hit.url_id != kUrl; });
    ASSERT_LE(hits.size(), 1U);
    EXPECT_EQ(hits.empty() ? std::nullopt : std::optional(hits[0].mask), test.score);
  }
}

TEST(Ranking, ScoresByWordsWeightsAndOccurrences) {
  ExpectScores(false, {
                          {"a b", kSearchAll, {Hit(kA, 4, 3), Hit(kB, 2, 1)}, 0x02060400},
                          {"a b", kSearchAll, {Hit(kA, 4, 3), Hit(kA, 2, 1)}, {}},
                          {"a b", kSearchAny, {Hit(kA, 4, 3), Hit(kA, 2, 1)}, 0x01060400},
                          {"a b", kSearchAny, {Hit(kA, 0x200, 0x101)}, 0x03010100},
                          {"a b", kSearchAny, {Hit(kA, -1, 1)}, 0xFFFF0100},
                          {"a b", kSearchPhrase, {Hit(kA, 2, 1), Hit(kB, 2, 9)}, 0x02040A00},
                          {"a b", kSearchPhrase, {Hit(kA, 2, 1)}, {}},
                          {"a & -b", kSearchBool, {Hit(kA, 2, 1)}, 0x01020100},
                          {"a & -b", kSearchBool, {Hit(kA, 2, 1), Hit(kB, 2, 1)}, {}},
                      });
}

TEST(Ranking, ScoresPositionsByTheirRuns) {
  ExpectScores(true,
               {
                   {"a b c", kSearchAll, {Hit(kC, 2, 12), Hit(kA, 2, 10), Hit(kB, 2, 11)}, 0x06030000},
                   {"a b c", kSearchAll, {Hit(kA, 2, 10), Hit(kB, 2, 11), Hit(kC, 1, 20)}, 0x00030009},
                   {"a b", kSearchAll, {Hit(kA, 2, 10), Hit(kB, 4, 13)}, 0x00020006},
                   {"a b", kSearchPhrase, {Hit(kA, 2, 10), Hit(kB, 4, 13)}, {}},
                   {"a b", kSearchPhrase, {Hit(kA, 2, 10), Hit(kB, 4, 12)}, 6},
                   {"a b", kSearchPhrase, {Hit(kB, 200, 10), Hit(kA, 200, 11)}, 400},
                   {"a b", kSearchAll, {Hit(kB, 200, 10), Hit(kA, 200, 11)}, 0xFF020000},
                   {"a b", kSearchAny, {Hit(kA, 30000, 1), Hit(kA, 30000, 5), Hit(kA, 30000, 9)}, 0x0001FFFF},
               });
}

// A word just before a phrase opens a run that closes inside it; the phrase still counts from its own first
// word.
TEST(Ranking, CountsARunWithEveryWordFromWhicheverHitItStarts) {
  // "based x policy based data structures", and the words set apart: "policy x x x based data structures".
  const std::vector<KvsHit> near = {Hit(kB, 2, 2), Hit(kA, 2, 4), Hit(kB, 2, 5), Hit(kC, 2, 6),
                                    Hit(kD, 2, 7)};
  const std::vector<KvsHit> apart = {Hit(kA, 2, 1), Hit(kB, 2, 5), Hit(kC, 2, 6), Hit(kD, 2, 7)};
  // Where no run of the grouping holds every word, each time that the phrase comes, it counts.
  std::vector<KvsHit> twice = near;
  for (const KvsHit& hit : near) twice.push_back(Hit(hit.mask, 2, static_cast<int16_t>(hit.count + 20)));
  // Where a run holds every word already, the runs alone score the document.
  std::vector<KvsHit> after_whole = {Hit(kA, 2, 30), Hit(kB, 2, 31), Hit(kC, 2, 32), Hit(kD, 2, 33)};
  after_whole.insert(after_whole.end(), near.begin(), near.end());
  // The run goes on past its last new word as far as the rule takes it.
  std::vector<KvsHit> longer = near;
  longer.push_back(Hit(kA, 4, 8));
  ExpectScores(true, {
                         {"a b c d", kSearchPhrase, near, 8},
                         {"a b c d", kSearchAll, near, 0x08040014},
                         {"a b c d", kSearchPhrase, apart, {}},
                         {"a b c d", kSearchAll, apart, 0x00040014},
                         {"a b c d", kSearchPhrase, twice, 16},
                         {"a b c d", kSearchPhrase, after_whole, 8},
                         {"a b c d", kSearchPhrase, longer, 12},
                         {"a b", kSearchPhrase, {Hit(kA, 2, 10), Hit(kA, 2, 12), Hit(kB, 2, 14)}, 4},
                         {"a b", kSearchAny, {Hit(kA, 2, 10), Hit(kA, 2, 12), Hit(kB, 2, 14)}, 0x04020006},
                         {"a b", kSearchPhrase, {Hit(kA, 2, 10), Hit(kA, 2, 12), Hit(kB, 2, 15)}, {}},
                     });
}

TEST(Ranking, OrdersByScoreWordsWeightAndUrlWhollyOrInPart) {
  const std::vector<KvsHit> ordered = {
      {5, 200U << 24, 1, 1}, {4, 100U << 24, 1, 1}, {3, 9, 1, 3},          {2, 9, 8, 2},
      {INT32_MIN, 9, -8, 2}, {1, 9, -8, 2},         {INT32_MAX, 9, -8, 2}, {0, 8, 9, 9},
  };
  std::mt19937 random(1);
  std::vector<KvsHit> hits = ordered;
  for (size_t last = 0; last < ordered.size(); ++last) {
    std::shuffle(hits.begin(), hits.end(), random);
    KvsPartialOrderHits(hits, last);
    for (size_t i = 0; i <= last; ++i) EXPECT_EQ(hits[i], ordered[i]) << i << " of " << last;
    KvsOrderHitsByRank(hits);
    EXPECT_EQ(hits, ordered);
  }
}

}  // namespace
}  // namespace quorvant
