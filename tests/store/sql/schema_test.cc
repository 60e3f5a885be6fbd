// The keys of sql/schema.sql against the statements that the engine sends for every document.
#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/targets.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using Schema = SqlTest;

/// The rows that the worker's connection has read by walking a table or a key.
int64_t RowsWalked(KvsWorker& worker) {
  int64_t sum = 0;
  // The pattern covers both `Handler_read_next`, steps along a key, and `Handler_read_rnd_next`,
  // steps through a table. The counters belong to the session, so the query must run on the
  // worker's own connection.
  for (const KvsDbRow& row : KvsDbQuery(worker, "SHOW SESSION STATUS LIKE 'Handler_read%next'"))
    sum += row.Long(1);
  return sum;
}

TEST_F(Schema, NothingThatADocumentNeedsScansATable) {
  // Each table gets 1000 rows. In `url` just the first two are due, so the selection of targets
  // has little to read if it uses a key.
  for (const char* rows :
       {"url (url,crc32,docsize,status,next_index_time) SELECT seq,seq,9,200,IF(seq<3,0,2147483647)",
        "dict SELECT seq,seq,1", "dict4 SELECT seq,seq,1", "ndict SELECT seq,seq,1",
        "ndict4 SELECT seq,seq,1", "crossdict SELECT seq,seq,seq,1", "ncrossdict SELECT seq,seq,seq,1",
        "robots SELECT seq,'/'", "spell SELECT seq,'',''"}) {
    Rows(KvsFormat("INSERT INTO %s FROM seq_1_to_1000", rows));
  }
  config.CrossWords = true;
  worker.words = {{2, "word"}};
  // The link leads to `7`, the url of an existing row, so that the target is found and the word
  // stored.
  worker.cross_words = {{32, "link", "7"}};

  EXPECT_TRUE(KvsTakeNextTarget(worker, kFlagOrderByHops));
  // Each row has a checksum of its own, so the search for an original must come to row 500. The
  // callback accepts whatever it is offered.
  EXPECT_EQ(KvsFindOriginal(worker, 500, 9, "", [](int32_t, std::string_view) { return true; }), 500);
  EXPECT_EQ(KvsRemoveHostRobotRules(worker, "5"), kDone);
  // The table names depend on the mode, so the statements are repeated for each of these modes to
  // reach the keys of their tables.
  for (const KvsDbMode mode : {kModeSingle, kModeMulti, kModeCrc, kModeCrcMulti}) {
    config.DBMode = mode;
    EXPECT_EQ(KvsSaveDocumentWords(worker, 5, 0, "", ""), kDone);
    EXPECT_EQ(KvsSaveCrossWords(worker, 5), kDone);
    EXPECT_EQ(KvsRemoveUrl(worker, 6), kDone);
  }
  for (const char* lookup :
       {"dict WHERE word='77'", "dict4 WHERE word='77'", "crossdict WHERE word='77'", "spell WHERE word='77'",
        "ndict WHERE word_id=77", "ndict4 WHERE word_id=77", "ncrossdict WHERE word_id=77"}) {
    // Besides using the key, each lookup must find its single row, so a wrong query cannot pass
    // for a cheap one.
    EXPECT_EQ(KvsDbQuery(worker, KvsFormat("SELECT * FROM %s", lookup)).size(), 1U) << lookup;
  }
  // The limit is for the sum of all statements above. One scan of a filled table would add about
  // 1000 and break it.
  EXPECT_LT(RowsWalked(worker), 500);
}

}  // namespace
}  // namespace quorvant
