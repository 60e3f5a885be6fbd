// Words and cross-words in every SQL storage mode.
#include <gmock/gmock.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/base/crc32.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/records/log.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::UnorderedElementsAre;

// Tells how a storage mode files words: by_id stores the CRC32 of a word in place of its text, in
// the tables that begin with n, and by_length spreads words over tables by their length.
struct Mode {
  const char* name;
  KvsDbMode mode;
  bool by_id;
  bool by_length;
};

// PrintToStringParamName builds the test names from this, so a name may hold only letters, digits
// and underscores.
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class Words : public SqlTest, public testing::WithParamInterface<Mode> {
 protected:
  Words() {
    config.DBMode = GetParam().mode;
    config.CrossWords = true;
  }

  // Replaces all words of the document. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  void Store(int32_t url_id, KvsWordList words) {
    worker.words = std::move(words);
    ASSERT_EQ(KvsSaveDocumentWords(worker, url_id, 0, "", ""), kDone) << KvsDbMessage(worker.db);
  }

  void StoreLinks(int32_t ref_id, std::vector<KvsCrossWord> words) {
    worker.cross_words = std::move(words);
    ASSERT_EQ(KvsSaveCrossWords(worker, ref_id), kDone) << KvsDbMessage(worker.db);
  }

  /// The rows of the word tables of all modes, as Row makes them.
  Texts StoredWords() {
    // Reading all 28 tables, those of other modes included, reveals a word filed in the wrong one.
    // UNION ALL keeps duplicate rows, which a plain UNION would merge.
    std::string all;
    for (const char* family : {"dict", "ndict"}) {
      for (const char* number : {"", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "32"}) {
        all += KvsFormat("%sSELECT '%s%s',t.* FROM %s%s t", all.empty() ? "" : " UNION ALL ", family, number,
                         family, number);
      }
    }
    return Rows(all);
  }

  Texts StoredLinks() {
    return Rows(
        "SELECT 'crossdict',t.* FROM crossdict t UNION ALL SELECT 'ncrossdict',t.* FROM ncrossdict t");
  }

  // The word column as this mode stores it; the checksum reads back as a signed number, hence the
  // cast.
  static std::string Key(const std::string& word) {
    return GetParam().by_id ? std::to_string(static_cast<int32_t>(KvsComputeCrc32(word))) : word;
  }

  // Modes that do not split by length ignore `length_table`.
  static std::string Row(int length_table, int url_id, const std::string& word, int32_t intag) {
    return KvsFormat("%s%s|%d|%s|%d", GetParam().by_id ? "ndict" : "dict",
                     GetParam().by_length ? std::to_string(length_table).c_str() : "", url_id,
                     Key(word).c_str(), intag);
  }

  static std::string Link(int ref_id, int url_id, const std::string& word, int32_t intag) {
    return KvsFormat("%s|%d|%d|%s|%d", GetParam().by_id ? "ncrossdict" : "crossdict", ref_id, url_id,
                     Key(word).c_str(), intag);
  }

  /// Three documents with one word each, which link to one another in a ring.
  void StoreRing() {
    // All rows come first, because a link word is stored only if its target is known. The targets
    // are id % 3 + 1, so 1 links to 2, 2 to 3 and 3 to 1.
    Rows("INSERT INTO url (rec_id,url,last_mod_time) VALUES (1,'1',100),(2,'2',200),(3,'3',300)");
    for (int id = 1; id <= 3; ++id) {
      Store(id, {{2, "ring"}});
      StoreLinks(id, {{32, "next", std::to_string(id % 3 + 1)}});
    }
  }

  // Both the link from 2 and the link to 2 are gone, which leaves the one from 3 to 1.
  void ExpectRingWithoutItsSecond() {
    EXPECT_THAT(Rows("SELECT rec_id FROM url"), UnorderedElementsAre("1", "3"));
    EXPECT_THAT(StoredWords(), UnorderedElementsAre(Row(4, 1, "ring", 2), Row(4, 3, "ring", 2)));
    EXPECT_THAT(StoredLinks(), ElementsAre(Link(3, 1, "next", 32)));
  }
};

TEST_P(Words, AreStoredReplacedAndRemoved) {
  const std::string w13(13, 'm'), w17(17, 'n'), w32(32, '\xC1');
  Store(-5, {{2, "other"}});
  // A single letter shares the table for two, 13 letters go to 16 and 17 go to 32. The repeated
  // "a" makes two rows, and 0x80000006 comes back as the signed -2147483642.
  Store(7, {{1, "a"}, {2, "ab"}, {3, "a'\\"}, {4, w13}, {5, w17}, {0x80000006, w32}, {1, "a"}});
  EXPECT_THAT(StoredWords(),
              UnorderedElementsAre(Row(5, -5, "other", 2), Row(2, 7, "a", 1), Row(2, 7, "a", 1),
                                   Row(2, 7, "ab", 2), Row(3, 7, "a'\\", 3), Row(16, 7, w13, 4),
                                   Row(32, 7, w17, 5), Row(32, 7, w32, -2147483642)));
  // The new word belongs in table 12, so the old ones have to be cleared from the tables of other
  // lengths too.
  Store(7, {{9, "replacements"}});
  EXPECT_THAT(StoredWords(), UnorderedElementsAre(Row(5, -5, "other", 2), Row(12, 7, "replacements", 9)));

  ASSERT_EQ(KvsRemoveDocumentWords(worker, 7), kDone);
  EXPECT_THAT(StoredWords(), ElementsAre(Row(5, -5, "other", 2)));
  Store(-5, {});
  EXPECT_THAT(StoredWords(), IsEmpty());
}

TEST_P(Words, OfALongDocumentAllArriveInFewStatements) {
  KvsWordList words;
  for (uint32_t i = 10000; i < 15000; ++i) words.push_back({i, "word" + std::to_string(i)});
  // The words have nine characters each and share one table. The 13 equals the number of length
  // tables, 2 to 12, 16 and 32, and does not grow with the 5000 words.
  EXPECT_THAT(Sent([&] { Store(1, words); }), SizeIs(GetParam().by_length ? 13 + 2 : 2));
  EXPECT_THAT(StoredWords(), SizeIs(words.size()));
}

TEST_P(Words, OfLinksAreFiledUnderKnownTargets) {
  const std::string long_word(300, 'w');
  Rows("INSERT INTO url (rec_id,url) VALUES (4,'http://h/it''s')");
  StoreLinks(1, {{32, "stale", "http://h/it's"}});
  const Texts sent = Sent([&] {
    StoreLinks(1, {{32, "o'k", "http://h/it's"},
                   {0, "weightless", "http://h/it's"},
                   {33, long_word, "http://h/it's"},
                   {32, "unknown", "http://h/"}});
  });
  // The four words name two different URLs, and each is looked up once. Weight 0 and an unknown
  // target each drop a word, and "stale" goes because a save replaces the links of its document.
  EXPECT_THAT(sent, testing::Contains(testing::StartsWith("SELECT")).Times(2));
  EXPECT_THAT(StoredLinks(), UnorderedElementsAre(Link(1, 4, "o'k", 32), Link(1, 4, long_word, 33)));

  // An id of 0 sets no condition, but two zeros remove nothing. With 9 and 1 both have to match,
  // so the links from 1 to 4 stay; 4 alone removes them.
  EXPECT_EQ(KvsRemoveCrossWords(worker, 0, 0), 0);
  EXPECT_EQ(KvsRemoveCrossWords(worker, 9, 1), kDone);
  EXPECT_THAT(StoredLinks(), SizeIs(2));
  EXPECT_EQ(KvsRemoveCrossWords(worker, 4, 0), kDone);
  EXPECT_THAT(StoredLinks(), IsEmpty());
}

TEST_P(Words, OfALinkWhoseIdIsTakenAreDropped) {
  config.UseCRC32UrlId = true;
  // The log is compared as a whole below, so it may hold nothing but errors.
  KvsChangeLogLevel(config, kLogError);
  const std::string first = "http://h/p29685295", second = "http://h/p32060020";
  const int32_t id = KvsResolveUrlId(worker, first);
  // Both URLs have the same CRC32, so the one added first gets the id. Adding the other still
  // returns kDone, but it makes no row and logs one error.
  ASSERT_EQ(KvsResolveUrlId(worker, second), id);
  EXPECT_EQ(AddURL(worker, first, 0, 0, "", ""), kDone);
  EXPECT_EQ(AddURL(worker, second, 0, 0, "", ""), kDone);
  EXPECT_EQ(AddURL(worker, first, 0, 0, "", ""), kDone);
  EXPECT_THAT(Rows("SELECT rec_id,url FROM url"), ElementsAre(std::to_string(id) + '|' + first));
  EXPECT_EQ(engine.Log(), "URL id " + std::to_string(id) + " of " + second + " is taken by " + first + "\n");

  // The id computed for `second` belongs to the row of `first`, so filing its word there would
  // credit the wrong document.
  StoreLinks(7, {{32, "first", first}, {32, "second", second}, {32, "unknown", "http://h/"}});
  EXPECT_THAT(StoredLinks(), ElementsAre(Link(7, id, "first", 32)));
}

TEST_P(Words, GoWithTheirUrl) {
  StoreRing();
  ASSERT_EQ(KvsRemoveUrl(worker, 2), kDone);
  ExpectRingWithoutItsSecond();
}

TEST_P(Words, StayWhenNoUrlIsNamed) {
  StoreRing();
  // With a row of id 0 in place, a removal that took 0 for an ordinary id would delete it. No
  // statement may be sent at all.
  Rows("UPDATE url SET rec_id=0 WHERE rec_id=2");
  for (const bool cross_words : {true, false}) {
    config.CrossWords = cross_words;
    EXPECT_THAT(Sent([&] { EXPECT_EQ(KvsRemoveUrl(worker, 0), 0); }), IsEmpty());
  }
  EXPECT_THAT(Rows("SELECT rec_id FROM url"), UnorderedElementsAre("0", "1", "3"));
}

TEST_P(Words, GoWithTheRestrictedUrlsOrWithEverything) {
  StoreRing();
  KvsSaveRobotRule(worker, "h", "/private");
  // Row 2, modified at 200, is the one in this range. A restricted removal leaves the robots rules
  // alone, while one without restrictions empties them too.
  KvsRestrictTime(config, {kTimeBetween, 150, 250});
  ASSERT_EQ(KvsRemoveLimitedUrls(worker), kDone);
  ExpectRingWithoutItsSecond();
  EXPECT_THAT(Rows("SELECT path FROM robots"), SizeIs(1));

  KvsResetRestrictions(config);
  ASSERT_EQ(KvsRemoveLimitedUrls(worker), kDone);
  EXPECT_THAT(StoredWords(), IsEmpty());
  EXPECT_THAT(StoredLinks(), IsEmpty());
  EXPECT_THAT(Rows("SELECT url FROM url UNION SELECT path FROM robots"), IsEmpty());
}

TEST_P(Words, ThatCannotBeRemovedKeepTheirRow) {
  StoreRing();
  // Takes a table from each mode: dict32 or ndict32 where words are split by length, dict or ndict
  // elsewhere. A url row may go only once its words are gone, or they would be left without one.
  Rows("DROP TABLE dict,dict32,ndict,ndict32");
  EXPECT_EQ(KvsSaveDocumentWords(worker, 1, 0, "", ""), kFailed);
  EXPECT_EQ(KvsRemoveUrl(worker, 1), kFailed);
  EXPECT_EQ(KvsRemoveLimitedUrls(worker), kFailed);
  KvsRestrictUrl(config, "%");
  EXPECT_EQ(KvsRemoveLimitedUrls(worker), kFailed);
  EXPECT_THAT(Rows("SELECT url FROM url"), SizeIs(3));
}

TEST_P(Words, AreReplacedByFourWorkersAtOnce) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 10;
  constexpr uint32_t kWords = 200;
  Rows("INSERT INTO url (rec_id,url) VALUES (1,'target')");
  std::vector<std::thread> threads;
  for (int number = 1; number <= kWorkers; ++number) {
    threads.emplace_back([this, number] {
      // Each thread needs a worker of its own, since the word lists are kept in it. They are
      // filled once and saved in every round.
      KvsWorker own(config, number);
      // The squares 1 to 40000 have one to five digits, which spreads them over several length
      // tables.
      for (uint32_t i = 1; i <= kWords; ++i) own.words.push_back({i, std::to_string(i * i)});
      own.cross_words = {{32, "link", "target"}};
      for (int round = 0; round < kRounds; ++round) {
        EXPECT_EQ(KvsSaveDocumentWords(own, number, 0, "", ""), kDone) << KvsDbMessage(own.db);
        EXPECT_EQ(KvsSaveCrossWords(own, number), kDone) << KvsDbMessage(own.db);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each save replaces the one before it, so ten rounds still leave 4 * 200 = 800 words and one
  // link per worker.
  EXPECT_EQ(StoredWords().size(), kWorkers * kWords);
  EXPECT_THAT(StoredLinks(), SizeIs(kWorkers));
}

INSTANTIATE_TEST_SUITE_P(Modes, Words,
                         testing::Values(Mode{"single", kModeSingle, false, false},
                                         Mode{"multi", kModeMulti, false, true},
                                         Mode{"crc", kModeCrc, true, false},
                                         Mode{"word2url", kModeWord2Url, true, false},
                                         Mode{"crc_multi", kModeCrcMulti, true, true}),
                         testing::PrintToStringParamName());

}  // namespace
}  // namespace quorvant
