// The whole cycle, with the merge program.
#include <gmock/gmock.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>

#include "engine/core/base/text.h"
#include "engine/core/words/word_list.h"
#include "engine/store/cache/client.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/collector.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

std::vector<std::string> MergeCommand(const WorkDirectory& var, const char* threads = "1") {
  return {BuiltProgram("examples/merge"), var.path(), threads};
}

int Merge(const WorkDirectory& var, const char* threads = "1") {
  return RunProgram(MergeCommand(var, threads)).status;
}

TEST(MergeTest, NeedsAWorkDirectoryButNoLogs) {
  const WorkDirectory var;
  var.Put("splitter/del.log", Integers({1, 1}));
  EXPECT_EQ(Merge(var), 0);
  EXPECT_THAT(var.Files("splitter"), IsEmpty());
  EXPECT_EQ(Merge(var, "0"), 1);
  EXPECT_EQ(RunProgram({BuiltProgram("examples/merge"), var.path() + "cache"}).status, 1);
}

TEST(MergeTest, RefusesALogThatIsStillOpen) {
  const WorkDirectory var;
  TestEngine engine("VarDir " + var.path());
  ASSERT_EQ(KvsOpenWordLogs(engine.config, engine.worker.db.error_text), kDone);
  const RunResult refusal = RunProgram(MergeCommand(var));
  EXPECT_EQ(refusal.status, 1);
  EXPECT_THAT(refusal.errors, HasSubstr("still writing"));
  EXPECT_EQ(var.Files("raw").size(), 2);
  KvsCloseWordLogs(engine.config);
  EXPECT_EQ(Merge(var), 0);
  EXPECT_THAT(var.Files("raw"), IsEmpty());
}

// An indexer without LogdAddr opens a pair of logs while a merge empties `splitter`, after the merge has
// noted the finished pairs, and writes the deletion of document 7 that comes before its words. Read now, the
// pair would take the document's words out of the tree; the merge leaves it for the next.
TEST(MergeTest, LeavesAPairThatAnIndexerOpensAfterTheNoteForTheNext) {
  constexpr int64_t kOld = 0x10;
  constexpr int64_t kNew = 0x20;
  const auto record = [](int stamp, int url_id, int64_t word) {
    return Integers({stamp, url_id, 0, 0, 0, 0, 1, word, 2, 1});
  };
  // Enough for the emptying to take a while, so that the pair is opened before the merge could list it.
  constexpr int kLeftInSplitter = 20'000;
  bool opened_in_time = false;
  for (int attempt = 0; attempt < 3 && !opened_in_time; ++attempt) {
    const WorkDirectory var;
    var.Put("raw/1.wrd", record(100, 7, kOld));
    var.Put("raw/1.del", Integers({100, 7}));
    ASSERT_EQ(Merge(var), 0);
    const WorkDirectory::Contents before = var.Files("tree/00/0");
    var.Put("raw/2.wrd", record(200, 8, 0x80000000));
    var.Put("raw/2.del", Integers({200, 8}));
    for (int file = 0; file < kLeftInSplitter; ++file) var.Put(KvsFormat("splitter/%d", file), "");
    const std::filesystem::path first = std::filesystem::directory_iterator(var.path() + "splitter")->path();

    TestEngine indexer("VarDir " + var.path());
    Process merge(MergeCommand(var));
    ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(first) || !merge.Running(); }));
    ASSERT_EQ(KvsOpenWordLogs(indexer.config, indexer.worker.db.error_text), kDone);
    ASSERT_TRUE(KvsAppendWhole(indexer.config.del_log_fd.get(), Integers({300, 7})));
    opened_in_time = !std::filesystem::is_empty(var.path() + "splitter");
    ASSERT_EQ(merge.Wait(), 0) << merge.Errors();
    if (!opened_in_time) continue;

    EXPECT_EQ(var.Files("tree/00/0"), before);
    EXPECT_EQ(var.Files("raw").size(), 2);
    ASSERT_TRUE(KvsAppendWhole(indexer.config.word_log_fd.get(), record(300, 7, kNew)));
    KvsCloseWordLogs(indexer.config);
    EXPECT_EQ(Merge(var), 0);
    EXPECT_THAT(var.Files("raw"), IsEmpty());
    EXPECT_THAT(var.Files("tree/00/0"),
                ElementsAre(Pair("00000000", Integers({1, 0, kNew, 2, 0, 20, 7, 1, 0, 0, 0}))));
  }
  EXPECT_TRUE(opened_in_time);
}

// Ten documents are stored, and then again with other words. A pair cut in the middle, or without its
// deletion log, would have the documents past the cut lose their words, or keep their old ones for good: the
// merge says so, keeps the pair, and leaves the tree as it was. A torn last deletion with no record after it
// is a killed writer's.
TEST(MergeTest, KeepsTheTreeAndAPairWithALogCutInTheMiddle) {
  constexpr int kDocuments = 10;
  const auto logs = [](int stamp, int64_t word) {
    std::pair<std::string, std::string> made;
    for (int url_id = 1; url_id <= kDocuments; ++url_id) {
      made.first += Integers({stamp, url_id, 0, 0, 0, 0, 1, word, 2, 1});
      made.second += Integers({stamp, url_id});
    }
    return made;
  };
  const auto [words, deletions] = logs(100, 0x10);
  const auto [changed, changes] = logs(200, 0x20);
  const std::string torn_deletion = Integers({300, 11}).substr(0, 4);
  // The tree that the second pair gives when it is whole.
  const WorkDirectory whole;
  for (const auto& [stem, pair] :
       {std::pair("1", std::pair(words, deletions)), std::pair("2", std::pair(changed, changes))}) {
    whole.Put("raw/" + std::string(stem) + ".wrd", pair.first);
    whole.Put("raw/" + std::string(stem) + ".del", pair.second);
    ASSERT_EQ(Merge(whole), 0);
  }
  const std::string bad_message = "error: Bad message\n";
  const std::string no_file = "error: No such file or directory\n";
  struct Case {
    const char* what;
    std::string words;
    std::optional<std::string> deletions;
    const char* damaged;  // The log that the merge names, if any.
    const std::string& error;
  };
  const Case cases[] = {
      {"word log cut", changed.substr(0, changed.size() / 2 + 20), changes, "2.wrd", bad_message},
      // The fifth document is stored twice within one second.
      {"word log cut, its last whole record's document deleted again",
       changed.substr(0, changed.size() / 2 + 20), changes + Integers({200, 5}), "2.wrd", bad_message},
      {"deletion log cut", changed, changes.substr(0, 44), "2.del", bad_message},
      {"deletion log removed", changed, std::nullopt, "2.del", no_file},
      {"last deletion torn", changed, changes + torn_deletion, nullptr, bad_message},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const WorkDirectory var;
    var.Put("raw/1.wrd", words);
    var.Put("raw/1.del", deletions);
    ASSERT_EQ(Merge(var), 0);
    const WorkDirectory::Contents tree = var.Files("tree");
    var.Put("raw/2.wrd", each.words);
    WorkDirectory::Contents raw{{"2.wrd", each.words}};
    if (each.deletions) {
      var.Put("raw/2.del", *each.deletions);
      raw.emplace("2.del", *each.deletions);
    }
    const RunResult merge = RunProgram(MergeCommand(var));
    if (each.damaged == nullptr) {
      EXPECT_EQ(merge.status, 0) << merge.errors;
      EXPECT_TRUE(var.Files("tree") == whole.Files("tree"));
      EXPECT_THAT(var.Files("raw"), IsEmpty());
      continue;
    }
    EXPECT_EQ(merge.status, 1);
    EXPECT_THAT(merge.errors, HasSubstr("('" + var.path() + "raw/" + each.damaged + "') " + each.error));
    EXPECT_TRUE(var.Files("tree") == tree);
    EXPECT_TRUE(var.Files("raw") == raw);
  }
}

// The logs change document 1 twice, store and then delete 3, and delete some others. The last record is
// split across a rotation.
class InterruptedMergeTest : public testing::Test {
 protected:
  static std::string FileOf(int64_t word, std::initializer_list<int> documents) {
    std::string file = Integers({1, 0, word, 2, 0, 20 * std::ssize(documents)});
    for (const int url_id : documents) file += Integers({url_id, 1, 0, 0, 0});
    return file;
  }

  static std::string Record(int stamp, int url_id, int64_t word) {
    return Integers({stamp, url_id, 0, 0, 0, 0, 1, word, 2, 1});
  }

  void PutStart(const WorkDirectory& var) const {
    var.Put("tree/00/0/00000000", FileOf(5, {1, 2}));
    var.Put("tree/FF/F/FFFFF000", FileOf(0xFFFFF000, {2, 20, 21, 22, 23, 24, 25, 26, 27, 28}));
    for (const auto& [name, bytes] : raw_) var.Put("raw/" + name, bytes);
  }

  void ExpectMergeCompletes(const WorkDirectory& var) const {
    EXPECT_EQ(Merge(var, "3"), 0);
    EXPECT_EQ(var.Files("tree"), tree_);
    EXPECT_THAT(var.Files("splitter"), IsEmpty());
  }

  // In the order in which the merge removes them.
  const std::vector<std::pair<std::string, std::string>> raw_ = {
      {"9.wrd", Record(7, 1, 6) + Record(7, 3, 5)},
      {"9.del", Integers({7, 1, 7, 3, 7, 2, 8, 1, 8, 4, 8, 5, 8, 6, 8, 7, 8, 8})},
      {"10.wrd", Record(8, 1, 0x80000000)},
      {"10.del", Integers({9, 3})},
  };
  const WorkDirectory::Contents tree_ = {
      {"80/0/80000000", FileOf(0x80000000, {1})},
      {"FF/F/FFFFF000", FileOf(0xFFFFF000, {20, 21, 22, 23, 24, 25, 26, 27, 28})},
  };
};

TEST_F(InterruptedMergeTest, LosesNothingWhenItFailsOrDiesInAWrite) {
  // The room ends within a splitter log, within the deletion log, and within the last cache file.
  for (const rlim_t room : {40, 70, 100}) {
    for (const bool dies : {false, true}) {
      SCOPED_TRACE(KvsFormat("room %lu, dies %d", room, dies));
      const WorkDirectory var;
      PutStart(var);
      Process merge(MergeCommand(var), [&] {
        const rlimit size{room, room};
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_FSIZE, &size);
        setrlimit(RLIMIT_CORE, &no_core);
        std::signal(SIGXFSZ, dies ? SIG_DFL : SIG_IGN);
        dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
      });
      EXPECT_EQ(merge.Wait(), dies ? 128 + SIGXFSZ : 1);
      EXPECT_EQ(var.Files("raw"), WorkDirectory::Contents(raw_.begin(), raw_.end()));
      ExpectMergeCompletes(var);
      EXPECT_THAT(var.Files("raw"), IsEmpty());
    }
  }
}

TEST_F(InterruptedMergeTest, GivesTheSameTreeFromWhatAnUnfinishedCleanUpLeaves) {
  const WorkDirectory var;
  PutStart(var);
  ExpectMergeCompletes(var);
  for (size_t removed = 0; removed < raw_.size(); ++removed) {
    SCOPED_TRACE(removed);
    for (const auto& [name, bytes] : std::span(raw_).subspan(removed)) var.Put("raw/" + name, bytes);
    var.Put("splitter/del.log", Integers({9, 20}));
    ExpectMergeCompletes(var);
  }
}

// A first merge of more words of one range than the splitter takes in one piece: 1,100 documents that hold
// the same word at 1,000 positions each, which come out of the raw log in the splitter's order. The range has
// no directory yet, so the merge writes it aside; the tree has to be the one that it gives when the directory
// is there beforehand.
class LargeFirstMergeTest : public testing::Test {
 protected:
  static constexpr int kDocuments = 1'100;
  static constexpr int kPositions = 1'000;
  static constexpr int64_t kWord = 0x3C456789;
  static constexpr char kRange[] = "tree/3C/4";
  static constexpr char kStagedFile[] = "tree/3C/4.new/3C456000";
  // The file as the first piece, 2^20 records, leaves it.
  static constexpr uintmax_t kFirstPieceFile = 8 + 16 + 20 * (uintmax_t{1} << 20);

  static void PutRawLogs(const WorkDirectory& var) {
    static const auto logs = [] {
      std::string words;
      for (int position = 1; position <= kPositions; ++position) words += Integers({kWord, 2, position});
      std::pair<std::string, std::string> made;
      for (int url_id = 1; url_id <= kDocuments; ++url_id) {
        made.first += Integers({7, url_id, 0, 0, 0, 0, kPositions}) + words;
        made.second += Integers({7, url_id});
      }
      return made;
    }();
    var.Put("raw/1.wrd", logs.first);
    var.Put("raw/1.del", logs.second);
  }

  static const WorkDirectory::Contents& Unstaged() {
    static const WorkDirectory::Contents tree = [] {
      const WorkDirectory var;
      PutRawLogs(var);
      std::filesystem::create_directories(var.path() + kRange);
      Require(Merge(var) == 0, "the merge into an existing directory failed");
      return var.Files("tree");
    }();
    return tree;
  }

  static void ExpectUnstagedTree(const WorkDirectory& var) {
    ASSERT_EQ(Unstaged().size(), 1);
    EXPECT_EQ(Unstaged().begin()->second.size(), 8 + 16 + 20 * size_t{kDocuments * kPositions});
    EXPECT_TRUE(var.Files("tree") == Unstaged());
    EXPECT_FALSE(std::filesystem::exists(var.path() + "raw/1.wrd"));
  }
};

TEST_F(LargeFirstMergeTest, GivesTheTreeOfARangeThatExistedBefore) {
  const WorkDirectory var;
  PutRawLogs(var);
  const RunResult merge = RunProgram(MergeCommand(var));
  EXPECT_EQ(merge.status, 0) << merge.errors;
  ExpectUnstagedTree(var);
}

TEST_F(LargeFirstMergeTest, GivesTheSameTreeWhenKilledInItsSecondPieceAndRunAgain) {
  const WorkDirectory var;
  PutRawLogs(var);
  // The second piece takes a while: it reads, merges and writes again the million records of the first.
  bool killed_in_second_piece = false;
  for (int attempt = 0; attempt < 3 && !killed_in_second_piece; ++attempt) {
    std::filesystem::remove_all(var.path() + "tree");
    Process merge(MergeCommand(var));
    ASSERT_TRUE(WaitUntil([&] {
      std::error_code missing;
      return std::filesystem::file_size(var.path() + kStagedFile, missing) == kFirstPieceFile ||
             !merge.Running();
    }));
    merge.Signal(SIGKILL);
    ASSERT_EQ(merge.Wait(), 128 + SIGKILL) << merge.Errors();
    killed_in_second_piece = !std::filesystem::exists(var.path() + kRange);
  }
  ASSERT_TRUE(killed_in_second_piece);
  EXPECT_EQ(Merge(var), 0);
  ExpectUnstagedTree(var);
  EXPECT_FALSE(std::filesystem::exists(var.path() + kStagedFile));
}

// The same documents go into the cache files and into the tables of the crc mode.
class CycleTest : public testing::TestWithParam<std::tuple<bool, bool>> {
 protected:
  static constexpr int kDocuments = 30;
  static constexpr unsigned kWords = 12;

  CycleTest() {
    if (std::get<0>(GetParam())) {
      collector_.emplace(var_.path());
      cache_.config.LogdAddr = KvsFormat("127.0.0.1:%d", collector_->port());
    }
    cache_.config.Phrase = crc_.config.Phrase = std::get<1>(GetParam());
    for (int id = 1; id <= kDocuments; ++id) {
      database_.Query(KvsFormat("INSERT INTO url (rec_id,url,status) VALUES (%d,'http://x/%d',200)", id, id));
    }
  }

  static std::string Word(unsigned number) { return {'w', static_cast<char>('a' + number % kWords)}; }

  void Store(int url_id) {
    const auto seed = random_();
    for (KvsWorker* worker : {&cache_.worker, &crc_.worker}) {
      std::minstd_rand random(seed);
      KvsClearWords(*worker);
      worker->word_position = 0;
      for (unsigned left = random() % 9; left > 0; --left) {
        const std::string word = Word(random());
        KvsCollectWord(*worker, KvsServer(), word, 2 << random() % 3, false);
      }
      ASSERT_EQ(KvsSaveDocumentWords(*worker, url_id, 1, "", ""), kDone);
    }
  }

  void Remove(int url_id) {
    for (KvsWorker* worker : {&cache_.worker, &crc_.worker})
      ASSERT_EQ(KvsRemoveDocumentWords(*worker, url_id), kDone);
  }

  static std::vector<int> Find(KvsWorker& worker, KvsSearchMode mode, const std::string& query) {
    worker.search_mode = mode;
    worker.page_size = kDocuments;
    const KvsResultPtr result = KvsRunSearch(worker, query);
    Require(result != nullptr, worker.db.error_text);
    std::vector<int> ids;
    for (const KvsDocument& document : result->docs) ids.push_back(document.rec_id);
    // Where a document has several hits, the two modes may break a tie of scores by different ones.
    if (worker.config->Phrase || worker.query_words.size() > 1) std::sort(ids.begin(), ids.end());
    return ids;
  }

  // Returns how many documents the searches found in all.
  size_t Cycle(const std::function<void()>& changes) {
    EXPECT_EQ(KvsOpenWordLogs(cache_.config, cache_.worker.db.error_text), kDone);
    changes();
    KvsCloseWordLogs(cache_.config);
    if (collector_) collector_->Rotate();
    EXPECT_EQ(Merge(var_, "2"), 0);
    size_t found = 0;
    testing::internal::CaptureStderr();
    for (unsigned word = 0; word < kWords; ++word) {
      const std::string pair = Word(word) + ' ' + Word(word + 1);
      const std::pair<KvsSearchMode, std::string> searches[] = {
          {kSearchAll, Word(word)},
          {kSearchAll, pair},
          {kSearchAny, pair},
          {kSearchPhrase, pair},
          {kSearchBool, Word(word) + "&-" + Word(word + 2)}};
      for (const auto& [mode, query] : searches) {
        const std::vector<int> expected = Find(crc_.worker, mode, query);
        EXPECT_EQ(Find(cache_.worker, mode, query), expected) << query << " in mode " << mode;
        found += expected.size();
      }
    }
    testing::internal::GetCapturedStderr();
    return found;
  }

  WorkDirectory var_;
  TestDatabase database_;
  std::optional<Collector> collector_;
  TestEngine cache_{database_.DbAddr() + "DBMode cache\nVarDir " + var_.path()};
  TestEngine crc_{database_.DbAddr() + "DBMode crc"};
  std::mt19937 random_;
};
INSTANTIATE_TEST_SUITE_P(CollectorAndPhrase, CycleTest, testing::Combine(testing::Bool(), testing::Bool()));

TEST_P(CycleTest, FindsWhatTheCrcModeFinds) {
  const size_t at_first = Cycle([&] {
    for (int id = 1; id <= kDocuments; ++id) Store(id);
  });
  EXPECT_GT(at_first, 100);
  Cycle([&] {
    for (int id = 1; id <= 10; ++id) Store(id);
    const std::time_t stamp = std::time(nullptr);
    ASSERT_TRUE(WaitUntil([&] { return std::time(nullptr) > stamp; }));
    for (int id = 1; id <= 3; ++id) Store(id);
    for (int id = 8; id <= 14; ++id) Remove(id);
  });
  Cycle([&] { Remove(20); });
  Cycle([&] { Store(8); });
  const size_t at_last = Cycle([&] {
    for (int id = 1; id <= kDocuments; ++id) Remove(id);
  });
  EXPECT_EQ(at_last, 0);
  EXPECT_THAT(var_.Files("tree"), IsEmpty());
}

}  // namespace
}  // namespace quorvant
