// The stream of records and the table of slots.

#include <cstring>
#include <random>
#include <thread>

#include "engine/core/base/log_records.h"
#include "engine/core/base/text.h"
#include "tests/daemon/fixture.h"

namespace quorvant {
namespace {

using testing::HasSubstr;

// A process that spins is never found asleep.
bool FallsAsleep(const Process& process) {
  // A process that works in short bursts may be caught asleep by chance, so one look that finds it
  // awake starts the count again.
  int in_a_row = 0;
  return WaitUntil([&] {
    const bool asleep =
        ReadFile(KvsFormat("/proc/%d/status", process.id())).find("(sleeping)") != std::string::npos;
    in_a_row = asleep ? in_a_row + 1 : 0;
    return in_a_row == 20;
  });
}

TEST_F(Daemon, StoresWholeRecordsAndDropsUnfinishedOnes) {
  Collector collector(work_.path());
  // Counts of 0 and -7 announce no words: such a header is a whole record that yields a deletion
  // and adds nothing to the word log.
  const std::string stream = Record(1, 3) + Header(2, 0) + Header(3, -7) + Record(4, 1);
  KvsFd client = Connect(collector.port());
  // Single bytes make the daemon put headers and words together from many receives. Record 5 has
  // 28 + 2 * 12 = 52 bytes, so at 51 it lacks its last one and must reach neither log.
  for (const char byte : stream + Record(5, 2).substr(0, 51)) Deliver(client, {&byte, 1});
  client.Close();
  // The first client to leave slot 0 was the probe of the Collector, so this is the second.
  ASSERT_TRUE(collector.WaitForLine("Client #0 left", 2));

  client = Connect(collector.port());
  Deliver(client, Header(6, 1));
  // With a linger time of 0, closing resets the connection instead of ending it in order, so the
  // daemon meets an error where it had an end of stream before.
  const linger reset{1, 0};
  setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  client.Close();
  ASSERT_TRUE(collector.WaitForLine("Client #0 left", 3));

  Deliver(Connect(collector.port()), Record(7, 1));
  EXPECT_EQ(collector.Stop(), 0);
  EXPECT_EQ(Live(), (Pair{Deletion(1) + Deletion(2) + Deletion(3) + Deletion(4) + Deletion(7),
                          Record(1, 3) + Record(4, 1) + Record(7, 1)}));
}

TEST_F(Daemon, TakesTheLargestRecordAndRefusesALargerOne) {
  Collector collector(work_.path());
  const KvsFd greedy = Connect(collector.port());
  // The record behind the refused header is well formed, but it must not be stored either: the
  // daemon gives up the connection, not just the one record.
  Deliver(greedy, Header(1, 3'000'001) + Record(2, 1));
  EXPECT_EQ(KvsReadToEnd(greedy.get()), "");
  EXPECT_THAT(collector.process().Errors(), HasSubstr("Client #0 announced 3000001 words"));

  const std::string largest = Header(3, 3'000'000) + std::string(3'000'000 * sizeof(KvsLogWord), 'w');
  Deliver(Connect(collector.port()), largest);
  EXPECT_EQ(collector.Stop(), 0);
  // The logs are compared outside the macro, so that a failure does not print 36 MB.
  EXPECT_TRUE(Live() == (Pair{Deletion(3), largest}));
}

TEST_F(Daemon, HoldsUnfinishedRecordsUpToItsCeiling) {
  constexpr int kLargest = 3'000'000;
  constexpr double kCeilingMebibytes = 256;
  constexpr int kGreedy = 8;  // Their records together pass the ceiling by 18 MiB.
  Collector collector(work_.path());
  // What the daemon takes before any record, most of it the sanitizers' own under a checked build.
  const double idle = collector.process().PeakMemory();
  // One byte short of the announced size, so no record is ever finished and the daemon has to hold
  // what it took.
  const std::string entries(size_t{kLargest} * sizeof(KvsLogWord) - 1, 'w');
  std::vector<KvsFd> greedy;
  for (int id = 1; id <= kGreedy; ++id) {
    greedy.push_back(Connect(collector.port()));
    // Writing to the connection that the collector closed would otherwise end the test with
    // SIGPIPE.
    const KvsSigpipeBlock no_signal;
    // The collector closes one connection, and its sender may find out.
    if (KvsWriteAll(greedy.back().get(), Header(id, kLargest))) KvsWriteAll(greedy.back().get(), entries);
  }
  // Once it sleeps, it has taken in whatever it is going to take, and the peak is final. Seven
  // records come to about 240 MiB and fit; the eighth does not.
  ASSERT_TRUE(FallsAsleep(collector.process()));
  EXPECT_LT(collector.process().PeakMemory() - idle, kCeilingMebibytes + 32);
  // The probe of the Collector has left, and one greedy client.
  const std::string log = collector.process().Errors();
  EXPECT_THAT(log, HasSubstr(" would pass the 256 MiB that all unfinished records may take\n"));
  const size_t second = log.find(" left\n", log.find(" left\n") + 1);
  EXPECT_NE(second, std::string::npos);
  EXPECT_EQ(log.find(" left\n", second + 1), std::string::npos) << log;

  // A small record still gets through while the seven large ones are held.
  Deliver(Connect(collector.port()), Record(9, 2));
  EXPECT_TRUE(WaitUntil([&] { return Live() == Pair{Deletion(9), Record(9, 2)}; }));
}

TEST_F(Daemon, SleepsWhileAllSlotsAreBusyAndReusesTheLowest) {
  Collector collector(work_.path());
  std::vector<KvsFd> clients = FillSlots(collector);
  const double memory = collector.process().PeakMemory();
  // At 36 MB each, room for 128 announced records would come to more than 4 GiB.
  for (const KvsFd& client : clients) Deliver(client, Header(1, 3'000'000));
  // The system completes this connection and takes its bytes, though the daemon has no slot for
  // it. The listening socket stays ready all the while, which must not keep the daemon awake.
  const KvsFd waiting = Connect(collector.port());
  Deliver(waiting, Record(2, 1));
  ASSERT_TRUE(FallsAsleep(collector.process()));
  EXPECT_EQ(Live(), Pair());
  EXPECT_LT(collector.process().PeakMemory() - memory, 16) << "an announcement alone takes no memory";

  clients[90].Close();
  ASSERT_TRUE(collector.WaitForLine("Client #90 connected", 2));
  EXPECT_TRUE(WaitUntil([&] { return Live().wrd == Record(2, 1); }));
  clients[70].Close();
  clients[5].Close();
  // The probe, #90, #70 and #5 have left by now. Both slots must be free before the next client
  // comes, or its number would not show that the lowest is taken.
  ASSERT_TRUE(collector.WaitForLine(" left", 4));
  Connect(collector.port());
  EXPECT_TRUE(collector.WaitForLine("Client #5 connected", 2));
}

TEST_F(Daemon, OutlastsAWantOfDescriptors) {
  // The daemon's own files and sockets count towards the 16 descriptors too, so they run out
  // before the last client is accepted.
  Collector collector(work_.path(), 0, Limit(RLIMIT_NOFILE, 16));
  std::vector<KvsFd> clients(16);
  for (KvsFd& client : clients) client = Connect(collector.port());
  Deliver(clients.back(), Record(1, 1));
  ASSERT_TRUE(collector.WaitForLine("accept() error 24"));
  // The connections it cannot accept keep the listening socket ready, and trying again without a
  // pause would spin.
  EXPECT_TRUE(FallsAsleep(collector.process()));
  // Closing the clients gives the daemon descriptors back. The last one is accepted after its end,
  // and its record is still there to be read.
  clients.clear();
  EXPECT_TRUE(WaitUntil([&] { return Live().wrd == Record(1, 1); }));
}

// Sends the streams in small pieces, to one client after another at random.
void SendInFragments(const std::vector<KvsFd>& clients, std::vector<std::string> streams) {
  // The fixed seed gives the same fragments in the same order on every run.
  std::mt19937 random(1);
  // Counts the streams as they run empty. A stream that is empty from the start is not counted,
  // and the loop would not end, so each client needs at least one byte to send.
  for (size_t finished = 0; finished < clients.size();) {
    const size_t client = random() % clients.size();
    std::string& stream = streams[client];
    if (stream.empty()) continue;
    const size_t size = 1 + random() % 100;
    Require(KvsWriteAll(clients[client].get(), stream.substr(0, size)), "Can't send");
    if (stream.erase(0, size).empty()) ++finished;
  }
}

TEST_F(Daemon, KeepsEveryRecordOfManyClientsThroughAStormOfRotations) {
  constexpr int kEach = 40;
  const auto word_count = [](int id) { return id % 31; };
  Collector collector(work_.path());
  std::vector<KvsFd> clients = FillSlots(collector);
  std::vector<std::string> streams(kSlots);
  // Client 0 gets the records 0 to 39, client 1 those from 40 to 79, and so on. Every 31st record
  // has no words.
  for (int id = 0; id < kSlots * kEach; ++id) streams[id / kEach] += Record(id, word_count(id));
  {
    // Leaving the block stops and joins this thread, so no signal is sent after the daemon has
    // been told to stop.
    const std::jthread storm([id = collector.process().id()](const std::stop_token& stop) {
      for (; !stop.stop_requested(); std::this_thread::sleep_for(std::chrono::microseconds(200)))
        kill(id, SIGHUP);
    });
    SendInFragments(clients, streams);
    clients.clear();
    ASSERT_TRUE(collector.WaitForLine(" left", kSlots + 1));
  }
  // Moves what is left in the live logs to a last pair, so that Rotated() yields everything.
  collector.Rotate();
  ASSERT_EQ(collector.Stop(), 0);

  // Each deletion log tells what its word log has to hold, and each client's records have to come in order.
  const std::vector<Pair> pairs = Rotated();
  std::vector<int> stored(kSlots);
  for (const Pair& pair : pairs) {
    std::string words;
    for (size_t at = 0; at < pair.del.size(); at += sizeof(KvsDelRecord)) {
      KvsDelRecord deletion;
      std::memcpy(&deletion, &pair.del[at], sizeof deletion);
      const int id = deletion.url_id;
      // Record 85 belongs to client 2 and is its number 5, so five of that client must have been
      // seen before, in this pair or an earlier one. A lost, doubled or swapped record breaks the
      // count.
      ASSERT_EQ(id % kEach, stored.at(id / kEach)++);
      if (word_count(id) > 0) words += Record(id, word_count(id));
    }
    // The word log must follow the order of the deletions exactly, so a rotation may not put a
    // record's deletion and its words into different pairs.
    ASSERT_TRUE(pair.wrd == words);
  }
  EXPECT_THAT(stored, testing::Each(kEach));
  // Without a second pair the storm would not have caused a rotation among the records, and the
  // test would show nothing.
  EXPECT_GT(pairs.size(), 1);
}

}  // namespace
}  // namespace quorvant
