// Runs examples/index, so that ThreadSanitizer sees the engine as a real driving program uses it.
#include <gmock/gmock.h>

#include "engine/core/base/text.h"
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

// Tells where a storage mode keeps its words, so that one query builder serves all the modes.
struct SqlMode {
  const char* name;
  std::vector<const char*> word_tables;
  const char* cross_words;
  const char* word;  ///< The column that holds a word.
};

const SqlMode kSqlModes[] = {
    {"single", {"dict"}, "crossdict", "word"},
    {"multi",
     {"dict2", "dict3", "dict4", "dict5", "dict6", "dict7", "dict8", "dict9", "dict10", "dict11", "dict12",
      "dict16", "dict32"},
     "crossdict",
     "word"},
    {"crc", {"ndict"}, "ncrossdict", "word_id"},
};

// Each deadlock undoes the work of a worker, which has to send it again, and a few in a row make it give up.
constexpr char kDeadlocks[] =
    "SELECT variable_value FROM information_schema.global_status WHERE variable_name='INNODB_DEADLOCKS'";

// Each test gets a generated site behind its own nginx, and indexes it by running the example
// program as a separate process. `root` is declared before `server`, which needs its path.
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

  /// The words, the cross-words and the rows that `workers` store in `mode`, where no deadlock came about.
  Lines SqlIndex(const SqlMode& mode, int workers) {
    TestDatabase database;
    // The counter belongs to the whole database server, so an equal value after the run means that
    // no deadlock happened in between.
    const std::string deadlocks = database.Value(kDeadlocks);
    // The stopword, the word list and the affix rule are there so that the workers share these
    // data as well. The rule adds a 7, which makes "w7" a form of "w".
    IndexAll(database.DbAddr() + "DBMode " + mode.name + "\nCrossWords yes\nStopwordFile " +
                 files.Write("stop", "w2\n") + "\nSpell en " + files.Write("words", "w/S\n") + "\nAffix en " +
                 files.Write("affixes", "suffixes\nflag *S:\n . > 7\n") + '\n',
             workers);
    EXPECT_EQ(database.Value(kDeadlocks), deadlocks) << mode.name << ", " << workers << " workers";
    EXPECT_EQ(database.Value("SELECT count(*) FROM url WHERE status=200"), std::to_string(kPages + 1));
    std::string rows;
    for (const char* table : mode.word_tables) {
      // Rows are named by URL and not by id, since ids depend on the order in which the workers
      // stored the pages. Each piece ends in UNION ALL, ready for the next.
      rows += KvsFormat("SELECT url,%s,intag FROM %s JOIN url ON rec_id=url_id UNION ALL ", mode.word, table);
    }
    return database.Lines(rows +
                          KvsFormat("SELECT url,%s,intag FROM %s JOIN url ON rec_id=url_id UNION ALL ",
                                    mode.word, mode.cross_words) +
                          "SELECT url,title,crc32 FROM url ORDER BY 1,2,3");
  }

  // Returns the URLs found by seven queries, not the bytes of the files. The steps depend on each
  // other: the logs are rotated after indexing, then merged, and only then searched.
  std::vector<Lines> CacheIndex(int workers) {
    TestDatabase database;
    const WorkDirectory work;
    Collector collector(work.path());
    const std::string settings =
        database.DbAddr() + "DBMode cache\nVarDir " + work.path() + '\n' + collector.LogdAddr();
    IndexAll(settings, workers);
    collector.Rotate();
    EXPECT_EQ(RunProgram({BuiltProgram("examples/merge"), work.path(), "4"}).status, 0);

    // Opens the same database and directory that the example programs have just filled.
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

TEST_F(Workers, FourBuildTheSameTablesAsOne) {
  for (const SqlMode& mode : kSqlModes) {
    const Lines one = SqlIndex(mode, 1);
    // More than 600 lines are required, so that two runs that stored nothing can't pass as equal.
    EXPECT_THAT(one, SizeIs(testing::Gt(2 * kPages))) << mode.name;
    // Compared as a plain truth value, so that a difference does not print both long lists.
    EXPECT_TRUE(SqlIndex(mode, 4) == one) << mode.name;
  }
}

TEST_F(Workers, FourBuildTheSameCacheFilesAsOne) {
  const std::vector<Lines> found = CacheIndex(4);
  // The first query is "to0", which has to find 300 pages. Without this, two equally empty results
  // would pass.
  EXPECT_THAT(found.front(), SizeIs(kPages));
  EXPECT_EQ(found, CacheIndex(1));
}

TEST_F(Workers, AFailureEndsThemAllWithItsReason) {
  TestDatabase database;
  database.Query("DROP TABLE dict");
  // The first case fails while words are being stored, as the table has been dropped, and the
  // second one already at the first line of the configuration.
  const std::pair<std::string, const char*> cases[] = {{database.DbAddr(), "dict' doesn't exist"},
                                                       {"Nonsense\n", "line 1: Nonsense"}};
  for (const auto& [settings, reason] : cases) {
    const RunResult run = Index(settings, 4);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.errors, HasSubstr(reason));
  }
  // Zero workers is refused with the usage text.
  EXPECT_THAT(Index("", 0).errors, HasSubstr("Usage: index CONFIG [WORKERS]"));
}

}  // namespace
}  // namespace quorvant
