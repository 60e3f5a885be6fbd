// The whole road from a site to an index that can be searched, against what a user would run instead: wget -r
// into an empty directory, then Xapian's omindex on the copy. Both take every page that a link reaches, and
// MariaDB keeps its default durability, so that every commit waits for the disk.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "bench/durable.h"
#include "bench/report.h"
#include "engine/core/base/text.h"
#include "tests/support/mariadb.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

constexpr char kManual[] = "/usr/share/doc/python3.11/html";
constexpr char kManualSources[] = "/usr/share/doc/python3.11/html/_sources";
constexpr int kGeneratedPages = 1000;
constexpr int kWordsPerPage = 200;
constexpr int kChildren = 8;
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

/// The number of files below `root`, and the space that they and their directories take on the disk, which
/// the merge's sync writes out.
std::pair<int, double> TreeOnDisk(const std::string& root) {
  int files = 0;
  double bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat status {};
    if (entry.is_regular_file()) ++files;
    if (lstat(entry.path().c_str(), &status) == 0) bytes += static_cast<double>(status.st_blocks) * 512;
  }
  return {files, bytes};
}

/// Our crawl from empty tables and an empty work directory, and in cache mode the merge. Prints, once, the
/// synced writes and the statements that the crawl made for each page.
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
  const int64_t statements = Status(database, "Questions");
  const std::vector<double> seconds = Time(commands);
  const int64_t pages = KvsToInt(database.Value("SELECT count(*) FROM url WHERE status=200"));
  Require(pages > 0, "The crawl found nothing");
  if (tell) {
    std::printf("    ours: crawl%s = %s s; %lld pages, each with %.2f fsyncs of InnoDB and %.2f statements\n",
                commands.size() > 1 ? " + merge" : "", Parts(seconds).c_str(), static_cast<long long>(pages),
                static_cast<double>(Status(database, "Innodb_data_fsyncs") - fsyncs) / pages,
                static_cast<double>(Status(database, "Questions") - statements) / pages);
    if (commands.size() > 1) {
      const auto [files, bytes] = TreeOnDisk(work.path() + "tree");
      std::printf(
          "    the merge wrote %d cache files; with their directories they take %.1f MiB of the disk\n",
          files, bytes / 1048576.0);
    }
  }
  return Sum(seconds);
}

/// The words of real English text, the sources of the manual, in the order of their names.
std::vector<std::string> ManualWords() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kManualSources)) {
    if (entry.is_regular_file() && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> words;
  for (const std::string& file : files) {
    std::string text = ReadFile(file);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '<' || c == '>' || c == '&'; }, ' ');
    std::string_view rest = text;
    while (const auto word = KvsNextToken(rest, " \t\r\n")) words.emplace_back(*word);
  }
  Require(words.size() >= size_t{kGeneratedPages} * kWordsPerPage, "The manual's sources are missing");
  return words;
}

std::string PageName(int page) { return page == 0 ? "index.html" : KvsFormat("%d.html", page); }

std::string LinkTo(int page) {
  return KvsFormat("<a href=\"/%s\">to %d</a>\n", page == 0 ? "" : PageName(page).c_str(), page);
}

/// Small pages in a tree below index.html, each with a link to its parent and one to the root. Each holds a
/// run of the manual's text, from places spread evenly over it.
void GenerateTextSite(const TempDir& root) {
  const std::vector<std::string> words = ManualWords();
  const size_t spacing = words.size() / kGeneratedPages;
  for (int page = 0; page < kGeneratedPages; ++page) {
    std::string text = KvsFormat("<html><title>Page %d</title><body><p>", page);
    for (int i = 0; i < kWordsPerPage; ++i) text += words[page * spacing + i] + ' ';
    text += "</p>\n";
    for (int child = page * kChildren + 1; child <= (page + 1) * kChildren && child < kGeneratedPages;
         ++child) {
      text += LinkTo(child);
    }
    root.Write(PageName(page), text + LinkTo((page - 1) / kChildren) + LinkTo(0) + "</body></html>\n");
  }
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
  GenerateTextSite(generated);
  RunOn("1,000 small pages of real text against wget -r and omindex", generated.path());
}
