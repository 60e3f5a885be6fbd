// Runs examples/index, so that ThreadSanitizer sees the engine as a real driving program uses it.
#include <gmock/gmock.h>

#include "engine/engine.h"
#include "tests/support/collector.h"
#include "tests/support/crawl.h"
#include "tests/support/generated_site.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::HasSubstr;
using testing::SizeIs;
using Lines = std::vector<std::string>;

constexpr int kPages = 300;  // More than one batch of targets.

class Workers : public testing::Test {
 protected:
  Workers() {
    GenerateSite(root, kPages, 30);
    root.Write("robots.txt", "User-agent: *\nDisallow: /private\n");
  }

  RunResult Index(const std::string& settings, int workers) {
    return RunProgram({BuiltProgram("examples/index"),
                       files.Write("index.conf", settings + "Server " + server.Url()),
                       std::to_string(workers)});
  }

  void IndexAll(const std::string& settings, int workers) {
    const RunResult run = Index(settings, workers);
    EXPECT_EQ(run.status, 0) << run.errors;
    // Nothing is due while the first page is being read, and yet the other workers have to join in.
    for (int worker = 1; worker <= workers; ++worker) {
      EXPECT_NE(run.errors.find('[' + std::to_string(worker) + "] http://"), std::string::npos) << worker;
    }
  }

  Lines SqlIndex(int workers) {
    TestDatabase database;
    IndexAll(database.DbAddr() + "CrossWords yes\nStopwordFile " + files.Write("stop", "w2\n") +
                 "\nSpell en " + files.Write("words", "w/S\n") + "\nAffix en " +
                 files.Write("affixes", "suffixes\nflag *S:\n . > 7\n") + '\n',
             workers);
    EXPECT_EQ(database.Value("SELECT count(*) FROM url WHERE status=200"), std::to_string(kPages + 1));
    return database.Lines(
        "SELECT url,word,intag FROM dict JOIN url ON rec_id=url_id UNION ALL "
        "SELECT url,word,intag FROM crossdict JOIN url ON rec_id=url_id UNION ALL "
        "SELECT url,title,crc32 FROM url ORDER BY 1,2,3");
  }

  std::vector<Lines> CacheIndex(int workers) {
    TestDatabase database;
    const WorkDirectory work;
    Collector collector(work.path());
    const std::string settings =
        database.DbAddr() + "DBMode cache\nVarDir " + work.path() + '\n' + collector.LogdAddr();
    IndexAll(settings, workers);
    collector.Rotate();
    EXPECT_EQ(RunProgram({BuiltProgram("examples/merge"), work.path(), "4"}).status, 0);

    TestEngine engine(settings);
    std::vector<Lines> found;
    for (const char* query : {"to0", "w1", "w2 w3", "w40", "page0", "page123", "page299"}) {
      found.push_back(FindUrls(engine.worker, query));
    }
    return found;
  }

  TempDir root;
  TempDir files;
  Nginx server{root.path()};
};

TEST_F(Workers, FourBuildTheSameTablesAsOne) { EXPECT_TRUE(SqlIndex(4) == SqlIndex(1)); }

TEST_F(Workers, FourBuildTheSameCacheFilesAsOne) {
  const std::vector<Lines> found = CacheIndex(4);
  EXPECT_THAT(found.front(), SizeIs(kPages));
  EXPECT_EQ(found, CacheIndex(1));
}

TEST_F(Workers, AFailureEndsThemAllWithItsReason) {
  TestDatabase database;
  database.Query("DROP TABLE dict");
  const std::pair<std::string, const char*> cases[] = {{database.DbAddr(), "dict' doesn't exist"},
                                                       {"Nonsense\n", "line 1: Nonsense"}};
  for (const auto& [settings, reason] : cases) {
    const RunResult run = Index(settings, 4);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.errors, HasSubstr(reason));
  }
  EXPECT_THAT(Index("", 0).errors, HasSubstr("Usage: index CONFIG [WORKERS]"));
}

}  // namespace
}  // namespace quorvant
