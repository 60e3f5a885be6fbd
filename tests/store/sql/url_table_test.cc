/*
 * Checks how rows of the url table are added, updated, matched, restricted, reported and removed.
 * The tests fill the table by SQL or by the functions under test, call through the fixture's
 * worker, and compare the table, the result or the lines given to a callback. Rows runs SQL and
 * gives each row as its columns joined by "|", while Sent collects the statements that a call
 * sends. Restrictions gather in the config, so they shape later calls until they are reset.
 */
#include "engine/store/sql/url_table.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "engine/core/base/crc32.h"
#include "engine/core/base/log_records.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/url_reports.h"
#include "tests/support/sql_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorvant {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;
using testing::UnorderedElementsAre;

using UrlTable = SqlTest;

TEST_F(UrlTable, AddsAUrlOnce) {
  for (const bool crc_ids : {false, true}) {
    config.UseCRC32UrlId = crc_ids;
    // The row of the first pass would otherwise still be there when the second adds the same URL
    // under a computed id.
    ASSERT_EQ(KvsWipeUrlTable(worker), kDone);
    EXPECT_EQ(AddURL(worker, "http://h/it's", 3, 1, "t'", "c\\"), kDone);
    // The second call reports kDone too but changes nothing: the row keeps referrer 3, hops 1 and
    // both texts.
    EXPECT_EQ(AddURL(worker, "http://h/it's", 4, 2, "", ""), kDone);
    EXPECT_THAT(
        Rows(
            "SELECT rec_id,url,referrer,hops,tag,category,status,next_index_time<=UNIX_TIMESTAMP() FROM url"),
        ElementsAre(std::to_string(KvsResolveUrlId(worker, "http://h/it's")) +
                    "|http://h/it's|3|1|t'|c\\|0|1"));
  }
  config.UseCRC32UrlId = false;
  // With computed ids off, the id comes from a lookup, which gives 0 for an unknown URL and has to
  // tell upper from lower case.
  EXPECT_EQ(KvsResolveUrlId(worker, "http://h/IT'S"), 0);
}

TEST_F(UrlTable, WritesEachValueToItsColumn) {
  Rows("INSERT INTO url (rec_id,url,last_index_time) VALUES (1,'a',5),(2,'b',5)");
  KvsIndexedUrl row = {.rec_id = 1,
                       .status = 200,
                       .docsize = 77,
                       .period = kDay,
                       .tag = "tag",
                       .last_mod_time = -1,
                       .txt = "txt",
                       .title = "title",
                       .content_type = "text/html  ",
                       .keywords = "keys",
                       .description = "about",
                       .crc32 = -9,
                       .lang = "en",
                       .category = "01"};
  ASSERT_EQ(KvsWriteIndexedUrl(worker, row), kDone);
  // A period of kDay puts the next visit 24 hours ahead, rounded because the clock may move on
  // between write and read. The blanks after text/html are cut, and last_index_time stays 5 until
  // `changed` is set. Row 2 would show up here if the update reached it.
  EXPECT_THAT(
      Rows("SELECT status,docsize,round((next_index_time-UNIX_TIMESTAMP())/3600),tag,last_mod_time,txt,title,"
           "content_type,keywords,description,crc32,lang,category,last_index_time FROM url WHERE status<>0"),
      ElementsAre("200|77|24|tag|-1|txt|title|text/html|keys|about|-9|en|01|5"));
  row.changed = true;
  ASSERT_EQ(KvsWriteIndexedUrl(worker, row), kDone);
  EXPECT_THAT(Rows("SELECT rec_id FROM url WHERE last_index_time>5"), ElementsAre("1"));
}

TEST_F(UrlTable, CutsEachTextToItsColumnBeforeQuotingIt) {
  // Escaping lengthens each quote, so cutting the escaped text would store too little or split an
  // escape at its end.
  const std::string quotes(6000, '\'');
  ASSERT_EQ(AddURL(worker, quotes.substr(0, kMaxUrlLength), 0, 0, quotes, quotes), kDone);
  ASSERT_EQ(KvsWriteIndexedUrl(worker, {.rec_id = 1,
                                        .tag = quotes,
                                        .txt = quotes,
                                        .title = quotes,
                                        .content_type = quotes,
                                        .keywords = quotes,
                                        .description = quotes,
                                        .lang = quotes,
                                        .category = quotes}),
            kDone)
      << KvsDbMessage(worker.db);
  std::string expected;
  // These follow the column order of the SELECT, so title gets 127 and lang 2. The empty last
  // column supplies the final "|".
  for (const size_t length : {254, 127, 255, 254, 99, 2, 5119, 5119})
    expected += quotes.substr(0, length) + "|";
  EXPECT_THAT(Rows("SELECT txt,title,content_type,keywords,description,lang,tag,category,'' FROM url"),
              ElementsAre(expected));
}

TEST_F(UrlTable, ALongPeriodEndsAtTheLastTimeThereIs) {
  // This is 2147483647 - 86400 = 2147397247. Added to the present time it passes the int32 limit,
  // so the sum has to stop there and not wrap to a time long past.
  constexpr int32_t kPeriod = std::numeric_limits<int32_t>::max() - kDay;
  Rows("INSERT INTO url (rec_id,url) VALUES (1,'a'),(2,'b'),(3,'c')");
  KvsSetUrlStatus(worker, 1, 404, kPeriod);
  KvsWriteIndexedUrl(worker, {.rec_id = 2, .status = 200, .period = kPeriod});
  KvsWriteDuplicateUrl(worker, 3, 206, kPeriod, "", 0, 1);
  EXPECT_THAT(Rows("SELECT status FROM url WHERE next_index_time=2147483647 ORDER BY rec_id"),
              ElementsAre("404", "200", "206"));
}

TEST_F(UrlTable, TheOriginalIsTheFirstIndexedRowOfTheSameTypeThatIsNoCopyAndCounts) {
  // Rows 17, 5 and -3 qualify. The others each fail in one point: -4 in status, -5 in size, -6 in
  // checksum and -7 in type. The lowest rec_id wins, not the row inserted first.
  Rows(
      "INSERT INTO url (rec_id,url,status,crc32,docsize,content_type) VALUES (17,'a',200,-8,50,'it''s'),"
      "(5,'b',206,-8,50,'it''s'),(-3,'c',304,-8,50,'it''s'),(-4,'gone',404,-8,50,'it''s'),"
      "(-5,'longer',200,-8,51,'it''s'),(-6,'unread',200,0,50,'it''s'),(-7,'other',200,-8,50,'its')");
  const auto all = [](int32_t, std::string_view) { return true; };
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "it's ", all), -3);
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "its", all), -7);
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "it", all), 0);
  // Checksum 0 finds nothing, although row -6 has it together with the size and type asked for.
  EXPECT_EQ(KvsFindOriginal(worker, 0, 50, "it's", all), 0);

  std::vector<std::string> asked;
  // The callback can refuse a candidate. It is asked about all three matches, and without -3 the
  // next lowest id, 5, is the answer.
  const auto all_but_c = [&](int32_t rec_id, std::string_view url) {
    asked.push_back(KvsFormat("%d %s", rec_id, std::string(url).c_str()));
    return url != "c";
  };
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "it's", all_but_c), 5);
  EXPECT_THAT(asked, testing::UnorderedElementsAre("17 a", "5 b", "-3 c"));
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "it's", [](int32_t, std::string_view) { return false; }), 0);

  // Marking -3 as a copy sets its docsize to 0. The search for size 50 then passes on to 5, and a
  // search for size 0 does not find the copy either.
  ASSERT_EQ(KvsWriteDuplicateUrl(worker, -3, 200, 0, "it's ", 9, -8), kDone);
  EXPECT_THAT(Rows("SELECT status,content_type,last_mod_time,crc32,docsize FROM url WHERE rec_id=-3"),
              ElementsAre("200|it's|9|-8|0"));
  EXPECT_EQ(KvsFindOriginal(worker, -8, 50, "it's", all), 5);
  EXPECT_EQ(KvsFindOriginal(worker, -8, 0, "it's", all), 0);
}

TEST_F(UrlTable, RemovesRestrictedRowsInBatches) {
  Rows("INSERT INTO url (url,status) SELECT seq,IF(seq<=300,404,200) FROM seq_1_to_310");
  KvsRestrictStatus(config, 404);
  // MariaDB generates the seq table, here for 300 rows of status 404 and 10 of status 200. Four
  // SELECTs clear the 300, so the ids are read in portions.
  EXPECT_THAT(Sent([&] { EXPECT_EQ(KvsRemoveLimitedUrls(worker), kDone); }),
              Contains(StartsWith("SELECT")).Times(4));
  EXPECT_EQ(KvsCountUrlRows(worker), 10);
}

TEST_F(UrlTable, InCacheModeLogsADeletionForEachRemovedRow) {
  Rows("INSERT INTO url (url,status) SELECT seq,IF(seq<=130,404,200) FROM seq_1_to_131");
  const TempDir work;
  config.DBMode = kModeCache;
  config.VarDir = work / "";
  KvsRestrictStatus(config, 404);
  // Without the raw directory the log cannot be opened. The call has to fail before it deletes a
  // row, or that removal would go unrecorded.
  EXPECT_EQ(KvsRemoveLimitedUrls(worker), kFailed);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("Can't open word log file"));
  EXPECT_EQ(KvsCountUrlRows(worker), 131);

  const std::string raw = work.MakeDirectory("raw");
  ASSERT_EQ(KvsRemoveLimitedUrls(worker), kDone);
  EXPECT_EQ(KvsCountUrlRows(worker), 1);
  EXPECT_EQ(KvsRemoveUrl(worker, 0), kNoUrl);
  std::vector<uintmax_t> sizes;
  for (const auto& log : std::filesystem::directory_iterator(raw)) sizes.push_back(log.file_size());
  // One file holds a record for each of the 130 removed rows, and the other is empty. The refused
  // removal of id 0 adds none.
  EXPECT_THAT(sizes, UnorderedElementsAre(0, 130 * sizeof(KvsDelRecord)));
}

// Fills the table with four rows to select from. Row 7 has 3 as its referrer and 3 has 9, while
// the referrers 0 and 8 name no row. Rows 3 and 7 have status 0 and are due; 9 and -2 are not due
// before 2147483647.
class Reports : public SqlTest {
 protected:
  Reports() {
    Rows(
        "INSERT INTO url (rec_id,url,referrer,status,tag,lang,category,last_mod_time,next_index_time) VALUES "
        "(9,'http://a/',0,200,'it''s','en','01',1000,2147483647),(3,'http://a/x',9,0,'b','ru','0102',2000,1),"
        "(7,'http://a/y',3,0,'c','en','0201',3000,1),(-2,'http://b:81/',8,304,'b','de','',4000,2147483647)");
  }
};

TEST_F(Reports, RestrictionsSelectRows) {
  // Ids are expected in ascending order. Values of one kind widen the selection and different
  // kinds narrow it: en or de gives -2, 7 and 9, of which tag b leaves -2. A category is matched
  // as a prefix, so 01 also finds 0102.
  const struct {
    std::function<void(KvsConfig&)> restrict;
    std::vector<int32_t> ids;
  } cases[] = {
      {[](KvsConfig& c) { KvsRestrictTag(c, "it's"), KvsRestrictTag(c, "c"); }, {7, 9}},
      {[](KvsConfig& c) { KvsRestrictStatus(c, 200), KvsRestrictStatus(c, 304); }, {-2, 9}},
      {[](KvsConfig& c) { KvsRestrictUrl(c, "http://a/_"); }, {3, 7}},
      {[](KvsConfig& c) { KvsRestrictCategory(c, "01"); }, {3, 9}},
      {[](KvsConfig& c) { KvsRestrictLang(c, "en"), KvsRestrictLang(c, "de"), KvsRestrictTag(c, "b"); },
       {-2}},
      {[](KvsConfig& c) { KvsRestrictLang(c, "') OR ('1'='1"); }, {}},
      {[](KvsConfig& c) {
         // The bound itself is excluded: row 3, at exactly 2000, does not match.
         KvsRestrictTime(c, {kTimeBefore, 2000});
       },
       {9}},
      {[](KvsConfig& c) {
         // The later time restriction replaces the earlier one; both together would match nothing.
         KvsRestrictTime(c, {kTimeBefore, 1}), KvsRestrictTime(c, {kTimeAfter, 3000});
       },
       {-2}},
      {[](KvsConfig& c) {
         // Both bounds, 1000 and 2000, belong to the range. The second call leaves that range in
         // force.
         KvsRestrictTime(c, {kTimeBetween, 1000, 2000}), KvsRestrictTime(c, {3, 0});
       },
       {3, 9}},
      {[](KvsConfig& c) {
         // Lists 2200 down to 201 in one condition, so 304 is included and 200 just is not.
         for (int i = 0; i < 2000; ++i) KvsRestrictStatus(c, 2200 - i);
       },
       {-2}},
  };
  for (const auto& test : cases) {
    test.restrict(config);
    EXPECT_EQ(KvsListLimitedUrlIds(worker), test.ids) << "case " << &test - cases;
    // The config outlives the case, so its restrictions have to go before the next one. With none
    // set the result is nullopt, unlike the empty list of a restriction that no row meets.
    KvsResetRestrictions(config);
    EXPECT_EQ(KvsListLimitedUrlIds(worker), std::nullopt);
  }
}

TEST(Restrictions, KeepTheLastValuesForTheCacheFiles) {
  KvsConfig config;
  KvsRestrictTag(config, "01");
  KvsRestrictTag(config, "02");
  KvsRestrictCategory(config, "03");
  KvsRestrictUrl(config, "http://u@h:81/docs/%");
  // The site runs up to the slash after the host, user and port included, and its CRC32 is kept as
  // a signed number.
  EXPECT_EQ(config.site_limit, static_cast<int32_t>(KvsComputeCrc32("http://u@h:81/")));
  KvsResetUrlRestriction(config);
  EXPECT_EQ(config.cache_tag_limit + config.cache_category_limit + config.url_limit, "0203");
  EXPECT_EQ(config.site_limit, 0);
  EXPECT_EQ(KvsRestrictTime(config, {0, 1}), -1);
}

TEST(Restrictions, GiveASiteOnlyForAPatternOfOneSite) {
  const std::pair<const char*, const char*> patterns[] = {
      {"http://h/%", "http://h/"},  {"http://h/_%", "http://h/"}, {"/docs/%", nullptr},
      {"http://%/docs/%", nullptr}, {"http://h_/", nullptr},      {"%://h/", nullptr},
      {"http://u_@h/", nullptr},    {"http://h:8%/", nullptr},
  };
  for (const auto& [pattern, site] : patterns) {
    KvsConfig config;
    // Sets a site first, so that a pattern without one is seen to clear it. The condition itself
    // keeps both patterns, joined by OR.
    KvsRestrictUrl(config, "http://other/");
    KvsRestrictUrl(config, pattern);
    EXPECT_EQ(config.site_limit, site ? static_cast<int32_t>(KvsComputeCrc32(site)) : 0) << pattern;
    EXPECT_THAT(config.url_limit, testing::EndsWith(std::string(" OR url.url LIKE '") + pattern + "')"));
  }
}

TEST_F(Reports, CountStatusesBeforeAndAfterAnExpiry) {
  Texts lines;
  config.stat_func = [&](int, int status, int due, int total, std::string_view name) {
    lines.push_back(KvsFormat("%d %d/%d ", status, due, total).append(status == 0 ? "" : name));
  };
  ASSERT_EQ(KvsReportStatusCounts(worker), kDone);
  // The closing line, with status -1, adds up the others: 2 due of 4.
  EXPECT_THAT(lines, ElementsAre("0 2/2 ", "200 0/1 OK", "304 0/1 Not Modified", "-1 2/4 "));

  lines.clear();
  KvsRestrictLang(config, "en");
  KvsRestrictTime(config, {kTimeAfter, 9000});  // Applies to neither.
  ASSERT_EQ(KvsExpireUrls(worker), kDone);
  ASSERT_EQ(KvsReportStatusCounts(worker), kDone);
  // Language en selects rows 7 and 9. Expiring makes 9 due as well, while -2 keeps its time.
  EXPECT_THAT(lines, ElementsAre("0 1/1 ", "200 1/1 OK", "-1 2/2 "));
  EXPECT_THAT(Rows("SELECT rec_id FROM url WHERE next_index_time=2147483647"), ElementsAre("-2"));
}

TEST_F(Reports, ListReferrersAndModifiedUrls) {
  Texts lines;
  config.referrer_func = [&](int status, std::string_view url, std::string_view referrer) {
    lines.push_back(KvsFormat("%d ", status).append(url).append(" from ").append(referrer));
  };
  KvsRestrictLang(config, "en");
  ASSERT_EQ(KvsReportReferrers(worker), kDone);
  // Row 9 has no referrer row and is left out. The restriction applies to the URL and not to its
  // referrer, which is in ru.
  EXPECT_THAT(lines, ElementsAre("0 http://a/y from http://a/x"));

  EXPECT_THAT(KvsListModifiedUrls(worker, "http://a/", 2000).value(),
              UnorderedElementsAre(testing::FieldsAre("http://a/x", 0), testing::FieldsAre("http://a/y", 0)));
  EXPECT_THAT(KvsListModifiedUrls(worker, "http://b", 0).value(),
              ElementsAre(testing::FieldsAre("http://b:81/", 304)));
}

TEST_F(Reports, ListTheUrlsOfASiteInBatches) {
  Rows("INSERT INTO url (url) VALUES ('http://a:81/'),('http://ab/')");
  EXPECT_THAT(KvsListSiteUrls(worker, "http://a/", "", 2).value(), ElementsAre("http://a/", "http://a/x"));
  // Listing goes on after the URL given, which is not repeated, and an empty list marks the end.
  // Another port or a longer host name is another site.
  EXPECT_THAT(KvsListSiteUrls(worker, "http://a/", "http://a/x", 2).value(), ElementsAre("http://a/y"));
  EXPECT_THAT(KvsListSiteUrls(worker, "http://a/", "http://a/y", 2).value(), IsEmpty());
}

TEST_F(Reports, PrintHostsByTheirChecksums) {
  Rows("INSERT INTO url (url) VALUES ('file:/etc/')");
  testing::internal::CaptureStdout();
  EXPECT_EQ(KvsPrintHostCounts(worker), kDone);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "00000000 1/5\nDFD63C13 1/5\nE8B7BE43 3/5\n");
}

TEST_F(Reports, TellAFailureFromAnEmptyAnswer) {
  Rows("DROP TABLE url");
  config.stat_func = [](int, int, int, int, std::string_view) { ADD_FAILURE(); };
  // Without a restriction the list would be nullopt anyway, so one is needed to show the failed
  // query.
  KvsRestrictStatus(config, 0);
  EXPECT_EQ(KvsListLimitedUrlIds(worker), std::nullopt);
  EXPECT_FALSE(KvsListModifiedUrls(worker, "", 0));
  EXPECT_FALSE(KvsListSiteUrls(worker, "http://a/", "", 1));
  for (const auto report :
       {KvsPrintHostCounts, KvsReportStatusCounts, KvsReportReferrers, KvsRemoveLimitedUrls}) {
    EXPECT_EQ(report(worker), kFailed);
  }
}

}  // namespace
}  // namespace quorvant
