// Whether the cost of a document stays the same as the index grows: crawl and merge in cache mode, on
// generated sites of two sizes.
#include <string>

#include "bench/durable.h"
#include "bench/memory.h"
#include "bench/report.h"
#include "tests/support/collector.h"
#include "tests/support/crawl.h"
#include "tests/support/generated_site.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

constexpr int kSmallSite = 10000;
constexpr int kLargeSite = 100000;
constexpr int kWordsPerPage = 200;

struct Cost {
  double crawl = 0;  ///< Seconds a document.
  double merge = 0;
  double indexer_memory = 0;
  double merge_memory = 0;
};

Cost Measure(int pages) {
  const TempDir root;
  GenerateSite(root, pages, kWordsPerPage);
  const Nginx server(root.path());
  TestDatabase database(DurableServer());
  const WorkDirectory work;
  Collector collector(work.path());
  const std::string settings = database.DbAddr() + collector.LogdAddr() + "DBMode cache\nVarDir " +
                               work.path() + "\nServer " + server.Url() + '\n';
  const std::string file = root.Write("index.conf", settings);

  Cost cost;
  cost.crawl = Seconds([&] {
                 cost.indexer_memory = PeakMemoryOf({BuiltProgram("examples/index"), file});
               }) /
               pages;
  collector.Rotate();
  cost.merge = Seconds([&] {
                 cost.merge_memory = PeakMemoryOf({BuiltProgram("examples/merge"), work.path()});
               }) /
               pages;

  TestEngine engine(settings);
  Require(database.Value("SELECT count(*) FROM url WHERE status=200") == std::to_string(pages) &&
              FindUrls(engine.worker, "page" + std::to_string(pages - 1)).size() == 1,
          "The index is not complete");
  return cost;
}

}  // namespace
}  // namespace quorvant

int main() {
  using namespace quorvant;
  constexpr double kTarget = 1.5;
  DurableServer();
  const Cost small = Measure(kSmallSite);
  const Cost large = Measure(kLargeSite);
  ReportRatio("crawl and merge, time a document at 100,000 / at 10,000", large.crawl + large.merge,
              small.crawl + small.merge, kTarget);
  // The merge has a large fixed cost, which could hide a crawl that slows down.
  ReportRatio("crawl alone, time a document at 100,000 / at 10,000", large.crawl, small.crawl, kTarget);
  ReportMemory("indexer at 100,000 documents, peak memory", large.indexer_memory, 64);
  ReportMemory("merge at 100,000 documents, peak memory", large.merge_memory, 256);
}
