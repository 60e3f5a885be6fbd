// The cache mode on a real site, Python's documentation behind nginx: the crawl with ispell data beside one
// without, and searches beside those of the crc mode. The whole road against other programs is bench/road.
#include <unistd.h>

#include <deque>
#include <string>

#include "bench/durable.h"
#include "bench/report.h"
#include "engine/engine.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/ispell_files.h"
#include "tests/support/mariadb.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

constexpr char kSite[] = "/usr/share/doc/python3.11/html";
constexpr int kRuns = 3;
constexpr int kLeastPages = 500;
constexpr int kSearchesPerRun = 50;
constexpr const char* kQueries[] = {"the",     "python",     "socket timeout", "list append sort",
                                    "asyncio", "zipimporter"};

// The crawls take the pages and nothing else.
constexpr char kPagesOnly[] = "Allow *.html */\nDisallow *\nMaxDocSize 8388608\n";

// The seconds that a program takes, with nothing left over for the disk to write from what ran before it.
double Time(const std::vector<std::string>& command) {
  sync();
  RunResult result{};
  const double seconds = Seconds([&] { result = RunProgram(command); });
  Require(result.status == 0, command[0] + " failed: " + result.errors);
  return seconds;
}

// One index of the site, from empty tables and an empty work directory.
class Index {
 public:
  Index(const Nginx& site, const std::string& mode)
      : site_(site), settings_(database_.DbAddr() + "DBMode " + mode + "\nVarDir " + var_.path() + '\n') {}

  double Crawl(int workers, const std::string& more_settings = "") {
    var_.Put("index.conf", settings_ + more_settings + kPagesOnly + "Server " + site_.Url() + '\n');
    const double seconds =
        Time({BuiltProgram("examples/index"), var_.path() + "index.conf", std::to_string(workers)});
    Require(std::stoi(database_.Value("SELECT COUNT(*) FROM url WHERE status=200")) >= kLeastPages,
            "The crawl missed pages");
    return seconds;
  }

  double Merge(int threads) const {
    return Time({BuiltProgram("examples/merge"), var_.path(), std::to_string(threads)});
  }

  // The seconds of the best run over all queries. `totals` gets what each of them found.
  double Search(std::vector<int>& totals) const {
    TestEngine engine(settings_);
    const auto search = [&] {
      totals.clear();
      for (const char* query : kQueries) {
        const KvsResultPtr result = KvsRunSearch(engine.worker, query);
        Require(result && result->total > 0, std::string("Nothing found for ") + query);
        totals.push_back(result->total);
      }
    };
    const KvsFd errors(dup(STDERR_FILENO));
    dup2(KvsOpenFile("/dev/null", O_WRONLY).get(), STDERR_FILENO);  // Every search writes a trace line.
    const double seconds = BestOf(kSearchesPerRun, [&] { return Seconds(search); });
    dup2(errors.get(), STDERR_FILENO);
    return seconds;
  }

 private:
  const Nginx& site_;
  TestDatabase database_{DurableServer()};
  WorkDirectory var_;
  std::string settings_;
};

void Run() {
  DurableServer();
  const Nginx site(kSite);
  // All are kept to the end: a file system is slow to hand out the inodes that it has just got back.
  std::deque<Index> indexes;
  const auto fresh = [&](const char* mode) -> Index& { return indexes.emplace_back(site, mode); };

  const double crawl = BestOf(kRuns, [&] { return fresh("cache").Crawl(1); });
  Index& files = indexes.back();
  files.Merge(1);

  std::vector<int> cache_totals;
  std::vector<int> crc_totals;
  const double cache_search = files.Search(cache_totals);
  Index& tables = fresh("crc");
  tables.Crawl(1);
  const double crc_search = tables.Search(crc_totals);
  Require(cache_totals == crc_totals, "The two modes find different documents");
  ReportRatio("Search of the cache files / search in crc mode", cache_search, crc_search, 1);

  const std::string english = EnglishIspell().Directives();
  const double with_ispell = BestOf(kRuns, [&] { return fresh("cache").Crawl(1, english); });
  ReportRatio("Cache-mode crawl with English ispell data / without", with_ispell, crawl, 2);
}

}  // namespace
}  // namespace quorvant

int main() { quorvant::Run(); }
