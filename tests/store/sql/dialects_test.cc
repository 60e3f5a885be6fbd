// The statements of each database type, as the server's log shows them. It refuses some of them.
#include <gmock/gmock.h>

#include <functional>

#include "engine/core/db/db.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/targets.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

// A database type and the exact statements, in order, that one operation must send under it.
struct Case {
  KvsDbType type;
  std::vector<std::string> statements;
};

// Compares statements as text. One test server receives those of all types, so what it refuses
// also shapes what is sent next.
class Dialects : public SqlTest {
 protected:
  void Check(const std::function<void()>& operation, const std::vector<Case>& cases) {
    for (const Case& expected : cases) {
      config.db_type = expected.type;
      // A fresh connection for each type, so that no lock or transaction begun under the previous
      // one carries over.
      KvsDbDisconnect(worker.db);
      EXPECT_EQ(Sent(operation), expected.statements) << "type " << expected.type;
    }
  }
};

TEST_F(Dialects, StoreWords) {
  // The list has a word with a quote and one with a zero intag, the two entries that the types
  // treat differently.
  worker.words = {{1, "o'k"}, {0, "nil"}, {2, "b"}};
  const auto store = [&] { KvsSaveDocumentWords(worker, 7, 0, "", ""); };
  const std::string remove = "DELETE FROM dict WHERE url_id=7";
  const std::string insert = "INSERT INTO dict (url_id,word,intag) VALUES";
  const std::string escaped = insert + "(7,'o\\'k',1)", doubled = insert + "(7,'o''k',1)",
                    last = insert + "(7,'b',2)";
  // MySQL gets one insert for all words, including the one with intag 0. The other types get an
  // insert for each word and skip that one. A quote is escaped with a backslash for some types and
  // doubled for others, and the delete stands inside the transaction where there is one.
  Check(store, {{kDbMysql, {remove, insert + " (7,'o\\'k',1),(7,'nil',0),(7,'b',2)"}},
                {kDbPgsql, {"BEGIN WORK", remove, escaped, last, "END WORK"}},
                {kDbOracle, {"COMMIT", remove, doubled, last, "COMMIT"}},
                {kDbSapdb, {"COMMIT", remove, doubled, last, "COMMIT"}},
                {kDbMssql, {remove, doubled, last}},
                {kDbUnknown, {remove, escaped, last}}});
  // Without locks the statements stay the same and lose just the transaction around them.
  config.use_locks = false;
  Check(store, {{kDbPgsql, {remove, escaped, last}}});
}

TEST_F(Dialects, StoreCrossWords) {
  config.DBMode = kModeCrc;
  config.UseCRC32UrlId = true;
  // The id is the CRC32 of `123456789`, 3421780262, read as a signed number: minus 2^32 it is
  // -873187034.
  Rows("INSERT INTO url (rec_id,url) VALUES (-873187034,'123456789')");
  worker.cross_words = {{32, "a", "123456789"}};
  const std::string remove = "DELETE FROM ncrossdict WHERE ref_id=7";
  const std::string target = "SELECT rec_id FROM url WHERE url='123456789'";
  const std::string insert = "INSERT INTO ncrossdict (ref_id,url_id,word_id,intag) VALUES";
  const std::string row = "(7,-873187034,-390611389,32)";
  // The target is looked up before the lock. Under LOCK TABLES, MySQL refuses tables that are not
  // named in it, so a read of `url` between lock and unlock would fail.
  Check([&] { KvsSaveCrossWords(worker, 7); },
        {{kDbMysql, {remove, target, "LOCK TABLES ncrossdict WRITE", insert + " " + row, "UNLOCK TABLES"}},
         {kDbPgsql, {remove, target, "BEGIN WORK", insert + row, "END WORK"}},
         {kDbOracle, {remove, target, "COMMIT", insert + row, "COMMIT"}},
         {kDbIbase, {remove, target, insert + row}}});
}

TEST_F(Dialects, WipeWords) {
  // Oracle empties the table with TRUNCATE, SAP DB with a plain delete.
  Check([&] { KvsWipeWordTables(worker); },
        {{kDbOracle, {"TRUNCATE TABLE dict"}}, {kDbSapdb, {"DELETE FROM dict"}}});
}

TEST_F(Dialects, NumberNewRows) {
  // Gives the test server a column to read for kDbMsql, whose ids come from `_seq`.
  Rows("ALTER TABLE url ADD _seq INT DEFAULT 41");
  const auto insert = [](const std::string& columns, const std::string& values) {
    return "INSERT INTO url (" + columns +
           ",crc32,last_index_time,next_index_time,status,tag,category) VALUES (" + values +
           ",0,TIME,TIME,0,'t','c')";
  };
  const auto add = [&] { AddURL(worker, "123456789", 1, 2, "t", "c"); };
  const std::string sequenced = insert("url,referrer,hops,rec_id", "'123456789',1,2,next_url_id.nextval");
  // The order of the cases matters: the insert of the first leaves a row, from which the second
  // reads 41. The sequence types name the next value within the insert and need no query before
  // it.
  Check(add, {{kDbPgsql, {insert("url,referrer,hops", "'123456789',1,2")}},
              {kDbMsql, {"SELECT _seq FROM url", insert("url,referrer,hops,rec_id", "'123456789',1,2,41")}},
              {kDbSolid, {sequenced}},
              {kDbOracle, {sequenced}},
              {kDbSapdb, {sequenced}}});

  // The cut falls behind a quote, and must not part it from its double.
  const std::string head(126, 'u');
  // The url has 130 characters, of which 127 are kept: the 126 letters and the quote. Of the three
  // quotes at the end, two are the doubled one and the third closes the text.
  Check([&] { AddURL(worker, head + "'cut", 1, 2, "t", "c"); },
        {{kDbOracle, {insert("url,referrer,hops,rec_id", "'" + head + "''',1,2,next_url_id.nextval")}}});

  // The id now comes from the url itself, so the sequence is not used, and the url stored under
  // that id is read after the insert.
  config.UseCRC32UrlId = true;
  Check(add, {{kDbOracle,
               {insert("rec_id,url,referrer,hops", "-873187034,'123456789',1,2"),
                "SELECT url FROM url WHERE rec_id=-873187034"}}});
}

TEST_F(Dialects, TakeTargets) {
  // Nothing is due in the empty table, so no statement that leases rows follows the selection.
  const auto take = [&] { KvsTakeNextTarget(worker, 0); };
  const std::string select =
      "SELECT url,rec_id,docsize,status,last_index_time,hops,crc32,last_mod_time FROM url "
      "WHERE next_index_time<=TIME  LIMIT 250";
  // The server does not accept `LOCK url`, so the selection is not sent for kDbPgsql, yet the
  // transaction is still ended. Oracle gets no lock here.
  Check(take, {{kDbMysql, {"LOCK TABLES url WRITE", select, "UNLOCK TABLES"}},
               {kDbPgsql, {"BEGIN WORK", "LOCK url", "END WORK"}},
               {kDbOracle, {select}}});
  // Without the lock there is nothing to refuse, and kDbPgsql gets as far as the selection.
  config.use_locks = false;
  Check(take, {{kDbMysql, {select}}, {kDbPgsql, {select}}});
}

// Needs no server, as it compares text alone. The calls come in another order than any of the
// expected results, which shows that the order of calls does not count.
TEST(DialectRestrictions, AreJoinedInTheirOrders) {
  KvsConfig config;
  config.db_type = kDbPgsql;
  KvsRestrictCategory(config, "01");
  KvsRestrictTime(config, {kTimeBefore, 5});
  KvsRestrictLang(config, "en");
  KvsRestrictStatus(config, 200);
  KvsRestrictStatus(config, 304);
  KvsRestrictUrl(config, "%/");
  KvsRestrictTag(config, "a");
  KvsRestrictTag(config, "b");
  // Two restrictions of one kind widen each other, with OR here and with a list for the status,
  // while different kinds are joined by AND. For kDbPgsql the tag and the url are extended by an
  // empty text before LIKE, the language and the category are not.
  const std::string tag = " AND ((url.tag||'') LIKE 'a' OR (url.tag||'') LIKE 'b')";
  const std::string url = " AND ((url.url||'') LIKE '%/')";
  const std::string status = " AND url.status IN (200,304)";
  const std::string lang = " AND (url.lang LIKE 'en')";
  const std::string time = " AND (url.last_mod_time<5)";
  const std::string category = " AND (url.category LIKE '01%')";
  EXPECT_EQ(KvsJoinRestrictions(config, KvsLimitOrder::kWithoutTime), tag + url + status + lang + category);
  EXPECT_EQ(KvsJoinRestrictions(config, KvsLimitOrder::kWithTime),
            tag + url + status + lang + time + category);
  // The search order differs from the one above in that the status comes before the url.
  EXPECT_EQ(KvsJoinRestrictions(config, KvsLimitOrder::kSearch), tag + status + url + lang + time + category);
}

}  // namespace
}  // namespace quorvant
