// Phrases on pages that a crawl of a real web server has stored, in an SQL mode and in the cache mode.
#include <gmock/gmock.h>

#include <string>

#include "engine/core/base/text.h"
#include "engine/engine.h"
#include "engine/store/cache/client.h"
#include "engine/store/cache/preparer.h"
#include "engine/store/cache/splitter.h"
#include "tests/support/crawl.h"
#include "tests/support/nginx.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;

class PhraseOnASite : public testing::TestWithParam<const char*> {
 protected:
  PhraseOnASite() {
    root_.Write("index.html",
                "<html><body><a href=\"near.html\">one</a> <a href=\"far.html\">two</a></body></html>");
    // "based" comes two words before the phrase, close enough to open a run that closes inside it.
    root_.Write("near.html",
                "<html><body>List-Based Extensions Policy-Based Data Structures Containers</body></html>");
    root_.Write("far.html", "<html><body>policy alpha beta gamma based data structures</body></html>");
  }

  /// Crawls the site and, in the cache mode, merges its logs into the tree that the search reads.
  void Index() {
    crawl_.Run();
    if (crawl_.engine.config.DBMode != kModeCache) return;
    KvsCloseWordLogs(crawl_.engine.config);
    testing::internal::CaptureStdout();
    ASSERT_EQ(KvsPrepareRawLogs(var_.path()), 0);
    for (const auto& [name, bytes] : var_.Files("splitter")) {
      if (name == "del.log") continue;
      ASSERT_EQ(KvsSplitLogToTree(var_.path(), std::stoi(name, nullptr, 16)), kDone) << name;
    }
    testing::internal::GetCapturedStdout();
  }

  std::vector<std::string> Find(const std::string& query) {
    crawl_.engine.worker.search_mode = kSearchPhrase;
    testing::internal::CaptureStderr();
    std::vector<std::string> found = crawl_.Find(query);
    testing::internal::GetCapturedStderr();
    return found;
  }

  std::string Url(const std::string& name) const { return site_.Url('/' + name); }

  TempDir root_;
  const Nginx site_{root_.path()};
  const WorkDirectory var_;
  Crawl crawl_{KvsFormat("DBMode %s\nVarDir %s\nPhrase yes\nRobots no\nServer %s\n", GetParam(),
                         var_.path().c_str(), site_.Url().c_str())};
};

TEST_P(PhraseOnASite, FindsAPhraseThatAWordOfItCameShortlyBefore) {
  Index();
  EXPECT_THAT(Find("policy based data structures"), ElementsAre(Url("near.html")));
  EXPECT_THAT(Find("based data structures"), ElementsAre(Url("far.html"), Url("near.html")));
}

INSTANTIATE_TEST_SUITE_P(Modes, PhraseOnASite, testing::Values("single", "cache"));

}  // namespace
}  // namespace quorvant
