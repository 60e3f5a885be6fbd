/*
 * Tests searching over the cache files and over the saved result file, partly against SQL tables
 * that hold the same pages. The first fixture writes two word files by hand and searches them
 * directly; the second inherits it, because a saved result answers a query only after its words
 * are checked against those same files. The last fixture goes the whole way instead: words are
 * stored, their logs closed and merged, and then searched. State passes through the worker and the
 * config, where a search leaves its total and word statistics, so the order of steps within a test
 * matters.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "engine/core/base/crc32.h"
#include "engine/core/base/text.h"
#include "engine/core/url/url.h"
#include "engine/store/cache/client.h"
#include "engine/store/search/cache_lookup.h"
#include "engine/store/search/result_cache.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/word_tables.h"
#include "tests/store/cache/faults.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"
#include "tests/support/process.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// A word's file is named by its number with the low 12 bits cleared, under directories made from
// the first two hex digits and the third: 9E5E43A8 lies in tree/9E/5/9E5E4000.
constexpr int64_t kCat = 0x9E5E43A8;
constexpr int64_t kDog = 0x812C397D;
constexpr char kCatFile[] = "tree/9E/5/9E5E4000";
constexpr char kDogFile[] = "tree/81/2/812C3000";

class CacheSearchTest : public testing::Test {
 protected:
  // A file starts with the number of table rows and a version. Each row gives a word, a weight,
  // and the offset and length in bytes of its records, counted from the end of the table. A record
  // is five 4-byte integers, so the row with offset 40 and length 40 covers documents -5 and 2.
  // Document 9 belongs to the neighbouring word kCat - 1 and must not turn up for "cat".
  CacheSearchTest() {
    engine_.config.VarDir = var_.path();
    // Records are: document, count, site, category, tag.
    var_.Put(kCatFile, Integers({4, 15, /**/ kCat - 1, 2, 0, 20, /**/ kCat, 2, 20, 20, /**/ kCat, 3, 40, 40,
                                 /**/ kCat, 4, 80, 20}) +
                           Integers({9, 1, 0, 0, 0}) + Integers({3, 1, 50, 0x02080000, 0}) +
                           Integers({-5, 2, 50, 0x04000000, 0x02000000, /**/ 2, 3, 60, 0x02000000, 0}) +
                           Integers({2, 4, 60, 0x02000000, 0}));
    // The version here is 0, which is read as well as the 15 above.
    var_.Put(kDogFile, Integers({1, 0, kDog, 2, 0, 40, /**/ 2, 1, 60, 0, 0, /**/ 4, 1, 70, 0, 0}));
  }

  // The ids keep the order of the search, ascending and signed, so -5 comes before 2. The total
  // must equal the number of hits, with a document counted once however many records it has.
  std::vector<int> Find(std::string_view query) {
    std::vector<int> ids;
    for (const KvsHit& hit : KvsSearchCacheFiles(worker_, query)) ids.push_back(hit.url_id);
    EXPECT_EQ(worker_.found, ids.size());
    return ids;
  }

  WorkDirectory var_;
  TestEngine engine_;
  KvsWorker& worker_ = engine_.worker;
};

TEST_F(CacheSearchTest, JoinsTheEntriesOfAllWordsByDocument) {
  // Document 2 has cat with weights 3 and 4 and counts 3 and 4, and dog with weight 2 and count 1.
  // Its rating packs 2 words, the weight sum 9 and the count sum 8 into descending bytes.
  EXPECT_THAT(KvsSearchCacheFiles(worker_, "cat dog"),
              ElementsAre(KvsHit{2, 2 << 24 | 9 << 16 | 8 << 8, 3, 2}));
  // The statistics count records, not documents: cat has four records in three documents.
  EXPECT_EQ(worker_.wordinfo, " cat: 4 dog: 2");
  EXPECT_THAT(Find("cat bird"), IsEmpty());
  worker_.search_mode = kSearchAny;
  EXPECT_THAT(Find("dog bird cat"), ElementsAre(-5, 2, 3, 4));
  // Words are noted in query order, and bird, which has no file, is not noted at all.
  EXPECT_EQ(worker_.wordinfo, " dog: 2 cat: 4");
}

TEST_F(CacheSearchTest, AppliesWeightsAndRestrictions) {
  // These weights drop document 3, whose only cat record stands under weight 2, while weights 3
  // and 4 still count.
  worker_.weights = "0F";
  EXPECT_THAT(Find("cat"), ElementsAre(-5, 2));
  worker_.weights.reset();
  // Limits add up until they are cleared. Category 01 keeps documents 2 and 3, site 50 then leaves
  // 3, and with the category cleared, tag 01 leaves -5. Both dog documents are on other sites, so
  // the last query finds nothing.
  engine_.config.cache_category_limit = "01";
  EXPECT_THAT(Find("cat"), ElementsAre(2, 3));
  engine_.config.site_limit = 50;
  EXPECT_THAT(Find("cat"), ElementsAre(3));
  engine_.config.cache_category_limit = "";
  engine_.config.cache_tag_limit = "01";
  EXPECT_THAT(Find("cat"), ElementsAre(-5));
  EXPECT_THAT(Find("dog cat"), IsEmpty());
  EXPECT_EQ(worker_.wordinfo, "");
}

TEST_F(CacheSearchTest, PassesOverAWordWhoseFileIsDamaged) {
  worker_.search_mode = kSearchAny;
  const std::string sound = var_.Get(kCatFile);
  // The cases are a file one byte short, an unknown version, and a file that is whole but holds
  // dog's table under cat's name. Each costs only the damaged word: dog's documents are still
  // found.
  const std::pair<std::string, std::string> cases[] = {
      {sound.substr(0, sound.size() - 1), "Error reading cache file " + var_.path() + kCatFile + "\n"},
      {Integers({4, 7}) + sound.substr(8), "Incorect cache file version\n"},
      {var_.Get(kDogFile), "Error reading cache file " + var_.path() + kCatFile + "\n"},
  };
  for (const auto& [contents, message] : cases) {
    var_.Put(kCatFile, contents);
    testing::internal::CaptureStderr();
    EXPECT_THAT(Find("cat dog"), ElementsAre(2, 4));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    EXPECT_EQ(worker_.wordinfo, " dog: 2");
  }
}

class ResultCacheTest : public CacheSearchTest {
 protected:
  ResultCacheTest() {
    engine_.config.DBMode = kModeCache;
    // The default query "cat" of Page() is answered only if the statistics written to the file
    // name that word.
    worker_.wordinfo = " cat: 9";
  }

  // Documents 1 to `count`, the best last.
  static std::vector<KvsHit> Hits(int count) {
    // Ratings rise with the id, so the writer has to reverse this order: of 15 hits, document 15
    // comes first.
    std::vector<KvsHit> hits;
    for (int id = 1; id <= count; ++id) hits.push_back({id, static_cast<uint32_t>(id), 2, 1});
    return hits;
  }

  Outcome Write(int count) const {
    std::vector<KvsHit> hits = Hits(count);
    return Observe([&] { return KvsWriteResultCache(worker_, path_, hits); });
  }

  // The first document of a page and the number of its documents; both 0 for a miss.
  std::pair<int, size_t> Page(int number, int size, std::string_view query = "cat") {
    worker_.page_number = number;
    worker_.page_size = size;
    const auto hits = KvsReadResultCache(worker_, path_, query);
    if (!hits) return {0, 0};
    // at(0) throws on an empty vector, so a hit in the result cache must hold at least one
    // document.
    return {hits->at(0).url_id, hits->size()};
  }

  // The base class is built first, so var_ is ready when this initializer uses it.
  const std::string path_ = var_.path() + "cache/file";
};

TEST_F(ResultCacheTest, EverySettingThatChangesTheHitsChangesTheName) {
  KvsConfig& config = engine_.config;
  config.category_limit = "c", config.lang_limit = "l", config.tag_limit = "t", config.status_limit = "s";
  config.url_limit = "u", config.time_limit = "m", config.cache_category_limit = "01",
  config.cache_tag_limit = "02";
  config.site_limit = -3;
  worker_.search_mode = kSearchAny;
  worker_.page_number = 4;
  // The first half of the name hashes the settings, the second is the number of "cat". The page
  // number 4 is in neither, so all pages of one query share a file.
  const std::string plain = KvsResultCachePath(worker_, "cat");
  EXPECT_EQ(plain, var_.path() + KvsFormat("cache/%08X.9E5E43A8", KvsComputeCrc32("c l t s u m 01 02 -3 1")));

  std::set<std::string> paths;
  for (const KvsWordMatch match : {kMatchWhole, kMatchPrefix, kMatchSuffix}) {
    // Unset weights and an empty string must give different names too, which makes twelve distinct
    // paths in all.
    for (const auto& weights : std::vector<std::optional<std::string>>{std::nullopt, "", "1", "0F"}) {
      worker_.word_match = match;
      worker_.weights = weights;
      EXPECT_TRUE(paths.insert(KvsResultCachePath(worker_, "cat")).second);
    }
  }
}

// The file is a 4-byte total, the statistics padded with zeros to 1024 bytes (7 characters and
// 1017 zeros here), then 12 bytes for each hit, best first. The last two fields of a hit share one
// integer, so 2 and 1 become 0x10002.
TEST_F(ResultCacheTest, WritesTheTotalTheStatisticsAndTheRankedHits) {
  worker_.wordinfo = " cat: 2";
  EXPECT_EQ(Write(2).errors, "write to " + path_ + "\nfound:2\n");
  EXPECT_THAT(var_.Files("cache"),
              ElementsAre(Pair("file", Integers({2}) + " cat: 2" + std::string(1017, '\0') +
                                           Integers({2, 2, 0x10002, /**/ 1, 1, 0x10002}))));
  worker_.wordinfo.clear();
  EXPECT_THAT(Page(0, 20), Pair(2, 2));
  EXPECT_EQ(worker_.found, 2);
  EXPECT_EQ(worker_.wordinfo, " cat: 2");
}

// The words noted in the file must match the query's words in order, with none left over. In cache
// mode a query word may go unnoted if it has no cache file; in crc mode every word must be noted,
// even with a count of 0, and the notes have another format.
TEST_F(ResultCacheTest, AnswersOnlyAQueryWhoseWordsItsHeadNames) {
  engine_.config.MaxWordLength = 4;  // Leaves out "horse", which the statistics note first.
  const struct {
    KvsDbMode mode;
    const char* wordinfo;
    const char* query;
    bool answers;
  } cases[] = {
      {kModeCache, " cat: 9", "cat", true},
      {kModeCache, " cat: 9", "dog", false},
      {kModeCache, " cat: 9", "ca", false},
      {kModeCache, " cat: 9", "cat dog", false},       // dog has a cache file, so its hits would be named.
      {kModeCache, " cat: 9", "bird cat bird", true},  // bird has none.
      {kModeCache, " cat: 9 dog: 0", "cat dog", true},
      {kModeCache, " cat: 9 dog: 0", "dog cat", false},
      {kModeCache, " cat: 9 dog: 0", "cat", false},
      {kModeCache, " horse :stopword cat: 9", "horse cat", true},
      {kModeCache, " horse :stopword cat: 9", "cat", false},
      {kModeCache, " cat: 9", "horse cat", false},
      {kModeCrc, " cat : 9,  bird : 0", "cat bird", true},
      {kModeCrc, " cat : 9,  bird : 0", "bird cat", false},
      {kModeCrc, " cat : 9", "cat bird", false},
      {kModeCrc, " cat : 9,  bird : 0", "cat", false},
      {kModeCrc, " horse :stopword,  cat : 9", "horse cat", true},
      {kModeCrc, " cat : 9", "horse cat", false},
      {kModeCrc, " cat: 9", "cat", false},
      {kModeCrc, " cat : 9x", "cat", false},
      {kModeCrc, " cat : ", "cat", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << test.mode << ", '" << test.wordinfo << "' for " << test.query);
    engine_.config.DBMode = test.mode;
    worker_.wordinfo = test.wordinfo;
    Write(3);
    // These values can survive only if a miss leaves the worker untouched; the statistics for the
    // file had to be set before Write().
    worker_.found = -1;
    worker_.wordinfo = "before";
    const int first = test.answers ? 3 : 0;
    EXPECT_THAT(Page(0, 20, test.query), Pair(first, first));
    EXPECT_EQ(worker_.found, test.answers ? 3 : -1);
    EXPECT_EQ(worker_.wordinfo, test.answers ? test.wordinfo : "before");
  }
}

TEST_F(ResultCacheTest, ServesOnlyPagesThatItHoldsWhole) {
  EXPECT_THAT(Page(0, 20), Pair(0, 0));
  Write(1500);
  // Only the best 1000 hits are stored, but the total stays 1500. Page 49 starts at hit 980, which
  // is document 1500 - 980 = 520. Page 33 of 30 needs hits 990 to 1019, so it is a miss and not a
  // short page.
  EXPECT_EQ(var_.Get("cache/file").size(), 1028 + 12000);
  EXPECT_THAT(Page(49, 20), Pair(520, 20));
  EXPECT_EQ(worker_.found, 1500);
  EXPECT_THAT(Page(33, 30), Pair(0, 0));
  EXPECT_THAT(Page(-1, 20), Pair(0, 0));
  Write(15);
  // Here the file holds all 15 hits, so a short last page is complete. A page past the end gives
  // the last document alone.
  EXPECT_THAT(Page(1, 10), Pair(5, 5));
  EXPECT_THAT(Page(5, 10), Pair(1, 1));
  // Without its last byte the file has 14 whole hits: enough for the first ten, but not for the
  // second page.
  std::filesystem::resize_file(path_, 1028 + 12 * 15 - 1);
  EXPECT_THAT(Page(0, 10), Pair(15, 10));
  EXPECT_THAT(Page(1, 10), Pair(0, 0));
}

TEST_F(ResultCacheTest, AFailedWriteLeavesNoFile) {
  const Outcome outcome = Observe([&] {
    std::vector<KvsHit> hits = Hits(100);
    // The limit leaves room for the 1028 bytes of the head and six hits, so the write fails
    // partway through the hits.
    const FileSizeLimit limit(1100);
    return KvsWriteResultCache(worker_, path_, hits);
  });
  EXPECT_EQ(outcome.errors, "write to " + path_ + "\nFile too large\n");
  EXPECT_THAT(var_.Files("cache"), IsEmpty());
}

TEST_F(ResultCacheTest, TheBackgroundWriterLeavesTheCallerNoChild) {
  std::vector<KvsHit> hits = Hits(3);
  KvsWriteResultCacheInBackground(worker_, path_, hits);
  EXPECT_EQ(hits, Hits(3));
  // This waits up to 30 seconds. The page is read as soon as the name exists, so the file must
  // already be complete when it appears there.
  for (int tries = 0; tries < 3000 && !std::filesystem::exists(path_); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(Page(0, 20), Pair(3, 3));
  // The structure must start zeroed, since waitid() fails without filling it in when there are no
  // children. WNOWAIT leaves an ended child in place.
  siginfo_t ended{};
  waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT);
  EXPECT_EQ(ended.si_pid, 0);
}

// Pages of two sites, in the cache files and in the tables of the crc mode.
class SiteRestrictionTest : public testing::Test {
 protected:
  SiteRestrictionTest() {
    const char* const urls[] = {"http://a/docs/1", "http://b/docs/2", "http://a/docs/3"};
    Require(KvsOpenWordLogs(cache_.config, cache_.worker.db.error_text) == kDone, "open the word logs");
    for (int32_t id = 1; const std::string url : urls) {
      database_.Query(KvsFormat("INSERT INTO url (rec_id,url) VALUES (%d,'%s')", id, url.c_str()));
      KvsUrl parts;
      KvsSplitUrl(parts, url);
      // Both engines store the same words under the same ids and sites, so a difference between
      // their results comes from the search.
      for (KvsWorker* worker : {&cache_.worker, &crc_.worker}) {
        worker->words = {{2, "page"}};
        Require(KvsSaveDocumentWords(*worker, id, static_cast<int32_t>(KvsSiteId(parts)), "", "") == kDone,
                "store " + url);
      }
      ++id;
    }
    // The merge is a separate process that sees only what has reached the files, so the logs are
    // closed first.
    KvsCloseWordLogs(cache_.config);
    Require(RunProgram({BuiltProgram("examples/merge"), var_.path(), "1"}).status == 0, "merge");
  }

  static std::vector<int32_t> Find(KvsWorker& worker) {
    testing::internal::CaptureStderr();
    const KvsResultPtr result = KvsRunSearch(worker, "page");
    testing::internal::GetCapturedStderr();
    Require(result != nullptr, worker.db.error_text);
    std::vector<int32_t> ids;
    for (const KvsDocument& document : result->docs) ids.push_back(document.rec_id);
    // Only the set of documents is compared, not their ranking.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  WorkDirectory var_;
  TestDatabase database_;
  // Both engines take their settings from var_ and database_, which therefore have to be declared
  // before them.
  TestEngine cache_{database_.DbAddr() + "DBMode cache\nVarDir " + var_.path()};
  TestEngine crc_{database_.DbAddr() + "DBMode crc"};
};

TEST_F(SiteRestrictionTest, FindsInTheCacheFilesWhatTheTablesGive) {
  // Each step lifts the URL restriction before it adds its own, if any.
  const std::pair<const char*, std::vector<int32_t>> steps[] = {
      {"http://a/%", {1, 3}}, {nullptr, {1, 2, 3}},           {"http://%/docs/%", {1, 2, 3}},
      {"http://b/%", {2}},    {"http://_/docs/%", {1, 2, 3}},
  };
  for (const auto& [pattern, ids] : steps) {
    SCOPED_TRACE(pattern ? pattern : "none");
    for (KvsConfig* config : {&cache_.config, &crc_.config}) {
      KvsResetUrlRestriction(*config);
      if (pattern) KvsRestrictUrl(*config, pattern);
    }
    // The tables are checked first, which shows that the expected ids are right before the cache
    // files are held to them. In the last step "_" stands for one character, so it matches both
    // hosts.
    EXPECT_EQ(Find(crc_.worker), ids);
    EXPECT_EQ(Find(cache_.worker), ids);
  }
}

}  // namespace
}  // namespace quorvant
