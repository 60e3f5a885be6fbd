#include "engine/store/cache/preparer.h"

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <thread>
#include <vector>

#include "engine/core/base/log_records.h"
#include "engine/store/cache/deletions.h"
#include "engine/store/cache/layout.h"
#include "tests/store/cache/faults.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Pair;
using testing::StartsWith;

class PreparerTest : public testing::Test {
 protected:
  Outcome Prepare() const {
    return Observe([&] { return KvsPrepareRawLogs(var_.path()); });
  }

  // A word log whose last record is torn, beside its deletion log.
  struct TornCase {
    const char* what;
    std::string words;
    std::string deletions;
    bool damaged;
  };

  // The torn record is dropped; a damaged pair is named by its word log and gives no deletions.
  static void ExpectJudged(std::span<const TornCase> cases) {
    for (const TornCase& each : cases) {
      SCOPED_TRACE(each.what);
      const WorkDirectory var;
      var.Put("raw/1.wrd", each.words);
      var.Put("raw/1.del", each.deletions);
      const Outcome outcome = Observe([&] { return KvsPrepareRawLogs(var.path()); });
      EXPECT_EQ(outcome.result, each.damaged ? 1 : 0);
      std::string errors = "Read word log error: No data available\n";
      if (each.damaged) errors += "read('" + var.path() + "raw/1.wrd') error: Bad message\n";
      EXPECT_EQ(outcome.errors, errors);
      EXPECT_EQ(var.Get("splitter/del.log"), each.damaged ? "" : each.deletions);
    }
  }

  // A document with one word, and what it becomes in 000.log.
  const std::string record_ = Integers({100, 7, 0, 0, 0, 0, 1, /**/ 5, 2, 1});
  const std::string split_ = Integers({100, 7, 1, 0, 0, 0, 5, 2});
  WorkDirectory var_;
};

TEST_F(PreparerTest, SortsWordsIntoTheLogsOfTheirRanges) {
  var_.Put("raw/1.wrd", Integers({100, -1, 11, 12, 13, 0, 2, /**/ 0xFFF00001, 6, 3, /**/ 9, 2, -4}) +
                            Integers({100, 7, 21, 22, 23, 0, 2, /**/ 9, 4, 1, /**/ 8, 2, 5}) +
                            Integers({101, 7, 21, 22, 23, 0, 1, /**/ 9, 2, 2}));
  var_.Put("raw/1.del", Integers({100, -1, 100, 7, 101, 7}));
  const Outcome outcome = Prepare();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.errors, "");
  // With a deletion, every range gets a log.
  const auto files = var_.Files("splitter");
  EXPECT_EQ(files.size(), 4097);
  EXPECT_EQ(files.at("000.log"),
            Integers({100, 7, 5, 21, 22, 23, 8, 2}) + Integers({101, 7, 2, 21, 22, 23, 9, 2}) +
                Integers({100, 7, 1, 21, 22, 23, 9, 4}) + Integers({100, -1, -4, 11, 12, 13, 9, 2}));
  EXPECT_EQ(files.at("FFF.log"), Integers({100, -1, 3, 11, 12, 13, 0xFFF00001, 6}));
  EXPECT_EQ(files.at("del.log"), Integers({100, -1, 100, 7, 101, 7}));
}

TEST_F(PreparerTest, WritesTheSameLogsWhateverThreadsItIsLent) {
  for (const int stem : {1, 2}) {
    std::string words;
    std::string deletions;
    for (int id = 1; id <= 300; ++id) {
      words += Integers({100 + stem, id, id % 5, 0, 0, 0, 3});
      for (const int64_t word : {id * 2654435761LL % (1LL << 32), 7LL << 20, id * 40503LL})
        words += Integers({word, id % 3, stem});
      deletions += Integers({100 + stem, id});
    }
    var_.Put("raw/" + std::to_string(stem) + ".wrd", words);
    var_.Put("raw/" + std::to_string(stem) + ".del", deletions);
  }
  ASSERT_EQ(Prepare().result, 0);

  // Backwards, on four threads.
  const KvsSpreadFunc spread = [](size_t count, const std::function<void(size_t)>& task) {
    std::atomic<size_t> left = count;
    std::vector<std::jthread> threads;
    for (int started = 0; started < 4; ++started) {
      threads.emplace_back([&] {
        for (size_t n = left--; n > 0 && n <= count; n = left--) task(n - 1);
      });
    }
  };
  const WorkDirectory lent;
  for (const auto& [name, bytes] : var_.Files("raw")) lent.Put("raw/" + name, bytes);
  ASSERT_EQ(Observe([&] { return KvsPrepareRawLogs(lent.path(), spread); }).result, 0);
  EXPECT_EQ(lent.Files("splitter").size(), size_t{kRangeCount} + 1);
  EXPECT_TRUE(lent.Files("splitter") == var_.Files("splitter"));
}

// The raw logs of each case are prepared twice: as they are, and with a function that takes few words at
// once. That function must be given just what the splitter would read from each range's log.
TEST_F(PreparerTest, HandsFewWordsStraightToTheSplitAndWritesMoreToTheLogs) {
  const auto words_of = [](int stem, int documents, int words) {
    std::string log;
    for (int id = 1; id <= documents; ++id) {
      log += Integers({100 + stem, id, id % 5, 0, 0, 0, words});
      for (int64_t word = 0; word < words; ++word)
        log += Integers({(id + word) * 2654435761LL % (1LL << 32), 2, stem});
    }
    return log;
  };
  const auto deletions_of = [](int stem, int documents) {
    std::string log;
    for (int id = 1; id <= documents; ++id) log += Integers({100 + stem, id});
    return log;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> raw;
    bool held;
  };
  const auto big = static_cast<int>(kSplitChunkRecords / 2);
  const Case cases[] = {
      {"two logs and deletions",
       {{"1.wrd", words_of(1, 300, 3)},
        {"1.del", deletions_of(1, 300)},
        {"2.wrd", words_of(2, 200, 4)},
        {"2.del", Integers({102, 500}) + deletions_of(2, 200)}},
       true},
      {"deletions alone", {{"1.wrd", ""}, {"1.del", Integers({101, 7})}}, true},
      // A pair's first deletion may lie in the pair before.
      {"no deletion", {{"1.wrd", words_of(1, 1, 2)}, {"1.del", ""}}, true},
      {"more words than one piece",
       {{"1.wrd", words_of(1, 1, big)},
        {"1.del", ""},
        {"2.wrd", words_of(2, 1, big)},
        {"2.del", ""},
        {"3.wrd", words_of(3, 1, 1)},
        {"3.del", ""}},
       false},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const WorkDirectory plain;
    const WorkDirectory held;
    for (const auto& [name, bytes] : each.raw) {
      plain.Put("raw/" + name, bytes);
      held.Put("raw/" + name, bytes);
    }
    ASSERT_EQ(Observe([&] { return KvsPrepareRawLogs(plain.path()); }).result, 0);

    std::map<int, std::string> given;
    std::string deletions;
    const KvsSplitNowFunc split_now = [&](int range, std::span<KvsSplitRecord> records,
                                          std::span<const KvsDelRecord> listed) {
      given[range] = KvsBytesOf(records.data(), records.size());
      deletions = KvsBytesOf(listed.data(), listed.size());
      return true;
    };
    ASSERT_EQ(Observe([&] { return KvsPrepareRawLogs(held.path(), KvsRunInTurn, split_now); }).result, 0);

    std::map<int, std::string> logged;
    for (auto [name, bytes] : plain.Files("splitter")) {
      if (name == "del.log") continue;
      std::vector<KvsSplitRecord> records(bytes.size() / sizeof(KvsSplitRecord));
      if (!bytes.empty()) std::memcpy(records.data(), bytes.data(), bytes.size());
      KvsSortSplitRecords(records);
      logged[std::stoi(name, nullptr, 16)] = KvsBytesOf(records.data(), records.size());
    }
    if (each.held) {
      EXPECT_EQ(held.Files("splitter"),
                (WorkDirectory::Contents{{"del.log", plain.Get("splitter/del.log")}}));
      EXPECT_TRUE(given == logged);
      const std::vector<KvsDelRecord> listed = KvsReadDeletionList(plain.path()).value();
      if (!given.empty()) {
        EXPECT_EQ(deletions, KvsBytesOf(listed.data(), listed.size()));
      }
    } else {
      EXPECT_TRUE(given.empty());
      EXPECT_TRUE(held.Files("splitter") == plain.Files("splitter"));
    }
  }
}

TEST_F(PreparerTest, TakesFinishedLogsOldestFirstAndLeavesEveryRangeALog) {
  for (const int stem : {1000, 999, 20}) {
    var_.Put("raw/" + std::to_string(stem) + ".wrd", "");
    var_.Put("raw/" + std::to_string(stem) + ".del", Integers({stem, 1}) + "torn");
  }
  for (const char* ignored : {".wrd", "wrd.log", "del.log", "5.del", "6.WRD"})
    var_.Put(std::string("raw/") + ignored, record_);
  var_.Put("splitter/del.log", Integers({3, 4}));
  const Outcome outcome = Prepare();
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.output, "Open dir '" + var_.path() +
                                "raw'\n"
                                "Preparing word log 20\nPreparing word log 999\nPreparing word log 1000\n"
                                "Preparing del log 20\nPreparing del log 999\nPreparing del log 1000\n");
  const auto files = var_.Files("splitter");
  EXPECT_EQ(files.size(), 4097);
  EXPECT_EQ(files.at("000.log"), "");
  EXPECT_EQ(files.at("del.log"), Integers({3, 4, 20, 1, 999, 1, 1000, 1}));
}

TEST_F(PreparerTest, KeepsWhatStandsBeforeABadRecord) {
  const std::pair<std::string, int> cases[] = {
      {record_.substr(0, 27), 0},
      {record_.substr(0, 39), 0},
      {Integers({100, 8, 0, 0, 0, 0, -1}) + record_, 1},
      {Integers({100, 8, 0, 0, 0, 0, kMaxLogWords + 1}) + record_, 1},
  };
  for (const auto& [tail, result] : cases) {
    var_.Put("raw/1.wrd", record_ + tail);
    var_.Put("raw/1.del", Integers({100, 7}));
    var_.Put("splitter/000.log", "");
    const Outcome outcome = Prepare();
    EXPECT_EQ(outcome.result, result);
    EXPECT_THAT(outcome.errors, StartsWith("Read word log error: "));
    EXPECT_EQ(var_.Get("splitter/000.log"), split_);
  }
}

// A torn last record is the last that its writer began: its deletion may come after pure deletions, but no
// deletion may come after it. One that does shows a word log cut before the records of those documents.
TEST_F(PreparerTest, DropsATornLastRecordButRefusesAWordLogCutBeforeOthers) {
  const std::string torn = Integers({101, 8, 0, 0, 0, 0, 1, /**/ 5, 2, 1}).substr(0, 30);
  const std::string too_short_to_name = torn.substr(0, 5);
  const TornCase cases[] = {
      {"torn", record_ + torn, Integers({100, 7, 101, 8}), false},
      {"torn after pure deletions", record_ + torn, Integers({100, 7, 100, 9, 101, 3, 101, 8}), false},
      {"torn alone, its deletion before a rotation", torn, "", false},
      {"torn within what names it", record_ + too_short_to_name, Integers({100, 7, 101, 8}), false},
      {"cut", record_ + torn, Integers({100, 7, 101, 8, 102, 9}), true},
      {"cut alone", torn, Integers({101, 8, 102, 9}), true},
      {"cut within what names a record", record_ + too_short_to_name, Integers({100, 7, 101, 8, 102, 9}),
       true},
      // Stored twice within one second, or stored and then deleted: the later deletion is not the record's.
      {"cut, the whole record's document deleted again", record_ + torn.substr(0, 20),
       Integers({100, 7, 101, 8, 102, 9, 100, 7}), true},
      {"torn, the whole record's document deleted again before", record_ + torn,
       Integers({100, 7, 100, 7, 101, 8}), false},
  };
  ExpectJudged(cases);
}

// A writer puts each document's deletion before its words, so a whole record whose deletion is missing shows
// a deletion log cut before it: that document would keep its old words. Only the first record's deletion may
// lie in the pair before, where a rotation of the collector leaves it.
TEST_F(PreparerTest, RefusesADeletionLogCutBeforeTheDeletionOfAWholeRecord) {
  const std::string words = record_ + Integers({101, 8, 0, 0, 0, 0, 1, /**/ 5, 2, 1}) +
                            Integers({102, 9, 0, 0, 0, 0, 1, /**/ 5, 2, 1});
  const std::string all = Integers({100, 7, 100, 3, 101, 8, 102, 9});
  struct Case {
    const char* what;
    std::string deletions;
    bool damaged;
  };
  const Case cases[] = {
      {"all, among pure deletions", all, false},
      {"a torn last deletion with no record after it", all + Integers({103, 4}).substr(0, 4), false},
      {"the first left in the pair before", all.substr(8), false},
      {"cut within the last", all.substr(0, 28), true},
      {"cut before the last", all.substr(0, 24), true},
      {"cut to nothing", "", true},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const WorkDirectory var;
    var.Put("raw/1.wrd", words);
    var.Put("raw/1.del", each.deletions);
    const Outcome outcome = Observe([&] { return KvsPrepareRawLogs(var.path()); });
    EXPECT_EQ(outcome.result, each.damaged ? 1 : 0);
    EXPECT_EQ(outcome.errors, each.damaged ? "read('" + var.path() + "raw/1.del') error: Bad message\n" : "");
    const size_t whole = each.deletions.size() / sizeof(KvsDelRecord) * sizeof(KvsDelRecord);
    EXPECT_EQ(var.Get("splitter/del.log"), each.damaged ? "" : each.deletions.substr(0, whole));
  }
}

// Both writers make a pair's deletion log before they write a record to it; a client killed in between leaves
// a word log that holds nothing whole. Beside a whole record, a missing deletion log was lost.
TEST_F(PreparerTest, RefusesAWholeRecordWhoseDeletionLogIsMissing) {
  const std::pair<std::string, int> cases[] = {{"", 0}, {record_.substr(0, 30), 0}, {record_, 1}};
  for (const auto& [words, result] : cases) {
    SCOPED_TRACE(words.size());
    const WorkDirectory var;
    var.Put("raw/1.wrd", words);
    const Outcome outcome = Observe([&] { return KvsPrepareRawLogs(var.path()); });
    EXPECT_EQ(outcome.result, result);
    EXPECT_THAT(outcome.errors,
                testing::EndsWith("stat('" + var.path() + "raw/1.del') error: No such file or directory\n"));
  }
}

// The first record's deletion may lie in the pair before, after a rotation; a later deletion of the same
// document, stored twice within one second or deleted again, then stands for no record of this pair. What
// follows the torn record is judged from the pair's own order: a torn record that is not the pair's first had
// its deletion written after the last whole record's words, so it cannot have come before that one.
TEST_F(PreparerTest, JudgesATornRecordByTheDeletionsOfThisPairAlone) {
  const std::string torn = Integers({101, 8, 0, 0, 0, 0, 1, /**/ 5, 2, 1}).substr(0, 30);
  const TornCase cases[] = {
      // The pair of 3, 4 (torn), 5, 3 with its first deletion in the pair before: records 101 and 102
      // were cut away, and their documents would lose their words.
      {"cut, first deletion before a rotation, the document deleted again", record_ + torn,
       Integers({101, 8, 102, 9, 100, 7}), true},
      {"cut within what names it, likewise", record_ + torn.substr(0, 5), Integers({101, 8, 102, 9, 100, 7}),
       true},
      // Deleted and stored again within one second, then a record torn before it names its document.
      {"a pure deletion of the whole record's document before it", record_ + torn.substr(0, 5),
       Integers({100, 7, 100, 7, 101, 8}), false},
      // The sound pairs beside them.
      {"torn, first deletion before a rotation", record_ + torn, Integers({101, 8}), false},
      {"torn, first deletion before a rotation, deleted again before the torn one", record_ + torn,
       Integers({100, 7, 101, 8}), false},
      // The torn record's deletion came after the whole one's words, so it cannot lie in the pair before.
      {"torn, first deletion before a rotation, its own missing", record_ + torn, "", true},
  };
  ExpectJudged(cases);
}

TEST_F(PreparerTest, FailsOnWhatItCannotReadOrWrite) {
  // A directory can be opened for reading, but neither read nor opened for writing.
  const std::pair<const char*, const char*> cases[] = {
      {"raw/2.wrd", "Read word log error: Is a directory"},
      {"raw/1.del", "raw/1.del') error: Is a directory"},
      {"splitter/000.log", "splitter/000.log') error: Is a directory"},
      {"splitter/del.log", "splitter/del.log') error: Is a directory"},
  };
  for (const auto& [name, message] : cases) {
    const WorkDirectory var;
    var.Put("raw/1.wrd", record_);
    if (std::string_view(name) != "raw/1.del") var.Put("raw/1.del", Integers({100, 7}));
    std::filesystem::create_directory(var.path() + name);
    const Outcome outcome = Observe([&] { return KvsPrepareRawLogs(var.path()); });
    EXPECT_EQ(outcome.result, 1) << name;
    EXPECT_THAT(outcome.errors, HasSubstr(message));
  }
  std::filesystem::remove(var_.path() + "raw");
  EXPECT_EQ(Prepare().result, 1);
}

TEST_F(PreparerTest, AFullDiskLeavesNoPartOfARecord) {
  const std::string earlier(1024, 'x');
  var_.Put("splitter/000.log", earlier);
  var_.Put("splitter/del.log", earlier);
  var_.Put("raw/1.wrd", record_);
  var_.Put("raw/1.del", Integers({100, 7}));
  const Outcome outcome = Observe([&] {
    const FileSizeLimit limit(earlier.size() + 5);
    return KvsPrepareRawLogs(var_.path());
  });
  EXPECT_EQ(outcome.result, 1);
  for (const std::string name : {"splitter/000.log", "splitter/del.log"}) {
    EXPECT_THAT(outcome.errors, HasSubstr("write('" + var_.path() + name + "') error: File too large\n"));
    EXPECT_EQ(var_.Get(name), earlier);
  }
}

TEST_F(PreparerTest, FlushesOnlyWhenTheNextRecordDoesNotFit) {
  // Each flush is sorted by itself, so word 5 stands before word 4 only if a flush came between them.
  std::string log = Integers({100, 6, 0, 0, 0, 0, kMaxLogWords - 1});
  const std::string word = Integers({1, 2, 1});
  for (int i = 0; i < kMaxLogWords - 1; ++i) log += word;
  var_.Put("raw/1.wrd", log + record_ + Integers({100, 8, 0, 0, 0, 0, 1, /**/ 4, 2, 1}));
  var_.Put("raw/1.del", Integers({100, 6, 100, 7, 100, 8}));
  ASSERT_EQ(Prepare().result, 0);
  EXPECT_EQ(var_.Get("splitter/000.log").substr(size_t{32} * (kMaxLogWords - 1)),
            split_ + Integers({100, 8, 1, 0, 0, 0, 4, 2}));
}

}  // namespace
}  // namespace quorvant
