/*
 * Parses query strings into items and words, and evaluates boolean queries. The fixture's worker
 * knows one stopword; a test parses with it and then reads the items, the words and the note on
 * words left out from that worker, where the next parse replaces them. Describe turns items into a
 * short string that reads much like the query itself.
 */
#include "engine/store/search/query.h"

#include <gmock/gmock.h>

#include "engine/core/base/crc32.h"
#include "engine/core/charset/tokenizer.h"
#include "engine/core/words/stopwords.h"
#include "engine/store/search/bool_query.h"
#include "tests/core/ispell/small_data.h"
#include "tests/support/spell_server.h"

namespace quorvant {
namespace {

using testing::ElementsAre;

class Query : public testing::Test {
 protected:
  Query() {
    KvsAppendStopword(config_, {"the", "en"});
    KvsOrderStopwords(config_);
  }

  /// Operators as they are written, words as the values of their bits.
  static std::string Describe(const std::vector<KvsQueryItem>& items) {
    std::string text;
    for (const KvsQueryItem& item : items) {
      // The type of an operator is its index in this string, so the order of the characters has to
      // follow the numbers of the token types.
      text += item.type == kTokenWord ? std::to_string(item.value) : std::string(1, "() |&-"[item.type]);
    }
    return text;
  }

  // Declared before the worker, which is built from it; settings that a test changes later still
  // reach the worker.
  KvsConfig config_;
  KvsWorker worker_{config_, 0};
};

TEST_F(Query, BecomesItemsAndWordsInItsOwnLetterCase) {
  KvsParseQuery(worker_, "a+(\"B\"|~c)");
  EXPECT_EQ(Describe(worker_.query_items), "1&(2|-4)");
  EXPECT_THAT(worker_.query_words, ElementsAre("a", "B", "c"));
  EXPECT_THAT(worker_.query_order, ElementsAre(0, 1, 2));
  EXPECT_EQ(worker_.query_crcs[1], KvsComputeCrc32("B"));
}

TEST_F(Query, LeavesOutStopwordsAndOddLengthsOnlyWhenWholeWordsMatch) {
  config_.MinWordLength = 2;
  config_.MaxWordLength = 5;
  KvsParseQuery(worker_, "the cat a lengthy");
  EXPECT_THAT(worker_.query_words, ElementsAre("cat"));
  // A word left out takes the bit that the next kept word would get: "the" has 1 like "cat", and
  // "a" and "lengthy" both have 2.
  EXPECT_EQ(Describe(worker_.query_items), "1122");
  EXPECT_EQ(worker_.wordinfo, " the :stopword,  a :stopword,  lengthy :stopword");

  worker_.word_match = kMatchPrefix;
  KvsParseQuery(worker_, "the cat a lengthy");
  EXPECT_EQ(worker_.query_words.size(), 4U);
  EXPECT_EQ(worker_.wordinfo, "");
}

TEST_F(Query, IsCutAtItsLimits) {
  std::string words;
  std::string stopwords;
  for (int i = 0; i < 150; ++i) {
    words += " w" + std::to_string(i);
    stopwords += " the";
  }
  KvsParseQuery(worker_, words);
  EXPECT_EQ(worker_.query_words.size(), 31U);
  ASSERT_EQ(worker_.query_items.size(), 100U);
  // The 31 words use bits 0 to 30, and the first word past them gets 1 << 31, which is INT32_MIN
  // as a signed number.
  EXPECT_EQ(worker_.query_items[31].value, INT32_MIN);
  EXPECT_EQ(worker_.wordinfo, "");

  // The items are full after 100 stopwords, so "late" is never reached. Notes on all 100 would
  // take 1598 characters and are cut at 1023.
  KvsParseQuery(worker_, stopwords + " late");
  EXPECT_TRUE(worker_.query_words.empty());
  EXPECT_EQ(worker_.wordinfo.size(), 1023U);
}

TEST_F(Query, ReadsWeightFactorsFromTheEndAndKeepsTheOthers) {
  worker_.weights = "987654321";
  KvsParseQuery(worker_, "");
  // Read backwards as hex digits: F sets factor 0 to 15, the dash factor 1 to 0, and a factor 2 to
  // 10. The others keep what the first parse gave them, which used eight of its nine digits.
  worker_.weights = "a-F";
  KvsParseQuery(worker_, "");
  EXPECT_THAT(worker_.weight_factors, ElementsAre(15, 0, 10, 4, 5, 6, 7, 8));
}

TEST_F(Query, SearchesForTheFirstNormalFormOfEachWord) {
  KvsConfig data;
  AddSmallData(data);
  const SpellServer server(data);
  config_.ispell_mode = kIspellFromServer;
  config_.spell_host = server.host();
  KvsWorker local(data, 0);
  for (KvsWorker* worker : {&local, &worker_}) {
    KvsParseQuery(*worker, "making walking unknown");
    EXPECT_THAT(worker->query_words, ElementsAre("make", "walking", "unknown"));
  }
}

TEST_F(Query, DropsAWordThatIsNotStoredWithItsOperator) {
  // Of two operators around a dropped word the one before it goes, so "a & the | b" keeps the |. A
  // group left empty is dropped in the same way, with its minus.
  const std::pair<const char*, const char*> cases[] = {
      {"a & the", "1"},           {"the | a", "1"},         {"a & -the", "1"},
      {"-a the", "-1"},           {"a & b the", "1&2"},     {"a | the & b", "1|2"},
      {"a & the | b", "1|2"},     {"a & the & -b", "1&-2"}, {"a & -(the | -the) | b", "1|2"},
      {"a & (the | b)", "1&(2)"}, {"-(the)", ""},
  };
  for (const auto& [query, left] : cases) {
    KvsParseQuery(worker_, query);
    EXPECT_EQ(Describe(KvsDropUnstoredWords(worker_.query_items)), left) << query;
  }
}

TEST(BoolQuery, GivesEveryQueryAValue) {
  // & binds closer than |, so 1|1&0 is 1. The last of two values without an operator counts, a
  // missing operand makes 0| true, and an empty query gives 2.
  const std::pair<std::string, int> cases[] = {
      {"1|1&0", 1},   {"0&0|1", 1},  {"-0&0", 0},   {"-1|1", 1},
      {"(1|1)&0", 0}, {"-(0|1)", 0}, {"--1", 1},    {"1 0", 0},
      {"0 1", 1},     {"1 -1", 0},   {"0|", 1},     {"&0", 0},
      {"", 2},        {"(0|1", 1},   {"0|1)&0", 0}, {std::string(100, '1') + '0', 1},
  };
  for (const auto& [text, value] : cases) {
    std::vector<KvsQueryItem> items;
    for (const char c : text) {
      if (c != ' ') items.push_back({c == '0' || c == '1' ? kTokenWord : KvsOperatorToken(c), c == '1'});
    }
    EXPECT_EQ(KvsEvaluateBoolQuery(items), value) << text;
  }
}

}  // namespace
}  // namespace quorvant
