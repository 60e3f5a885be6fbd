/*
 * Splits a log of word records, together with a list of deleted documents, into a tree of cache
 * files and compares those files byte for byte. Fresh builds a record as the log holds it, Stored
 * the same record as a cache file holds it, and FileOf sets the index of a single entry before the
 * records. A test puts old files and both logs into a work directory, runs Split there, and checks
 * the result, the printed text and the files left. RewriteTest sends the same failures through
 * both the merge and the purge.
 */
#include "engine/store/cache/splitter.h"

#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/store/cache/faults.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Pair;

// The top three hex digits, 123, choose the log and the directory 12/3; clearing the last three
// gives the file name 1234A000. So kWord - 1 shares this file, and 0x123FF000 has another in the
// same directory.
constexpr int64_t kWord = 0x1234ABCD;
constexpr char kFile[] = "tree/12/3/1234A000";

// A record of a splitter log, and of a cache file, with site 11, tag 12 and category 13.
std::string Fresh(int stamp, int64_t url_id, int count = 1, int64_t word = kWord, int bits = 2) {
  return Integers({stamp, url_id, count, 11, 12, 13, word, bits});
}
// Holds 20 bytes against the 32 of a log record: the word and bits move to the index, and the
// stamp is not kept. The category comes before the tag here, after it in the log.
std::string Stored(int64_t url_id, int count = 1) { return Integers({url_id, count, 11, 13, 12}); }

std::string FileOf(const std::string& records, int version = 0, int64_t word = kWord) {
  // The count of entries and the version, then the word, bits, offset and length of the entry.
  // Offsets count from the end of the index, so the first is 0; two records make a length of 40
  // after 24 bytes of index.
  return Integers({1, version, word, 2, 0, std::ssize(records)}) + records;
}

class SplitterTest : public testing::Test {
 protected:
  // Writes both logs even when they are empty, because a split fails if either is missing.
  void PutLogs(const std::string& log, const std::string& deletions = "") const {
    var_.Put("splitter/123.log", log);
    var_.Put("splitter/del.log", deletions);
  }

  Outcome Split() const {
    return Observe([&] { return KvsSplitLogToTree(var_.path(), 0x123); });
  }

  WorkDirectory var_;
};

TEST_F(SplitterTest, WritesAnEntryForEachWordAndSetOfBits) {
  // The four bytes of "torn" are less than a record and must not fail the split.
  PutLogs(Fresh(5, 1) + Fresh(5, 3, 9, kWord, 1) + Fresh(5, 0x80000000) + Fresh(5, 2, 4, kWord - 1) +
          Fresh(5, 4, 1, 0x123FF000) + "torn");
  const Outcome outcome = Split();
  EXPECT_EQ(outcome.result, kDone);
  EXPECT_EQ(outcome.output, var_.path() + kFile + " old:   0 new:   4 total:   4\n" + var_.path() +
                                "tree/12/3/123FF000 old:   0 new:   1 total:   1\n");
  // Entries are ordered by word, then by bits, and each starts where the one before it ends: 0,
  // 20, 40. Document 0x80000000 comes before 1 because ids are ordered as signed numbers.
  const std::string index =
      Integers({3, 0, /**/ kWord - 1, 2, 0, 20, /**/ kWord, 1, 20, 20, /**/ kWord, 2, 40, 40});
  EXPECT_THAT(
      var_.Files("tree"),
      ElementsAre(Pair("12/3/1234A000", index + Stored(2, 4) + Stored(3, 9) + Stored(0x80000000) + Stored(1)),
                  Pair("12/3/123FF000", Integers({1, 0, 0x123FF000, 2, 0, 20}) + Stored(4))));
}

TEST_F(SplitterTest, KeepsOnlyTheNewestVersionOfEachDocumentHoweverOftenItRuns) {
  var_.Put(kFile, FileOf(Stored(1) + Stored(2) + Stored(3) + Stored(6), /*version=*/15));
  const std::string changed_twice = Fresh(10, 2, 7) + Fresh(20, 2, 8);
  const std::string stored_then_deleted = Fresh(10, 4);
  // Two records of one word and document that differ only in their bits must leave one, under bits
  // 2.
  const std::string without_deletion = Fresh(10, 5) + Fresh(10, 5, 1, kWord, 4);
  // Document 2 is last deleted at 20, so its record of stamp 20 stays and that of 10 goes.
  // Document 4 goes, as 10 is before 11. Document 3 goes from the old file, but 6 stays: stamp 0
  // means no deletion.
  PutLogs(changed_twice + stored_then_deleted + without_deletion,
          Integers({10, 2, /**/ 10, 4, /**/ 20, 2, /**/ 15, 3, /**/ 11, 4, /**/ 0, 6}));
  // The second run reads the same log again and must replace the records it finds, not double
  // them.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(Split().result, kDone);
    EXPECT_EQ(var_.Get(kFile), FileOf(Stored(1) + Stored(2, 8) + Stored(5) + Stored(6)));
  }
}

// Whether the range has a file, no file, or not even a directory, which has its files written aside first.
TEST_F(SplitterTest, ALaterChunkKeepsTheRecordsOfAnEarlierOne) {
  struct Case {
    const char* what;
    std::string old_file;
    bool directory;
    const char* second_chunk;
    std::string file;
  };
  // Where there was no old file, "old:   1" can only count the record that the first chunk has
  // just written.
  const Case cases[] = {
      {"an old file", FileOf(Stored(1, 99) + Stored(3)), true, "old:   2 new:   2",
       FileOf(Stored(1) + Stored(2) + Stored(3))},
      {"an empty directory", "", true, "old:   1 new:   2", FileOf(Stored(1) + Stored(2))},
      {"no directory", "", false, "old:   1 new:   2", FileOf(Stored(1) + Stored(2))},
  };
  std::string log;
  // At 32 bytes a record, 1,048,576 of them fill 32 MiB exactly, so the two records added after
  // the loop fall into a second chunk.
  const std::string first = Fresh(10, 1);
  while (log.size() < 32 << 20) log += first;
  PutLogs(log + first + Fresh(10, 2), Integers({10, 1, 10, 2}));
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    std::filesystem::remove_all(var_.path() + "tree");
    if (each.directory) std::filesystem::create_directories(var_.path() + "tree/12/3");
    if (!each.old_file.empty()) var_.Put(kFile, each.old_file);
    const Outcome outcome = Split();
    EXPECT_EQ(outcome.result, kDone) << outcome.errors;
    EXPECT_THAT(outcome.output, HasSubstr(each.second_chunk));
    EXPECT_THAT(var_.Files("tree"), ElementsAre(Pair("12/3/1234A000", each.file)));
  }
}

// A range that had no directory is written beside it, under a name that no search looks at.
TEST_F(SplitterTest, WritesANewRangeAsideAndEmptiesWhatAKilledRunLeftThere) {
  var_.Put("tree/12/3.new/1234A000", "torn");
  // The log has no word of this file, so it must not be carried into 12/3 with the new one.
  var_.Put("tree/12/3.new/12300000", FileOf(Stored(7)));
  PutLogs(Fresh(5, 1));
  EXPECT_EQ(Split().result, kDone);
  EXPECT_THAT(var_.Files("tree"), ElementsAre(Pair("12/3/1234A000", FileOf(Stored(1)))));
}

TEST_F(SplitterTest, PurgesTheFilesThatTheLogDoesNotTouch) {
  // Without document 2 the entry of bits 1 shrinks from 40 bytes to 20, that of bits 2 is empty
  // and leaves the index, and that of bits 4 moves from offset 60 to 20.
  var_.Put(kFile, Integers({3, 0, /**/ kWord, 1, 0, 40, /**/ kWord, 2, 40, 20, /**/ kWord, 4, 60, 20}) +
                      Stored(1) + Stored(2) + Stored(2) + Stored(3));
  // Its only record goes, and the file is removed with it. The next file loses nothing, yet is
  // rewritten from version 15 to 0.
  var_.Put("tree/12/3/12300000", FileOf(Stored(2), 0, 0x12300000));
  var_.Put("tree/12/3/12301000", FileOf(Stored(1), /*version=*/15, 0x12301FFF));
  var_.Put("tree/12/3/1234A000.bak", "not ours");
  PutLogs("", Integers({1, 2}));
  EXPECT_EQ(Split().result, kDone);
  EXPECT_THAT(var_.Files("tree/12/3"),
              ElementsAre(Pair("12301000", FileOf(Stored(1), 0, 0x12301FFF)),
                          Pair("1234A000", Integers({2, 0, /**/ kWord, 1, 0, 20, /**/ kWord, 4, 20, 20}) +
                                               Stored(1) + Stored(3)),
                          Pair("1234A000.bak", "not ours")));
  EXPECT_EQ(KvsPurgeCacheFile(var_.path() + "tree/12/3/12300000", {}), kPurgeNoFile);
}

TEST_F(SplitterTest, RefusesMissingLogsSilentlyAndAForeignRecordAloud) {
  for (const char* missing : {"splitter/123.log", "splitter/del.log"}) {
    PutLogs(Fresh(5, 1));
    std::filesystem::remove(var_.path() + missing);
    const Outcome outcome = Split();
    EXPECT_EQ(outcome.result, kFailed);
    EXPECT_EQ(outcome.errors, "");
  }
  // 0x12400000 belongs to the range 124. The good record before it must not be written either, so
  // the tree stays empty.
  PutLogs(Fresh(5, 1) + Fresh(5, 1, 1, 0x12400000));
  const Outcome outcome = Split();
  EXPECT_EQ(outcome.result, kFailed);
  EXPECT_THAT(outcome.errors, HasSubstr("123.log"));
  EXPECT_THAT(var_.Files("tree"), IsEmpty());
}

// The words of a log, handed over without the log, give the tree that the log gives.
TEST(SplitRecordsTest, GiveTheTreeThatTheirLogGives) {
  std::string many;
  while (many.size() < 32 << 20) many += Fresh(10, 1);
  struct Case {
    const char* what;
    std::string old_file;
    std::string log;
    std::string deletions;
  };
  const Case cases[] = {
      {"new words", "", Fresh(5, 1) + Fresh(5, 3, 9, kWord, 1) + Fresh(5, 2, 4, kWord - 1), ""},
      {"changed and deleted documents", FileOf(Stored(1) + Stored(2) + Stored(3), /*version=*/15),
       Fresh(10, 2, 7) + Fresh(20, 2, 8) + Fresh(10, 4), Integers({10, 2, 20, 2, 15, 3, 11, 4})},
      {"deletions alone", FileOf(Stored(1) + Stored(2)), "", Integers({1, 2})},
      {"more than one piece", FileOf(Stored(1, 99) + Stored(3)), many + Fresh(10, 1) + Fresh(10, 2),
       Integers({10, 1, 10, 2})},
      {"more than one piece of a new range", "", many + Fresh(10, 1) + Fresh(10, 2),
       Integers({10, 1, 10, 2})},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const WorkDirectory logged;
    const WorkDirectory handed;
    for (const WorkDirectory* var : {&logged, &handed}) {
      if (!each.old_file.empty()) var->Put(kFile, each.old_file);
      var->Put("splitter/del.log", each.deletions);
    }
    logged.Put("splitter/123.log", each.log);
    EXPECT_EQ(Observe([&] { return KvsSplitLogToTree(logged.path(), 0x123); }).result, kDone);

    std::vector<KvsSplitRecord> records(each.log.size() / sizeof(KvsSplitRecord));
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes. The
    // whole log is copied, so it has to be a whole number of records to fit the vector.
    if (!records.empty()) std::memcpy(records.data(), each.log.data(), each.log.size());
    const std::vector<KvsDelRecord> deletions = KvsReadDeletionList(handed.path()).value();
    ASSERT_EQ(Observe([&] { return KvsSplitRecordsToTree(handed.path(), 0x123, records, deletions); }).result,
              kDone);
    EXPECT_TRUE(handed.Files("tree") == logged.Files("tree"));
  }
}

// The file is rewritten by the merge when the log has a word of it, and else by the purge.
class RewriteTest : public SplitterTest, public testing::WithParamInterface<bool> {
 protected:
  // Document 1 is deleted at stamp 5 either way; the merge puts it back from its record of the
  // same stamp, the purge does not.
  void SetUp() override { PutLogs(GetParam() ? Fresh(5, 1) : "", Integers({5, 1})); }

  void ExpectRefused(const std::string& contents, const std::string& message) const {
    var_.Put(kFile, contents);
    const Outcome outcome = Split();
    EXPECT_EQ(outcome.result, kFailed);
    EXPECT_EQ(outcome.errors, message);
    EXPECT_EQ(var_.Get(kFile), contents);
  }

  const std::string sound_ = FileOf(Stored(1) + Stored(2));
};
INSTANTIATE_TEST_SUITE_P(MergeAndPurge, RewriteTest, testing::Bool());

TEST_P(RewriteTest, LeavesADamagedFileAsItIs) {
  ExpectRefused(FileOf(Stored(1), /*version=*/7), "Incorect cache file version\n");
  // First come a byte too many, a negative and a huge count, an empty entry, a length that is no
  // multiple of 20, a first offset other than 0 and a negative length. In that last one 40 - 20
  // gives the 20 bytes present, so a check of the sum alone would pass it.
  std::vector<std::string> damaged = {
      sound_ + "x",
      Integers({-1, 0}),
      Integers({0x7FFFFFFF, 0}),
      Integers({1, 0, kWord, 2, 0, 0}),
      Integers({1, 0, kWord, 2, 0, 4, 1}),
      Integers({1, 0, kWord, 2, 20, 20}) + Stored(1),
      Integers({2, 0, kWord, 2, 0, 40, kWord, 4, 40, -20}) + Stored(1),
      // Words of another file of the range, of another range, and one beside the file's own.
      FileOf(Stored(2), 0, 0x12318ABC),
      FileOf(Stored(2), 0, 0x9E5E43A8),
      Integers({2, 0, kWord, 2, 0, 20, 0x1234B000, 2, 20, 20}) + Stored(1) + Stored(2),
  };
  // Every cut of the 64 bytes is tried, down to a file of no bytes, which must not pass for a file
  // without records.
  for (size_t size = 0; size < sound_.size(); ++size) damaged.push_back(sound_.substr(0, size));
  for (const std::string& contents : damaged) {
    ExpectRefused(contents, "Error reading cache file " + var_.path() + kFile + "\n");
  }
}

TEST_P(RewriteTest, DoesNotTakeAnUnopenableFileForAnEmptyOne) {
  std::filesystem::create_directories(var_.path() + "tree/12/3");
  // The link points to itself, so opening it fails for another reason than a missing file.
  std::filesystem::create_symlink("1234A000", var_.path() + kFile);
  const Outcome outcome = Split();
  EXPECT_EQ(outcome.result, kFailed);
  EXPECT_THAT(outcome.errors, HasSubstr("open('" + var_.path() + kFile));
  EXPECT_TRUE(std::filesystem::is_symlink(var_.path() + kFile));
}

TEST_P(RewriteTest, KeepsTheOldFileWhereverTheWriteFails) {
  var_.Put(kFile, sound_);
  // The merge and the purge use different temporary names. A directory under that name makes the
  // write fail before the old file is replaced.
  const std::string temporary = var_.path() + (GetParam() ? "tree/12/3/4A.tmp" : "tree/12/3/1234A000.tmp");
  std::filesystem::create_directory(temporary);
  ExpectRefused(sound_, "write('" + var_.path() + kFile + "') error: Is a directory\n");
  std::filesystem::remove(temporary);

  const std::string wanted = GetParam() ? sound_ : FileOf(Stored(2));
  // Room grows by a byte each time, so every write but the last is cut short: the merge needs 64
  // bytes, the purge 44. Each failure must leave the old file for the next pass, and no temporary
  // file beside it.
  for (size_t room = 0; room <= wanted.size(); ++room) {
    const Outcome outcome = Observe([&] {
      const FileSizeLimit limit(room);
      return KvsSplitLogToTree(var_.path(), 0x123);
    });
    const bool enough = room == wanted.size();
    EXPECT_EQ(outcome.result, enough ? kDone : kFailed) << room;
    EXPECT_THAT(var_.Files("tree/12/3"), ElementsAre(Pair("1234A000", enough ? wanted : sound_)));
  }
}

TEST(DeletionListTest, FindsEveryDocumentInAListOfAnyLength) {
  std::vector<KvsDelRecord> list;
  // A list of size n holds the odd ids from 1 to 2n - 1, stamped from 100 on: with three of them,
  // id 5 has stamp 102. Even ids and ids past the end give 0.
  for (int size = 0; size < 20; ++size) {
    for (int url_id = 0; url_id < 44; ++url_id) {
      EXPECT_EQ(KvsFindDeletionStamp(list, url_id),
                url_id % 2 == 1 && url_id < 2 * size ? 100 + url_id / 2 : 0);
    }
    list.push_back({100 + size, 2 * size + 1});
  }
  // Taken as unsigned, -1 is the greatest id, so the list stays in ascending order; cache files
  // order ids as signed numbers.
  list.push_back({7, -1});
  EXPECT_EQ(KvsFindDeletionStamp(list, 0xFFFFFFFF), 7);
}

TEST_F(SplitterTest, ErasingRemovesCacheFilesAlone) {
  for (const char* name : {"tree/00/0/00000000", kFile, "tree/FF/F/FFFFF000", "tree/12/3/notes"})
    var_.Put(name, "");
  const Outcome outcome = Observe([&] { return KvsEraseCacheTree(var_.path()); });
  EXPECT_EQ(outcome.result, 0);
  // 00001000 is printed although no such file was put there: the names are worked out, not read
  // from the directory, and "notes" is never among them.
  EXPECT_TRUE(outcome.output.starts_with(var_.path() + "tree/00/0/00000000\n" + var_.path() +
                                         "tree/00/0/00001000\n"));
  EXPECT_THAT(var_.Files("tree"), ElementsAre(Pair("12/3/notes", "")));
}

}  // namespace
}  // namespace quorvant
