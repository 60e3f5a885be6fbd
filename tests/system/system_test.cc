// Each program is killed in the middle of its work and set going again as docs/collector.md says.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "engine/core/base/text.h"
#include "tests/support/installation.h"

namespace quorvant {
namespace {

using testing::IsSupersetOf;

constexpr int kPages = 120;
constexpr size_t kPagesBeforeTheKill = 20;
// What Process::Wait() returns for a killed program, 128 + 9 = 137.
constexpr int kKilled = 128 + SIGKILL;
// Makes the pages that still have status 0 due at once, so that the next indexer need not wait for
// a time that an earlier one left there.
constexpr char kEndLeases[] = "UPDATE url SET next_index_time=0 WHERE status=0";

// Returns the pages that are indexed by then.
std::set<std::string> WaitForProgress(Installation& system) {
  std::set<std::string> urls;
  // The set is assigned inside the condition, so the caller gets the very one that reached the
  // threshold.
  Require(WaitUntil([&] { return (urls = system.IndexedUrls()).size() >= kPagesBeforeTheKill; }),
          "No progress");
  return urls;
}

// The common word shows that no page is missing. Each page's own word has to find that page and no
// other, which shows that entries were not mixed up.
void ExpectWholeSite(const Installation& system, const GatedSite& site) {
  EXPECT_EQ(system.Find("common"), site.Urls());
  for (int page = 0; page < kPages; ++page) {
    EXPECT_EQ(system.Find(GatedSite::OwnWord(page)), std::set{site.Url(page)});
  }
}

TEST(KilledCollector, KeepsWhatItWroteAndTheRestCanBeIndexedAgain) {
  GatedSite site(kPages);
  Installation system(site, "cache");
  // Taken before the indexer starts, so that the update further down covers the pages of this
  // whole run.
  const std::string start = system.database.Value("SELECT UNIX_TIMESTAMP()");
  const auto indexer = system.StartIndexer();
  const std::set<std::string> sent = WaitForProgress(system);
  system.collector->process().Signal(SIGHUP);
  // Waits for the second such line, so that the collector has gone over to new logs before it is
  // stopped.
  ASSERT_TRUE(system.collector->WaitForLine("Open logs", 2));

  // What is sent to a stopped collector is certain to die with it.
  system.collector->process().Signal(SIGSTOP);
  site.Open();
  // A stopped process keeps its sockets open, so the indexer can still write into their buffers
  // and end well.
  ASSERT_EQ(indexer->Wait(), 0);
  system.collector->process().Signal(SIGKILL);
  ASSERT_EQ(system.collector->process().Wait(), kKilled);

  // A killed collector leaves its pid file behind. remove() is false when there was none, so this
  // checks that too.
  ASSERT_TRUE(std::filesystem::remove(system.directory / "quorvant.pid"));
  system.collector.emplace(system.directory.path(), system.collector_port);
  system.Merge();
  EXPECT_THAT(system.Find("common"), IsSupersetOf(sent));
  // Proves that something was in fact lost. Otherwise the repair below would have nothing to show.
  EXPECT_LT(system.Find("common").size(), kPages);

  // The database still counts the lost pages as indexed. Resetting the checksum too lets pages
  // with unchanged contents be indexed once more.
  system.database.Query("UPDATE url SET status=0, crc32=0, next_index_time=0 WHERE last_index_time>=" +
                        start);
  system.Index();
  system.Merge();
  ExpectWholeSite(system, site);
}

TEST(KilledCollector, StopsItsIndexer) {
  GatedSite site(kPages);
  Installation system(site, "cache");
  const auto indexer = system.StartIndexer();
  WaitForProgress(system);
  system.collector.reset();
  // The site opens only after the collector has gone, so that the indexer still has pages to send
  // and meets the broken connection.
  site.Open();
  EXPECT_EQ(indexer->Wait(), 1);
  EXPECT_THAT(indexer->Errors(), testing::HasSubstr("Can't write to logd"));
}

TEST(KilledMerge, IsSimplyRunAgain) {
  GatedSite site(kPages);
  site.Open();
  Installation system(site, "cache");
  system.Index();
  system.collector->Rotate();
  // Kills two merges, each as soon as its sign exists. The second one, and then the full merge,
  // start from whatever the one before left behind.
  for (const char* sign_of_work : {"splitter/del.log", "tree"}) {
    const auto merge = system.StartMerge();
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(system.directory / sign_of_work); }));
    merge->Signal(SIGKILL);
    ASSERT_EQ(merge->Wait(), kKilled);
  }
  system.Merge();
  ExpectWholeSite(system, site);
}

class InEachStorage : public testing::TestWithParam<const char*> {};
// The prefix is empty, so the storage mode alone tells the tests apart, as in
// "AKilledIndexerLosesNothing/cache".
INSTANTIATE_TEST_SUITE_P(, InEachStorage, testing::Values("cache", "single"),
                         [](const auto& mode) { return std::string(mode.param); });

TEST_P(InEachStorage, AKilledIndexerLosesNothing) {
  GatedSite site(kPages);
  Installation system(site, GetParam());
  const auto indexer = system.StartIndexer();
  WaitForProgress(system);
  indexer->Signal(SIGKILL);
  ASSERT_EQ(indexer->Wait(), kKilled);
  system.Merge();
  // A superset is enough: a page may have its words stored without being marked as indexed yet.
  EXPECT_THAT(system.Find("common"), IsSupersetOf(system.IndexedUrls()));

  site.Open();
  system.database.Query(kEndLeases);
  system.Index();
  system.Merge();
  ExpectWholeSite(system, site);
}

TEST_P(InEachStorage, AKilledDatabaseLosesNothing) {
  MariaDbServer server;
  GatedSite site(kPages);
  Installation system(site, GetParam(), server);
  const auto indexer = system.StartIndexer();
  const std::set<std::string> before = WaitForProgress(system);
  server.Kill();
  server.Start();
  // Pages that counted as indexed before the kill must still do so after the restart.
  EXPECT_THAT(system.IndexedUrls(), IsSupersetOf(before));

  // The indexer goes on if the server was back within its pause, and else fails.
  site.Open();
  if (indexer->Wait() != 0) {
    system.database.Query(kEndLeases);
    system.Index();
  }
  system.Merge();
  ExpectWholeSite(system, site);
}

TEST_P(InEachStorage, ThreeIndexersGiveTheResultsOfOne) {
  constexpr int kThreeBatches = 600;
  GatedSite site(kThreeBatches);
  Installation three(site, GetParam());
  std::vector<std::unique_ptr<Process>> indexers;
  for (int started = 1; started <= 3; ++started) {
    indexers.push_back(three.StartIndexer());
    // Each indexer must have a request held before the next one starts, so that all three are at
    // work when the site opens.
    ASSERT_TRUE(site.WaitForHeldRequests(started));
  }
  site.Open();
  for (const auto& indexer : indexers) ASSERT_EQ(indexer->Wait(), 0) << indexer->Errors();
  const std::string requests = site.server().AccessLog();
  // The log has a line for each request, so 600 pages may give at most 601.
  EXPECT_LE(std::count(requests.begin(), requests.end(), '\n'), 1 + kThreeBatches)
      << "a page was fetched twice";
  three.Merge();

  // A second installation indexes the same site with a single indexer, and its results are the
  // reference.
  Installation one(site, GetParam());
  one.Index();
  one.Merge();
  EXPECT_EQ(one.Find("common"), site.Urls());
  for (const char* query : {"common", "even", "plain odd", "ownb", "ownfjj"}) {
    EXPECT_EQ(three.Search(query), one.Search(query)) << query;
  }
}

}  // namespace
}  // namespace quorvant
