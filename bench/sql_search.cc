// A search of one to three words against its own statements, sent through the bare client library.

#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/durable.h"
#include "bench/report.h"
#include "bench/texts.h"
#include "engine/core/db/db.h"
#include "engine/core/words/word_list.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {
namespace {

constexpr int kRuns = 300;
constexpr double kTarget = 1.5;

void Fill(KvsWorker& worker) {
  const KvsServer server;
  int32_t id = 0;
  for (const std::vector<std::string>& text : NaturalTexts()) {
    KvsClearWords(worker);
    worker.word_position = 0;
    for (const std::string& word : text) KvsCollectWord(worker, server, word, server.BodyWeight, false);
    ++id;
    if (AddURL(worker, "http://site/" + std::to_string(id), 0, 0, "", "") != kDone ||
        KvsSaveDocumentWords(worker, id, 0, "", "") != kDone) {
      throw std::runtime_error(KvsDbMessage(worker.db));
    }
  }
}

void Search(KvsWorker& worker, const char* query) {
  if (!KvsRunSearch(worker, query)) throw std::runtime_error(KvsDbMessage(worker.db));
}

/// On the worker's own connection, so that the same thread of the server answers both.
void SendBare(MYSQL* connection, const std::vector<std::string>& statements) {
  for (const std::string& statement : statements) {
    if (mysql_query(connection, statement.c_str()) != 0) throw std::runtime_error(mysql_error(connection));
    mysql_free_result(mysql_store_result(connection));
  }
}

void Measure(TestDatabase& database, KvsWorker& worker, const std::string& mode, const char* query) {
  database.RecordStatements();
  Search(worker, query);
  const std::vector<std::string> statements = database.Statements();
  database.Query("SET GLOBAL general_log=0");

  // In turns, so that a busy moment of the machine falls on both.
  double ours = INFINITY;
  double bare = INFINITY;
  for (int run = 0; run < kRuns; ++run) {
    ours = std::min(ours, Seconds([&] { Search(worker, query); }));
    bare = std::min(bare, Seconds([&] { SendBare(worker.db.handle.get(), statements); }));
  }
  ReportRatio(("SQL search, " + mode + ", \"" + query + "\" / its bare statements").c_str(), ours, bare,
              kTarget);
}

void Run() {
  for (const std::string mode : {"single", "crc-multi"}) {
    TestDatabase database(DurableServer());
    TestEngine engine(database.DbAddr() + "DBMode " + mode);
    Fill(engine.worker);
    for (const char* query : kSearchQueries) Measure(database, engine.worker, mode, query);
  }
  // With positions, each occurrence is a hit, and the documents are found by the runs of their words.
  TestDatabase database(DurableServer());
  TestEngine engine(database.DbAddr() + "DBMode single\nPhrase yes");
  Fill(engine.worker);
  engine.worker.search_mode = kSearchPhrase;
  for (const char* query : kSearchQueries) Measure(database, engine.worker, "single, phrases", query);
}

}  // namespace
}  // namespace quorvant

int main() {
  try {
    // Every search writes a trace line there.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) return 1;
    quorvant::Run();
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return 1;
  }
}
