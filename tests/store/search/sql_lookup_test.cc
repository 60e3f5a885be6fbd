/*
 * Checks how a query becomes lookups in the word tables and which documents come out, for the
 * database modes that keep words in SQL. Documents are stored under the mode in force and searched
 * under the same one, because the mode decides which tables are written and read. Some tests look
 * at the statements sent, the others at the ids found in the order of their rating. Words of links
 * and restrictions on the url table are combined with these lookups.
 */
#include <functional>

#include "engine/core/base/crc32.h"
#include "engine/core/words/word_list.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/restrictions.h"
#include "tests/store/search/search_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

// An intag with a count of one. The bits below the shift are left free for the sections, which the
// tests add with `|`.
constexpr uint32_t kOnce = 1U << kIntagCountShift;
constexpr KvsDbMode kSqlModes[] = {kModeSingle, kModeMulti, kModeCrc, kModeWord2Url, kModeCrcMulti};

using SqlLookup = SearchTest;

TEST_F(SqlLookup, MatchesPartsOfWordsWhereTheirTextIsStored) {
  const Texts words = {"cat", "cats", "bobcat", "concatenation", "catastrophicallyworded", "dog"};
  // The ids are places in `words`, counted from 1. Prefix `cat` fits 1, 2 and 5, a substring also
  // `bobcat` and `concatenation`, and a suffix just `cat` and `bobcat`. The words differ in
  // length, so in kModeMulti they are spread over several tables.
  const std::pair<KvsWordMatch, Ids> cases[] = {{kMatchWhole, {1}},
                                                {kMatchPrefix, {1, 2, 5}},
                                                {kMatchSubstring, {1, 2, 3, 4, 5}},
                                                {kMatchSuffix, {1, 3}}};
  for (const KvsDbMode mode : kSqlModes) {
    config.DBMode = mode;
    for (int id = 1; id <= std::ssize(words); ++id) Store(id, {{kOnce | 2, words[id - 1]}});
    for (const auto& [match, ids] : cases) {
      worker.word_match = match;
      // Modes above kModeMulti look words up by a number, which cannot match a part, so every kind
      // of match finds the whole word alone. The comparison relies on the order of the
      // enumerators.
      EXPECT_EQ(Found("cat"), mode <= kModeMulti ? ids : Ids{1}) << "mode " << mode << ", match " << match;
    }
  }
}

TEST_F(SqlLookup, SendsOneStatementForEachWordAndTable) {
  config.DBMode = kModeMulti;
  worker.word_match = kMatchPrefix;
  // The query has 12 letters, and a word that starts with it is at least as long, so the tables
  // for shorter words are left out.
  EXPECT_THAT(Sent([&] { Search("abcdefghijkl"); }),
              ElementsAre("SELECT url_id,intag FROM dict12 WHERE word LIKE 'abcdefghijkl%'",
                          "SELECT url_id,intag FROM dict16 WHERE word LIKE 'abcdefghijkl%'",
                          "SELECT url_id,intag FROM dict32 WHERE word LIKE 'abcdefghijkl%'"));

  config.DBMode = kModeCrcMulti;
  config.CrossWords = true;
  KvsRestrictStatus(config, 200);
  // The word id is the CRC32 of `a`, 3904355907, as a signed 32-bit number: minus 2^32 it is
  // -390611389. A restriction brings in the url table, and the words of links take a second
  // statement.
  EXPECT_THAT(
      Sent([&] { Search("a"); }),
      ElementsAre("SELECT ndict2.url_id,ndict2.intag FROM ndict2,url WHERE ndict2.word_id=-390611389 AND "
                  "url.rec_id=ndict2.url_id " +
                      config.status_limit,
                  StartsWith("SELECT ncrossdict.url_id,ncrossdict.intag FROM ncrossdict,url WHERE ")));
}

TEST_F(SqlLookup, WeighsSectionsByTheirFactors) {
  Store(1, {{kOnce | 1, "cat"}});
  Store(2, {{kOnce | 2, "cat"}});
  Store(3, {{kOnce | 6, "cat"}});
  // This word has no section bit, so no weight applies to it and it is missing from every case
  // below.
  Store(4, {{kOnce, "cat"}});
  // The last digit weighs section bit 1, the one before it bit 2, the third from the end bit 4.
  // With `21F` document 1 gets F, document 3 has bits 2 and 4 and so both 1 and 2, and document 2
  // has just 1, which gives 1, 3, 2. An empty string finds nothing, unlike no weights at all.
  const std::pair<std::optional<std::string>, Ids> cases[] = {
      {std::nullopt, {3, 2, 1}}, {"", {}}, {"00F", {1}}, {"21F", {1, 3, 2}}, {"F00", {3}}};
  for (const auto& [weights, ids] : cases) {
    worker.weights = weights;
    EXPECT_EQ(Found("cat"), ids) << weights.value_or("none");
    // The count leaves out documents whose sections weigh nothing.
    EXPECT_EQ(worker.wordinfo, " cat : " + std::to_string(ids.size()));
  }
}

TEST_F(SqlLookup, FindsADocumentByTheWordsOfLinksToIt) {
  for (const KvsDbMode mode : kSqlModes) {
    SCOPED_TRACE(mode);
    config.DBMode = mode;
    config.CrossWords = true;
    Store(1, {{kOnce | 2, "cat"}, {kOnce | 2, "dog"}});
    Store(2, {{kOnce | 2, "cat"}});
    // Document 1 links to document 2 with the word `dog`, which document 2 itself lacks.
    worker.cross_words = {{kOnce | 32, "dog", "http://site/2"}};
    ASSERT_EQ(KvsSaveCrossWords(worker, 1), kDone);
    // Document 2 comes first, as its `dog` has the link's bit 32 against bit 2 in document 1.
    EXPECT_THAT(Found("cat dog"), ElementsAre(2, 1));
    EXPECT_EQ(worker.wordinfo, " cat : 2,  dog : 2");
    config.CrossWords = false;
    EXPECT_THAT(Found("cat dog"), ElementsAre(1));
  }
}

TEST_F(SqlLookup, FindsALongWordAsItWasStored) {
  const std::string word = std::string(32, 'x') + "tail";
  // Lets the word of 36 letters through, so that what shortens it is the width of 32 used for
  // storing.
  config.MaxWordLength = 40;
  config.CrossWords = true;
  // The link needs a row for its target, while document 2 gets no words of its own.
  AddRow(2);
  KvsCollectWord(worker, KvsServer(), word, 2, true);
  KvsCollectCrossWord(worker, KvsServer(), {32, word, "http://site/2"}, true);
  for (const KvsDbMode mode : kSqlModes) {
    config.DBMode = mode;
    // The lists were collected once, before the loop, so saving them in one mode must leave them
    // intact for the next.
    StoreList(1);
    ASSERT_EQ(KvsSaveCrossWords(worker, 1), kDone);
    EXPECT_THAT(Found(word), ElementsAre(2, 1)) << mode;
    // The checksum is taken of the first 32 letters. Taken of the full word it would match no
    // stored id.
    EXPECT_THAT(worker.query_crcs, ElementsAre(KvsComputeCrc32(std::string(32, 'x'))));
  }
}

TEST_F(SqlLookup, KeepsToTheRestrictions) {
  // Nothing is restricted until a case is called in the loop. The rows have times 100, 200 and
  // 300, so 150 to 350 keeps 2 and 3. Category `01` also covers `0102`, and the last case must
  // meet both of its conditions.
  const std::pair<std::function<void()>, Ids> cases[] = {
      {[&] { KvsRestrictTag(config, "it's"); }, {1}},
      {[&] { KvsRestrictStatus(config, 304); }, {2}},
      {[&] { KvsRestrictUrl(config, "%/3"); }, {3}},
      {[&] { KvsRestrictLang(config, "en"); }, {1, 3}},
      {[&] { KvsRestrictCategory(config, "01"); }, {1, 2}},
      {[&] {
         KvsRestrictTime(config, {kTimeBetween, 150, 350});
       },
       {2, 3}},
      {[&] { KvsRestrictLang(config, "en"), KvsRestrictCategory(config, "01"); }, {1}},
  };
  for (const KvsDbMode mode : kSqlModes) {
    config.DBMode = mode;
    for (const int id : {1, 2, 3}) Store(id, {{kOnce | 2, "cat"}});
    // Has to follow the storing, which replaces the url rows and would reset these columns.
    Rows(
        "UPDATE url SET tag=ELT(rec_id,CONCAT('it',CHAR(39),'s'),'b','c'),status=ELT(rec_id,200,304,200),"
        "lang=ELT(rec_id,'en','ru','en'),category=ELT(rec_id,'01','0102','02'),last_mod_time=100*rec_id");
    for (size_t i = 0; i < std::size(cases); ++i) {
      // Restrictions add up in `config`, so those of the previous case must go first.
      KvsResetRestrictions(config);
      cases[i].first();
      EXPECT_EQ(Found("cat"), cases[i].second) << "mode " << mode << ", case " << i;
    }
  }
}

}  // namespace
}  // namespace quorvant
