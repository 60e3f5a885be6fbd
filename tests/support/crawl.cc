/*
 * Drives an indexer step by step on its own test database and searches the result. Step turns a
 * failure into an exception, so Run only has to tell kDone from an end of work. Revisit resets the
 * due times in the table and calls Run again.
 */
#include "tests/support/crawl.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/engine.h"

namespace quorvant {
namespace {

constexpr int kMaxSteps = 100000;

KvsStatus Step(KvsWorker& worker, int flags) {
  const KvsStatus result = KvsProcessNextTarget(worker, flags);
  if (result == kFailed) throw std::runtime_error("The step failed: " + KvsDbMessage(worker.db));
  return result;
}

}  // namespace

Crawl::Crawl(std::string_view text) : engine(database.DbAddr().append(text), kFlagQueueStartUrls) {}

int Crawl::Run(int flags) {
  // The initialising step happens once per object and is not counted in the result.
  if (!std::exchange(initialised_, true)) Step(engine.worker, flags | kFlagInit | kFlagQueueStartUrls);
  engine.config.have_targets = true;
  // The step that finds nothing more to do is not counted: three kDone results return 3. The limit
  // keeps an endless crawl from hanging the test.
  for (int steps = 0; steps < kMaxSteps; ++steps) {
    if (Step(engine.worker, flags) != kDone) return steps;
  }
  throw std::runtime_error("The crawl does not end");
}

int Crawl::Revisit(int flags) {
  database.Query("UPDATE url SET next_index_time=0");
  return Run(flags);
}

std::vector<std::string> Crawl::Find(std::string_view query) { return FindUrls(engine.worker, query); }

std::string Crawl::Row(const std::string& url, const std::string& columns) {
  const std::vector<std::string> rows =
      database.Lines("SELECT " + columns + " FROM url WHERE url=" + KvsSqlLiteral(kDbMysql, url));
  return rows.empty() ? "no row" : rows.front();
}

std::vector<std::string> Crawl::Urls() { return database.Lines("SELECT url FROM url ORDER BY url"); }

std::vector<std::string> FindUrls(KvsWorker& worker, std::string_view query) {
  // Puts up to 32767 documents on one page, so that the list is not cut to a usual page.
  worker.page_size = std::numeric_limits<int16_t>::max();
  const KvsResultPtr result = KvsRunSearch(worker, query);
  if (!result) throw std::runtime_error("The search failed: " + KvsDbMessage(worker.db));
  std::vector<std::string> urls;
  for (const KvsDocument& document : result->docs) urls.push_back(document.url);
  std::sort(urls.begin(), urls.end());
  return urls;
}

}  // namespace quorvant
