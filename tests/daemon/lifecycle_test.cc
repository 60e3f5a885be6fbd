// Start-up, signals and the exit.

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "engine/core/base/text.h"
#include "tests/daemon/fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;

// Each run is expected to end at once.
RunResult RunDaemon(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), BuiltProgram("bin/quorvant"));
  return RunProgram(arguments, std::chrono::seconds(30));
}

// Whatever is sent from now on waits in the sockets.
void Freeze(Process& process) {
  // The signal works in its own time, so the state is awaited. The system still completes
  // connections and acknowledges bytes for a stopped process, which is why Deliver can return.
  process.Signal(SIGSTOP);
  const std::string status = KvsFormat("/proc/%d/status", process.id());
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(status).find("(stopped)") != std::string::npos; }));
}

TEST_F(Daemon, PrintsItsUsage) {
  // The last number is 2^32 + 81, which would pass for port 81 if it were cut to 32 bits.
  const std::vector<std::vector<std::string>> cases = {
      {"-?"},        {"-h"},           {"-x"},          {"-p"},        {"extra"},
      {"-p", "abc"}, {"-p", "119912"}, {"-p", "65536"}, {"-p", "0"},   {"-p", "-1"},
      {"-p", "80x"}, {"-p", ""},       {"-p", " 80"},   {"-p", "+80"}, {"-p", "4294967377"}};
  for (const std::vector<std::string>& arguments : cases) {
    std::vector<std::string> command = {"-w", work_.path()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const RunResult result = RunDaemon(command);
    EXPECT_EQ(result.status, 1) << testing::PrintToString(arguments);
    EXPECT_THAT(result.errors, HasSubstr("\nquorvant from zendrik-3.1.19/MySQL\n\n"
                                         "Usage: quorvant [OPTIONS]\n\n"
                                         "Options are:\n"
                                         "  -w /path      choose alternative working /var directory\n"
                                         "  -p xxx        listen port xxx\n"
                                         "  -h,-?         print this help page and exit\n\n"
                                         "Please mail bug reports"));
    // A wrong command line must be refused before the pid file is created.
    EXPECT_THAT(work_.Files(""), testing::IsEmpty());
  }
}

TEST_F(Daemon, SaysWhyItCannotStart) {
  const TempDir bare;
  const TempDir taken;
  const std::string other_pid = taken.Write("quorvant.pid", "1\n");
  // Holds the port for the whole test, so that the last case fails at bind().
  const KvsFd busy = Listen();
  const std::string port = std::to_string(LocalPort(busy.get()));
  // The cases follow the order of the start: the pid file, the logs, then the port. Each directory
  // lets the daemon get one step further than the last.
  const std::pair<std::string, std::string> cases[] = {
      {bare / "none", "* Can't create '" + bare / "none/quorvant.pid': No such file or directory\n"},
      {taken.path(), "* Can't create '" + other_pid + "': File exists\n" +
                         "It seems that another quorvant is already running!\n" + "Remove '" + other_pid +
                         "' if it is not true.\n"},
      {bare.path(), "* Can't open '" + bare / "raw/del.log' for writing: No such file or directory\n"},
      {work_.path(), "* Open logs 0 0\n* quorvant started on port " + port +
                         ". Accepting 32 connections.\n* bind() error 98 Address already in use\n"}};
  for (const auto& [directory, log] : cases) {
    // The later -w wins, so "/replaced" must not show up in a message.
    const RunResult result = RunDaemon({"-w", "/replaced", "-w", directory, "-p", port});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Unstamped(result.errors), log);
  }
  // The pid file of another daemon stays as it was, whereas a daemon that fails after creating its
  // own takes it away again.
  EXPECT_EQ(ReadFile(other_pid), "1\n");
  EXPECT_TRUE(std::filesystem::is_empty(bare.path()));
  EXPECT_FALSE(HasPidFile());
}

TEST_F(Daemon, AnswersEachSignal) {
  Collector collector(work_.path());
  Process& process = collector.process();
  EXPECT_EQ(work_.Get("quorvant.pid"), KvsFormat("%d\n", process.id()));
  process.Signal(SIGPIPE);
  // Each answer is awaited before the next signal goes out: equal signals that are pending
  // together merge into one, and different ones need not arrive in the order sent.
  ASSERT_TRUE(collector.WaitForLine("FATAL"));
  process.Signal(SIGHUP);
  // Both logs are still empty, so this signal makes no pair, and Rotated() below finds a single
  // one.
  ASSERT_TRUE(collector.WaitForLine("No renaming"));
  const KvsFd client = Connect(collector.port());
  Deliver(client, Record(1, 3));
  ASSERT_TRUE(collector.WaitForLine("connected", 2));
  process.Signal(SIGHUP);
  // The logs were opened once at the start, so the second such line marks the end of the rotation.
  ASSERT_TRUE(collector.WaitForLine("Open logs", 2));
  process.Signal(SIGINT);

  EXPECT_EQ(process.Wait(), 0);
  // A deletion is two integers of 4 bytes, hence 8. The record has a header of 28 bytes and three
  // words of 12, hence 64. The client is still connected at the shutdown, so no line tells of its
  // leaving.
  EXPECT_THAT(Unstamped(process.Errors()), EndsWith("* Signal 13 arrived\n"
                                                    "* FATAL: This should not ever happen! Broken pipe!\n"
                                                    "* Signal 1 arrived\n"
                                                    "* Renaming logs: del_size=0 wrd_size=0\n"
                                                    "* No renaming required\n"
                                                    "* Client #0 connected\n"
                                                    "* Signal 1 arrived\n"
                                                    "* Renaming logs: del_size=8 wrd_size=64\n"
                                                    "* Open logs 0 0\n"
                                                    "* Signal 2 arrived\n"
                                                    "* Shutdown\n"));
  EXPECT_THAT(Rotated(), ElementsAre(Pair{Deletion(1), Record(1, 3)}));
  EXPECT_FALSE(HasPidFile());
}

TEST_F(Daemon, WorksInTheCurrentDirectoryWithItsStreamsClosed) {
  const int port = FreePort();
  Process process({BuiltProgram("bin/quorvant"), "-p", std::to_string(port)}, [&] {
    // Closes 0, 1 and 2 as well. New files get the lowest free descriptors, so a log line meant
    // for standard error could end up in a data file or a connection.
    if (chdir(work_.path().c_str()) == 0) closefrom(STDIN_FILENO);
  });
  WaitForPort(process, port);
  EXPECT_TRUE(HasPidFile());
  Deliver(Connect(port), Record(1, 1));
  // No wait is needed here: Deliver returned once the bytes were in the daemon's socket, and they
  // have to be stored before the exit.
  process.Signal(SIGTERM);
  EXPECT_EQ(process.Wait(), 0);
  // The comparison is exact, so a stray line of text in either file would show.
  EXPECT_EQ(Live(), (Pair{Deletion(1), Record(1, 1)}));
}

// The clock ticks that the process has spent, on its own and in the system.
long CpuTicks(const Process& process) {
  const std::string stat = ReadFile(KvsFormat("/proc/%d/stat", process.id()));
  // The fields after the name in parentheses, from the third on: the 14th and 15th are the two times.
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::string skipped;
  for (int field = 3; field < 14; ++field) fields >> skipped;
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return user + system;
}

TEST_F(Daemon, IdlesAndStoresWhenNobodyReadsItsLog) {
  const int port = FreePort();
  Process process({BuiltProgram("bin/quorvant"), "-w", work_.path(), "-p", std::to_string(port)}, [] {
    std::array<int, 2> pipe_ends{};
    // With the reading end closed, every write to the log fails and raises SIGPIPE. The daemon
    // answers that signal with a line of log, which could raise it again without end.
    if (pipe(pipe_ends.data()) != 0 || close(pipe_ends[0]) != 0) _exit(EXIT_FAILURE);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[1]);
  });
  WaitForPort(process, port);
  Deliver(Connect(port), Record(1, 2));
  // Waits for the record to be stored, so that the work on it does not count as idle time.
  ASSERT_TRUE(WaitUntil([&] { return Live().wrd == Record(1, 2); }));
  const long before = CpuTicks(process);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // At 100 ticks a second the bound is 10 ticks.
  EXPECT_LT(CpuTicks(process) - before, sysconf(_SC_CLK_TCK) / 10) << "more than 0.1 s of 2";
  Deliver(Connect(port), Record(2, 1));
  process.Signal(SIGTERM);
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_EQ(Live(), (Pair{Deletion(1) + Deletion(2), Record(1, 2) + Record(2, 1)}));
  EXPECT_FALSE(HasPidFile());
}

TEST_F(Daemon, StoresWhatHasArrivedBeforeItExits) {
  Collector collector(work_.path());
  std::vector<KvsFd> clients = FillSlots(collector);
  // The slots must be full before the freeze, since FillSlots waits for the daemon to log each
  // client.
  Freeze(collector.process());
  clients.push_back(Connect(collector.port()));  // There is no slot for this one.
  // The second record is cut 2 bytes behind its header of 28, so it is dropped whole, without even
  // its deletion.
  Deliver(clients.front(), Record(1, 2) + Record(2, 2).substr(0, 30));
  Deliver(clients.back(), Record(3, 0) + Record(4, 2));
  // The signal stays pending while the process is stopped, so it is there as soon as SIGCONT lets
  // the daemon run, together with the data of both clients.
  collector.process().Signal(SIGTERM);
  collector.process().Signal(SIGCONT);

  EXPECT_EQ(collector.process().Wait(), 0);
  // The client without a slot is served as well before the exit: the deletions of 3 and 4 are
  // there, and 3 has no words.
  EXPECT_EQ(Live(), (Pair{Deletion(1) + Deletion(3) + Deletion(4), Record(1, 2) + Record(4, 2)}));
}

TEST_F(Daemon, RotatesWhatHasArrivedEvenOnANewConnection) {
  Collector collector(work_.path());
  Freeze(collector.process());
  // The client has come and gone before the daemon wakes, so connection, record and signal all
  // wait for it at once. The record has to be in the pair that is rotated, not in the new logs.
  Deliver(Connect(collector.port()), Record(1, 2));
  collector.process().Signal(SIGHUP);
  collector.process().Signal(SIGCONT);
  ASSERT_TRUE(collector.WaitForLine("Open logs", 2));
  EXPECT_THAT(Rotated(), ElementsAre(Pair{Deletion(1), Record(1, 2)}));
}

// A client sends records and closes its connection at once; a signal right after. The system had taken all
// of them from the client, a few MiB still in the buffers of the connection, and the signal takes effect only
// once they are stored.
TEST_F(Daemon, StoresWhatAClientThatEndedHadSentBeforeASignalTakesEffect) {
  // A record has 28 + 250 * 12 = 3028 bytes, so all of them come to about 57.8 MiB.
  constexpr int kRecords = 20'000;
  constexpr int kWords = 250;
  std::string records;
  std::string deletions;
  for (int id = 1; id <= kRecords; ++id) {
    records += Record(id, kWords);
    deletions += Deletion(id);
  }
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Pairs of the round before would be counted in the sums below.
    std::filesystem::remove_all(work_.path() + "raw");
    Collector collector(work_.path());
    // KvsWriteAll returns when the system has taken the bytes, not when they have arrived as with
    // Deliver. The connection is a temporary, closed at the end of this statement and so before
    // the signal.
    Require(KvsWriteAll(Connect(collector.port()).get(), records), "Can't send");
    collector.process().Signal(signal);
    // A signal that comes later waits for the one before.
    if (signal == SIGHUP) {
      ASSERT_TRUE(collector.WaitForLine("Signal 1 arrived"));
    }
    EXPECT_EQ(collector.Stop(), 0);

    Pair stored;
    // The pairs come oldest first and the live logs last, so the joined bytes must equal the
    // stream in its order.
    for (const Pair& pair : Rotated()) stored = {stored.del + pair.del, stored.wrd + pair.wrd};
    // The word log fills up once at 30 MiB, and the remaining 27.8 MiB do not fill it again.
    // SIGHUP adds one rotation of its own.
    EXPECT_EQ(Rotated().size(), signal == SIGHUP ? 2 : 1);  // One at 30 MiB.
    stored = {stored.del + Live().del, stored.wrd + Live().wrd};
    // The sizes are compared first, because they tell in a failure how much is missing, which the
    // plain true or false below does not.
    EXPECT_EQ(stored.del.size(), deletions.size());
    EXPECT_TRUE(stored == (Pair{deletions, records}));
    if (signal == SIGHUP) {
      // Everything was sent before the signal, so nothing may be left for the logs opened after
      // it.
      EXPECT_EQ(Live(), Pair{});
    }
  }
}

// Each signal takes effect within a second, though the client sends faster than the collector stores: pure
// deletions, or records of 250 words.
TEST_F(Daemon, AnswersSignalsThoughAClientKeepsSending) {
  for (const int words : {0, 250}) {
    SCOPED_TRACE(words);
    // Declared before the Collector and so joined after it is gone: the thread's loop ends when a
    // write fails, and that takes the end of the connection.
    std::jthread sender;
    Collector collector(work_.path());
    sender = std::jthread([client = Connect(collector.port()), words] {
      std::string flood;
      for (int id = 0; id < 1'000; ++id) flood += Record(id, words);
      // Blocked in this thread, the one that writes, so that the end of the collector shows as a
      // failed write.
      const KvsSigpipeBlock no_signal;
      while (KvsWriteAll(client.get(), flood)) continue;
    });
    // A growing log shows that storing is under way, so the signal meets a busy collector.
    const size_t stored = Live().del.size();
    ASSERT_TRUE(WaitUntil([&] { return Live().del.size() > stored; }));
    const auto start = std::chrono::steady_clock::now();
    collector.process().Signal(SIGHUP);
    // The rotation that the signal asked for is the first that no full word log began.
    ASSERT_TRUE(WaitUntil([&] {
      const std::string log = Unstamped(collector.process().Errors());
      // The search starts at the signal's own line, which leaves out earlier rotations. The
      // expression then wants a line before "Renaming logs" that does not end in a full stop.
      const size_t signal = log.find("* Signal 1 arrived\n");
      return signal != std::string::npos &&
             std::regex_search(log.substr(signal), std::regex("[^.]\n\\* Renaming logs.*\n\\* Open logs"));
    }));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    const auto stop = std::chrono::steady_clock::now();
    // The client is still sending, so the exit may not wait for the end of its stream.
    EXPECT_EQ(collector.Stop(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(1));
  }
}

// An indexer that sends a large page's record every 80 ms: each comes in more than one receive takes, so the
// collector waits for the next, and the bound of what it reads is several MiB. The collector is held while
// one record waits, as while it stores those of other clients. The signal still takes effect within a second.
TEST_F(Daemon, AnswersSignalsThoughAClientSendsLargeRecordsInSteps) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove_all(work_.path() + "raw");
    Collector collector(work_.path());
    // Declared before the thread that reads it, so it outlives that thread.
    std::atomic<bool> sending = true;
    std::jthread sender([client = Connect(collector.port()), &sending] {
      const KvsSigpipeBlock no_signal;
      for (int id = 1; sending; ++id) {
        // 28 + 16,000 * 12 makes 192,028 bytes a record.
        if (!KvsWriteAll(client.get(), Record(id, 16'000))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
      }
    });
    // Three deletions of 8 bytes show that the steady flow has begun.
    ASSERT_TRUE(WaitUntil([&] { return Live().del.size() >= 3 * Deletion(1).size(); }));
    collector.process().Signal(SIGSTOP);
    // Longer than the sender's pause of 80 ms, so that a record comes in while the collector is
    // held.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    collector.process().Signal(signal);
    // Taken just before the collector may go on, so the time it was held does not count.
    const auto start = std::chrono::steady_clock::now();
    collector.process().Signal(SIGCONT);
    if (signal == SIGHUP) {
      // Far more patience than the second allowed, so a slow answer fails below with the time it
      // took.
      ASSERT_TRUE(WaitUntil([&] { return !Rotated().empty(); }, std::chrono::seconds(30)));
    } else {
      EXPECT_EQ(collector.process().Wait(), 0);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    // Ends the sender after SIGHUP, where its writes still succeed. After SIGTERM the collector
    // has already exited, so there is nothing left to stop.
    sending = false;
    sender.join();
    if (signal == SIGHUP) {
      EXPECT_EQ(collector.Stop(), 0);
    }
  }
}

}  // namespace
}  // namespace quorvant
