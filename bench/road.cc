// The whole road from a site to an index that can be searched, against what a user would run instead: wget -r
// into an empty directory, then Xapian's omindex on the copy. Both take every page that a link reaches, and
// MariaDB keeps its default durability, so that every commit waits for the disk.
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "bench/durable.h"
#include "bench/report.h"
#include "engine/core/base/text.h"
#include "tests/support/generated_site.h"
#include "tests/support/mariadb.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

constexpr char kManual[] = "/usr/share/doc/python3.11/html";
constexpr int kGeneratedPages = 1000;
constexpr int kWordsPerPage = 200;
constexpr int kPairs = 3;
constexpr int kWgetSawBrokenLink = 8;
// Some pages of the manual are larger than the engine's default.
constexpr char kLargePages[] = "MaxDocSize 8388608\n";

struct Road {
  const char* what;
  const char* mode;
  int workers;  ///< And the merge's threads, in cache mode.
  double target;
};

constexpr Road kRoads[] = {
    {"cache mode, one worker: crawl, then merge", "cache", 1, 1.0},
    {"cache mode, four workers, merge on four threads", "cache", 4, 0.6},
    {"single mode, one worker", "single", 1, 1.2},
};

using Commands = std::vector<std::vector<std::string>>;

// The seconds of each of the programs, run one after the other with nothing left for the disk to write from
// before them.
std::vector<double> Time(const Commands& commands) {
  sync();
  std::vector<double> seconds;
  for (const std::vector<std::string>& command : commands) {
    seconds.push_back(Seconds([&] {
      const RunResult result = RunProgram(command);
      Require(result.status == 0 || (command[0] == "wget" && result.status == kWgetSawBrokenLink),
              command[0] + " failed: " + result.errors);
    }));
  }
  return seconds;
}

double Sum(const std::vector<double>& seconds) {
  return std::accumulate(seconds.begin(), seconds.end(), 0.0);
}

std::string Parts(const std::vector<double>& seconds) {
  std::string text;
  for (const double each : seconds) text += KvsFormat(text.empty() ? "%.2f" : " + %.2f", each);
  return text;
}

double PeerSeconds(const Nginx& site, bool tell) {
  const TempDir directory;
  const std::vector<double> seconds = Time(
      {{"wget", "--no-config", "--no-proxy", "-q", "-r", "-l", "inf", "-P", directory / "copy", site.Url()},
       {"omindex", "--db", directory / "db", "--url", "/", "--stemmer=none", directory / "copy"}});
  if (tell) std::printf("    peer: wget + omindex = %s s\n", Parts(seconds).c_str());
  return Sum(seconds);
}

int64_t Status(TestDatabase& database, const char* counter) {
  return KvsToInt(database.Lines(KvsFormat("SHOW GLOBAL STATUS LIKE '%s'", counter))
                      .at(0)
                      .substr(std::string_view(counter).size() + 1));
}

/// Our crawl from empty tables and an empty work directory, and in cache mode the merge. Prints, once, the
/// synced commits that the crawl made for each page.
double OurSeconds(MariaDbServer& server, const Nginx& site, const Road& road, bool tell) {
  TestDatabase database(server);
  const WorkDirectory work;
  const std::string settings = database.DbAddr() + "DBMode " + road.mode + "\nVarDir " + work.path() + '\n' +
                               kLargePages + "Server " + site.Url() + '\n';
  work.Put("index.conf", settings);
  const std::string workers = std::to_string(road.workers);
  Commands commands = {{BuiltProgram("examples/index"), work.path() + "index.conf", workers}};
  if (std::string_view(road.mode) == "cache")
    commands.push_back({BuiltProgram("examples/merge"), work.path(), workers});

  const int64_t fsyncs = Status(database, "Innodb_data_fsyncs");
  const int64_t commits = Status(database, "Com_commit");
  const std::vector<double> seconds = Time(commands);
  const int64_t pages = KvsToInt(database.Value("SELECT count(*) FROM url WHERE status=200"));
  Require(pages > 0, "The crawl found nothing");
  if (tell) {
    std::printf("    ours: crawl%s = %s s; %lld pages, each with %.2f fsyncs of InnoDB and %.2f COMMITs\n",
                commands.size() > 1 ? " + merge" : "", Parts(seconds).c_str(), static_cast<long long>(pages),
                static_cast<double>(Status(database, "Innodb_data_fsyncs") - fsyncs) / pages,
                static_cast<double>(Status(database, "Com_commit") - commits) / pages);
  }
  return Sum(seconds);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void RunOn(const char* name, const std::string& root) {
  std::printf("-- %s\n", name);
  MariaDbServer& server = DurableServer();
  const Nginx site(root);
  for (const Road& road : kRoads) {
    // In turns, so that a busy spell of the machine falls on both.
    std::vector<double> ratios;
    double ours = 0;
    double peer = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
      peer = PeerSeconds(site, pair == 0);
      ours = OurSeconds(server, site, road, pair == 0);
      ratios.push_back(ours / peer);
    }
    const double ratio = Median(ratios);
    std::printf("%-64s %6.2f      target %6.2f  %s  (ratios", road.what, ratio, road.target,
                ratio <= road.target ? "met   " : "MISSED");
    for (const double each : ratios) std::printf(" %.2f", each);
    std::printf("; last %.3g s against %.3g s)\n", ours, peer);
    std::fflush(stdout);
  }
}

}  // namespace
}  // namespace quorvant

int main() {
  using namespace quorvant;
  RunOn("Python's manual against wget -r and omindex", kManual);
  const TempDir generated;
  GenerateSite(generated, kGeneratedPages, kWordsPerPage);
  RunOn("1,000 generated pages against wget -r and omindex", generated.path());
}
