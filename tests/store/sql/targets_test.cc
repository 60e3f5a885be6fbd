/*
 * Takes targets from the url table until none is due, and checks their order, their leases and
 * what happens on failure. A call to KvsTakeNextTarget either hands out a document from the batch
 * already fetched or selects a new batch and moves its rows into the future. An empty result can
 * mean that nothing is due or that the query failed, so the tests also ask the connection for an
 * error.
 */
#include "engine/store/sql/targets.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <thread>

#include "engine/core/db/db.h"
#include "engine/store/sql/restrictions.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Targets = SqlTest;

std::vector<int32_t> TakeAll(KvsWorker& worker, int flags = 0) {
  std::vector<int32_t> ids;
  while (const std::optional<KvsDocument> target = KvsTakeNextTarget(worker, flags)) {
    ids.push_back(target->rec_id);
    // Ends the loop if leasing fails to work and the same rows keep coming back.
    if (ids.size() > 100000) break;
  }
  // Tells a table with nothing left from a selection that failed, as both end the loop.
  EXPECT_FALSE(KvsDbFailed(worker.db)) << KvsDbMessage(worker.db);
  return ids;
}

TEST_F(Targets, CarryTheirRow) {
  // The last value does not fit in 32 bits and must come through whole.
  Rows(
      "INSERT INTO url (url,rec_id,docsize,status,last_index_time,hops,crc32,last_mod_time) "
      "VALUES ('u',1,2,3,4,5,-6,7000000000)");
  const KvsDocument d = KvsTakeNextTarget(worker, 0).value();
  EXPECT_THAT(
      std::tie(d.url, d.rec_id, d.docsize, d.status, d.last_index_time, d.hops, d.crc32, d.last_mod_time),
      testing::FieldsAre("u", 1, 2, 3, 4, 5, -6, 7000000000));
}

TEST_F(Targets, AreLeasedABatchAtATime) {
  Rows("INSERT INTO url (url) SELECT seq FROM seq_1_to_600");
  // A leased row is due again about four hours ahead. Rounding to hours allows for the seconds
  // that the test takes.
  const std::string leased =
      "SELECT count(*) FROM url WHERE round((next_index_time-UNIX_TIMESTAMP())/3600)=4";
  ASSERT_TRUE(KvsTakeNextTarget(worker, 0));
  // The first call fetched 250 rows, so the next 249 come from memory without a statement.
  EXPECT_THAT(Sent([&] {
                for (int i = 1; i < 250; ++i) ASSERT_TRUE(KvsTakeNextTarget(worker, 0));
              }),
              IsEmpty());
  EXPECT_THAT(Rows(leased), ElementsAre("250"));
  // 600 less the 250 already taken. The last batch is a short one of 100.
  EXPECT_EQ(TakeAll(worker).size(), 350U);
  EXPECT_THAT(Rows(leased), ElementsAre("600"));
}

TEST_F(Targets, ComeInTheOrderAskedUnderTheRestrictions) {
  KvsRestrictStatus(config, 0);
  KvsRestrictTime(config, {kTimeAfter, 1});  // Does not apply.
  // By hops alone the order is 2, 1, 3. With both flags the time goes first: row 3 is due at 10,
  // and hops decide between 2 and 1, both due at 20. Row 4 fails the status, and row 5 is not due
  // yet.
  const std::pair<int, std::vector<int32_t>> cases[] = {{kFlagOrderByHops, {2, 1, 3}},
                                                        {kFlagOrderByHops | kFlagOrderByTime, {3, 2, 1}}};
  for (const auto& [flags, ids] : cases) {
    // Replacing the rows also undoes the leases of the previous round.
    Rows(
        "REPLACE INTO url (rec_id,url,next_index_time,hops,status) "
        "VALUES (1,1,20,2,0),(2,2,20,1,0),(3,3,10,3,0),(4,4,0,0,404),(5,5,2147483647,0,0)");
    EXPECT_EQ(TakeAll(worker, flags), ids);
  }
}

TEST_F(Targets, ARobotsFileAtTheRootOfASiteGoesFirstInItsBatch) {
  Rows(
      "INSERT INTO url (rec_id,url,hops) VALUES (1,'https://h/private/x',1),(2,'https://h/robots.txt',0),"
      "(3,'http://h/a',2),(4,'http://h/d/robots.txt',1),(5,'http://o/robots.txt',0),(6,'ftp://f/"
      "robots.txt',0)");
  // Rows 2 and 5 are moved to the front. Row 4 is not at the root and row 6 is an ftp address, so
  // they keep their places among the others.
  EXPECT_THAT(TakeAll(worker), ElementsAre(2, 5, 1, 3, 4, 6));
  // Makes the leased rows due again.
  Rows("UPDATE url SET next_index_time=0");
  EXPECT_THAT(TakeAll(worker, kFlagOrderByHops), ElementsAre(2, 5, 6, 1, 4, 3));
}

TEST_F(Targets, AFailedSelectionIsNotNothingDue) {
  Rows("ALTER TABLE url DROP hops");
  EXPECT_FALSE(KvsTakeNextTarget(worker, 0));
  EXPECT_TRUE(KvsDbFailed(worker.db));
  EXPECT_THAT(KvsDbMessage(worker.db), HasSubstr("Unknown column 'hops'"));
  // While MySQL holds a lock on `url` alone, the session may not read other tables, so this query
  // fails if the lock was kept.
  EXPECT_EQ(KvsDbExecute(worker, "SELECT * FROM dict"), kDone) << "the url table is still locked";
}

TEST_F(Targets, NeverGoToTwoConnections) {
  Rows("INSERT INTO url (rec_id,url) SELECT seq,seq FROM seq_1_to_5000");
  // A second engine with a connection of its own, which competes for the same rows.
  TestEngine other(database.DbAddr());
  std::vector<int32_t> theirs;
  std::thread rival([&] { theirs = TakeAll(other.worker); });
  std::vector<int32_t> ids = TakeAll(worker);
  // `theirs` belongs to the other thread until this returns.
  rival.join();

  ids.insert(ids.end(), theirs.begin(), theirs.end());
  std::sort(ids.begin(), ids.end());
  // A row given to both would appear twice in the sorted list and a lost one would leave a gap, so
  // equality rules out either.
  std::vector<int32_t> each_once(5000);
  std::iota(each_once.begin(), each_once.end(), 1);
  EXPECT_EQ(ids, each_once);
}

}  // namespace
}  // namespace quorvant
