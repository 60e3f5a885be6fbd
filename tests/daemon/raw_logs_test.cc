// Rotation, failed writes and what a crash leaves behind.

#include <sys/inotify.h>
#include <unistd.h>

#include <ctime>

#include "tests/daemon/fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// The deletion is written before the size is checked and the words after it, so the record that
// finds the word log full is split: its deletion ends the old pair and its words begin the new
// one.
TEST_F(Daemon, RotatesWhenARecordFindsThirtyMebibytes) {
  // Together they are exactly 30 MiB.
  const std::string first = Header(1, 2'621'431) + std::string(size_t{2'621'431} * 12, 'w');
  // A header takes 28 bytes and a word 12, so first has 31,457,200 and two records of 40 bytes
  // bring it to 31,457,280. Record 3 finds less than that and is appended; record 4 finds exactly
  // 30 MiB and rotates.
  const std::string words = first + Record(2, 1) + Record(3, 1);
  ASSERT_EQ(words.size(), 31'457'280);
  work_.Put("raw/del.log", Deletion(1));
  work_.Put("raw/wrd.log", first);

  Collector collector(work_.path());
  Deliver(Connect(collector.port()), Record(2, 1) + Record(3, 1) + Record(4, 1) + Record(5, 1));
  EXPECT_EQ(collector.Stop(), 0);
  EXPECT_THAT(Unstamped(collector.process().Errors()),
              HasSubstr("* Word log size became more than 30Mb. Forse renaming.\n"
                        "* Renaming logs: del_size=32 wrd_size=31457280\n"
                        "* Open logs 0 0\n"));
  const std::vector<Pair> expected = {{Deletion(1) + Deletion(2) + Deletion(3) + Deletion(4), words}};
  EXPECT_TRUE(Rotated() == expected);
  EXPECT_EQ(Live(), (Pair{Deletion(5), Record(4, 1) + Record(5, 1)}));
}

TEST_F(Daemon, RotatesToANumberFreeForBothNamesDeletionsFirst) {
  const time_t now = std::time(nullptr);
  WorkDirectory::Contents expected = {{"del.log", ""}, {"wrd.log", ""}};
  // Each number from now - 10 to now + 999 has one name taken, .wrd if even and .del if odd, so a
  // search that checked one name alone would stop before now + 1000.
  for (time_t taken = now - 10; taken < now + 1000; ++taken) {
    const std::string name = std::to_string(taken) + (taken % 2 == 0 ? ".wrd" : ".del");
    work_.Put("raw/" + name, expected[name] = "earlier");
  }
  const std::string number = std::to_string(now + 1000);
  expected[number + ".del"] = Deletion(1);
  expected[number + ".wrd"] = Record(1, 1);
  const KvsFd renames(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  ASSERT_GE(inotify_add_watch(renames.get(), (work_.path() + "raw").c_str(), IN_MOVED_TO), 0);

  Collector collector(work_.path());
  Deliver(Connect(collector.port()), Record(1, 1));
  collector.Rotate();
  EXPECT_EQ(work_.Files("raw"), expected);
  std::string events(1000, '\0');
  ASSERT_GT(read(renames.get(), events.data(), events.size()), 0);
  // Events are queued in the order of the renames and carry the new names, so offsets in the raw
  // bytes tell which came first.
  EXPECT_LT(events.find(number + ".del"), events.find(number + ".wrd"));
}

TEST_F(Daemon, EndsWhenALogCannotBeRenamed) {
  Collector collector(work_.path());
  Deliver(Connect(collector.port()), Record(1, 1));
  std::filesystem::remove(work_.path() + "raw/del.log");
  collector.process().Signal(SIGHUP);
  EXPECT_EQ(collector.process().Wait(), 1);
  EXPECT_THAT(collector.process().Errors(),
              EndsWith("Can't rename " + work_.path() + "/raw/del.log: No such file or directory\n"));
  EXPECT_FALSE(HasPidFile());
}

// Deletions take 8 bytes, so 500 of them fill 4000 of the 4004 and the next does not fit whole.
// Records of 100 words take 1228 bytes, so three fit and the fourth fails when its deletion is
// already logged; that deletion must go too.
TEST_F(Daemon, TakesAFailedRecordBackFromBothLogs) {
  constexpr size_t kMostBytes = 4004;
  // The stream ends in the first record that does not fit. Returns what does.
  const auto fill = [](int count, std::string& stream) {
    Pair kept;
    for (int id = 1;; ++id) {
      stream += Record(id, count);
      const Pair next = {kept.del + Deletion(id), kept.wrd + (count > 0 ? Record(id, count) : "")};
      if (next.del.size() > kMostBytes || next.wrd.size() > kMostBytes) return kept;
      kept = next;
    }
  };
  const auto run = [](const WorkDirectory& work, const std::string& stream, const std::string& log) {
    // A write that crosses RLIMIT_FSIZE is cut short at the limit, so a failed record can leave a
    // part of itself to remove.
    Collector collector(work.path(), 0, Limit(RLIMIT_FSIZE, kMostBytes));
    ASSERT_TRUE(KvsWriteAll(Connect(collector.port()).get(), stream));
    EXPECT_EQ(collector.process().Wait(), 1);
    EXPECT_THAT(collector.process().Errors(), EndsWith("Can't write to " + log + ": File too large\n"));
  };
  for (const auto& [count, log] : {std::pair(0, "del.log"), std::pair(100, "wrd.log")}) {
    const WorkDirectory work;
    std::string stream;
    const Pair kept = fill(count, stream);
    run(work, stream, log);
    EXPECT_EQ((Pair{work.Get("raw/del.log"), work.Get("raw/wrd.log")}), kept) << log;
  }

  // The record rotates a full word log, and then finds no room in the new one.
  const std::string full = Header(1, 2'621'438) + std::string(size_t{2'621'438} * 12, 'w');
  // The full log has 31,457,284 bytes, 4 over 30 MiB, so the next record rotates it. That record
  // takes 28 + 400 * 12 = 4828 bytes, too many even for an empty log here, and its deletion must
  // not stay in the renamed pair.
  work_.Put("raw/del.log", Deletion(1));
  work_.Put("raw/wrd.log", full);
  run(work_, Record(2, 400), "wrd.log");
  EXPECT_TRUE(Rotated() == (std::vector<Pair>{{Deletion(1), full}}));
  EXPECT_EQ(Live(), Pair());
}

TEST_F(Daemon, AppendsOnlyToLogsThatEndOnAWholeRecord) {
  const Pair whole = {Deletion(1), Record(1, 2)};
  const Pair added = {Deletion(9), Record(9, 1)};
  const auto restart_on = [&](const Pair& left) {
    std::filesystem::remove_all(work_.path() + "raw");
    work_.Put("raw/del.log", left.del);
    work_.Put("raw/wrd.log", left.wrd);
    Collector collector(work_.path());
    Deliver(Connect(collector.port()), added.wrd);
    EXPECT_EQ(collector.Stop(), 0);
  };
  restart_on(whole);
  EXPECT_EQ(Live(), (Pair{whole.del + added.del, whole.wrd + added.wrd}));

  // The tails are 3 bytes of a deletion, 27 of a 28-byte header, a record of 52 bytes cut to 40,
  // and a header of zeros, whole in length and still refused. Each pair is rotated with its tail
  // unchanged.
  for (const Pair& torn :
       {Pair{whole.del + "abc", whole.wrd}, Pair{whole.del, whole.wrd + Header(2, 1).substr(0, 27)},
        Pair{whole.del, whole.wrd + Record(2, 2).substr(0, 40)},
        Pair{whole.del, whole.wrd + std::string(28, '\0')}}) {
    restart_on(torn);
    EXPECT_THAT(Rotated(), ElementsAre(torn));
    EXPECT_EQ(Live(), added);
  }
}

// Deletions are renamed first, so a crash between the two renames leaves 500.del beside a live
// wrd.log. The next start turns 500.del back into del.log, while 600, which has both names, stays
// rotated.
TEST_F(Daemon, ReunitesAPairThatACrashSplitInItsRotation) {
  work_.Put("raw/500.del", Deletion(1));
  work_.Put("raw/wrd.log", Record(1, 1));
  work_.Put("raw/600.del", Deletion(2));
  work_.Put("raw/600.wrd", Record(2, 1));
  const Collector collector(work_.path());
  EXPECT_EQ(Live(), (Pair{Deletion(1), Record(1, 1)}));
  EXPECT_THAT(Rotated(), ElementsAre(Pair{Deletion(2), Record(2, 1)}));
}

}  // namespace
}  // namespace quorvant
