// What the indexer adds to the database's own work: a crawl of python3.11-doc in single mode, against the
// stock client sending the very same statements. And what four workers gain over one in the SQL modes, on
// that manual and on a generated site.
#include <algorithm>
#include <string>

#include "bench/durable.h"
#include "bench/memory.h"
#include "bench/report.h"
#include "engine/core/base/text.h"
#include "tests/support/generated_site.h"
#include "tests/support/mariadb.h"
#include "tests/support/nginx.h"
#include "tests/support/process.h"

namespace quorvant {
namespace {

constexpr char kSite[] = "/usr/share/doc/python3.11/html";
constexpr int kLeastPages = 500;
constexpr int kRuns = 3;
constexpr int kGeneratedPages = 2000;
constexpr int kWordsPerPage = 200;
constexpr int kManyWorkers = 4;

class Bench {
 public:
  /// Crawls once with the server's log on, and makes a script of what it received.
  Bench() {
    TestDatabase database(server_);
    database.Query("SET GLOBAL log_output='FILE', GLOBAL general_log_file='" + files_ / "log" +
                   "', GLOBAL general_log=1");
    Crawl(database);
    database.Query("SET GLOBAL general_log=0");
    // The engine's quoting leaves no line end in a statement.
    Shell("cd " + files_.path() +
          R"( && LC_ALL=C sed -n 's/^[^A-Z]* Query\t\(.*\)/\1;/p' log | grep -av '^SET GLOBAL' >script)");
    Require(KvsToInt(database.Value("SELECT count(*) FROM url WHERE status=200")) >= kLeastPages,
            "Too few pages");
    index_ = Summary(database);
  }

  double TimeCrawl() {
    return OnNewDatabase([&](const TestDatabase& database) { Crawl(database); });
  }

  double TimeReplay() {
    // --force, because a link that is found again fails with a duplicate key.
    return OnNewDatabase([&](const TestDatabase& database) {
      RunProgram({"sh", "-c",
                  KvsFormat("mariadb --no-defaults --force --binary-mode --default-character-set=binary "
                            "-h127.0.0.1 -P%d -uroot %s <%s",
                            database.port(), database.name().c_str(), (files_ / "script").c_str())});
    });
  }

  double peak_memory() const { return peak_memory_; }

 private:
  static std::string Summary(TestDatabase& database) {
    return database.Value(
        "SELECT (SELECT sum(status) FROM url),count(*),sum(crc32(word)),sum(intag) FROM dict");
  }

  /// Times `work`, which must build the same index as the recorded crawl.
  double OnNewDatabase(const std::function<void(const TestDatabase&)>& work) {
    TestDatabase database(server_);
    const double seconds = Seconds([&] { work(database); });
    Require(Summary(database) == index_, "The index differs from the recorded one");
    database.Query("DROP DATABASE " + database.name());
    return seconds;
  }

  void Crawl(const TestDatabase& database) {
    const std::string settings = database.DbAddr() + "DBMode single\nServer " + nginx_.Url() + "\n";
    const std::string file = files_.Write("index.conf", settings);
    peak_memory_ = std::max(peak_memory_, PeakMemoryOf({BuiltProgram("examples/index"), file}));
  }

  TempDir files_;
  MariaDbServer server_{/*durable=*/true};  // As it is installed.
  Nginx nginx_{kSite};
  std::string index_;
  double peak_memory_ = 0;
};

/// A crawl of `site` from empty tables; the seconds it took, and in `index` what it built.
double TimeWorkers(const Nginx& site, const char* mode, int workers, std::string& index) {
  TestDatabase database(DurableServer());
  const TempDir files;
  const std::string file = files.Write("index.conf", database.DbAddr() + "DBMode " + mode +
                                                         "\nMaxDocSize 8388608\nServer " + site.Url() + '\n');
  const double seconds = Seconds([&] {
    const RunResult run = RunProgram({BuiltProgram("examples/index"), file, std::to_string(workers)});
    Require(run.status == 0, "The crawl failed: " + run.errors);
  });
  index = database.Value("SELECT count(*),sum(crc32),sum(status) FROM url");
  database.Query("DROP DATABASE " + database.name());
  return seconds;
}

/// Four workers against one on the same site, in turns; both must build the same url table.
void ReportWorkers(const char* what, const std::string& root, const char* mode) {
  const Nginx site(root);
  double one = 0;
  double many = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::string index_of_one;
    std::string index_of_many;
    const double seconds_of_one = TimeWorkers(site, mode, 1, index_of_one);
    const double seconds_of_many = TimeWorkers(site, mode, kManyWorkers, index_of_many);
    Require(index_of_one == index_of_many, "Four workers built another url table than one");
    one = run == 0 ? seconds_of_one : std::min(one, seconds_of_one);
    many = run == 0 ? seconds_of_many : std::min(many, seconds_of_many);
  }
  ReportRatio(what, many, one, 0.8);
}

}  // namespace
}  // namespace quorvant

int main() {
  using namespace quorvant;
  Bench bench;
  // In turns, so that a busy spell of the machine falls on both.
  double crawl = bench.TimeCrawl();
  double replay = bench.TimeReplay();
  for (int run = 1; run < kRuns; ++run) {
    crawl = std::min(crawl, bench.TimeCrawl());
    replay = std::min(replay, bench.TimeReplay());
  }
  ReportRatio("crawl in single mode / its statements through the stock client", crawl, replay, 1.3);
  ReportMemory("crawl in single mode, peak memory", bench.peak_memory(), 64);

  const TempDir generated;
  GenerateSite(generated, kGeneratedPages, kWordsPerPage);
  for (const char* mode : {"single", "multi", "crc"}) {
    ReportWorkers(KvsFormat("%s mode, %d generated pages: four workers / one", mode, kGeneratedPages).c_str(),
                  generated.path(), mode);
  }
  ReportWorkers("single mode, Python's manual: four workers / one", kSite, "single");
}
