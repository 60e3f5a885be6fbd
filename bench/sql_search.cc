// A search of one to three words against its own statements, sent through the bare client library.

#include <mysql.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/durable.h"
#include "bench/report.h"
#include "engine/core/db/db.h"
#include "engine/core/words/word_list.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {
namespace {

constexpr int kDocuments = 5000;
constexpr int kWordsEach = 150;
constexpr double kVocabulary = 20000;
constexpr int kRuns = 300;
constexpr double kTarget = 1.5;

/// The word wN is about as frequent as the Nth of a natural language: w1 is in nearly every document.
constexpr const char* kQueries[] = {"w1", "w2000", "w1 w2", "w30 w100", "w1 w2 w3", "w1 w30 w2000"};

void Fill(KvsWorker& worker) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> exponent;
  const KvsServer server;
  for (int id = 1; id <= kDocuments; ++id) {
    KvsClearWords(worker);
    for (int i = 0; i < kWordsEach; ++i) {
      const auto rank = static_cast<int>(std::pow(kVocabulary, exponent(random)));
      KvsCollectWord(worker, server, 'w' + std::to_string(rank), server.BodyWeight, false);
    }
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
    for (const char* query : kQueries) Measure(database, engine.worker, mode, query);
  }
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
