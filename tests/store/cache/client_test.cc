/*
 * Runs the client that hands document words and deletions to the cache store, once against local
 * raw logs and once against a socket. Each fixture has a work directory, a configuration and a
 * worker; opening puts the logs or the socket into the configuration, and the send calls then use
 * whichever is there. The expected bytes are written out by hand, with time stamps checked for
 * range and then set to zero. The later tests make the peer vanish, refuse connections or stop
 * reading, and look at the error text and at whether the socket was closed.
 */
#include "engine/store/cache/client.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <poll.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <future>
#include <vector>

#include "engine/core/net/connection.h"
#include "engine/core/net/host_cache.h"
#include "engine/store/cache/category_code.h"
#include "engine/store/cache/layout.h"
#include "tests/store/cache/faults.h"
#include "tests/support/ports.h"
#include "tests/support/work_directory.h"

namespace quorvant {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::Ge;
using testing::Le;
using testing::StartsWith;

// Levels take two hex digits each and get 7, 7, 6, 6 and 6 bits from the top. "0102" gives 1 << 25
// plus 2 << 18, which is 0x02080000. A lone digit counts as the high one, so "1" reads as 0x10.
// Levels of zero add nothing to the mask, a bad digit ends the parse at the last whole level, and
// digits past the tenth are ignored.
TEST(CategoryCodeTest, PacksFiveLevels) {
  const std::tuple<const char*, uint32_t, uint32_t> cases[] = {
      {"", 0, 0},
      {"0102", 0x02080000, 0xFFFC0000},
      {"1", 0x20000000, 0xFE000000},
      {"0000000001ff", 1, 0x3F},
      {"7f7F3f3F3f", 0xFFFFFFFF, 0xFFFFFFFF},
      {"000040", 0x00040000, 0x0003F000},
      {"011z03", 0x02000000, 0xFE000000},
      {"-1", 0, 0},
  };
  for (const auto& [text, value, mask] : cases) {
    EXPECT_EQ(KvsPackCategoryCode(text).value, value) << text;
    EXPECT_EQ(KvsPackCategoryCode(text).mask, mask) << text;
  }
}

class ClientTest : public testing::Test {
 protected:
  ClientTest() {
    config_.VarDir = var_.path();
    worker_.words = {{0x00030006, "cat"}, {0xFFFF8002, "dog"}};
  }

  KvsStatus Open() { return KvsOpenWordLogs(config_, error_); }
  KvsStatus Store() { return KvsSendWordRecord(worker_, 7, -2, "0102", "03"); }

  // Sends a document, one without words, and a deletion.
  void SendThreeRecords() {
    // Has to come first, since the next step empties the word list that it sends.
    EXPECT_EQ(Store(), kDone);
    worker_.words.clear();
    EXPECT_EQ(KvsSendWordRecord(worker_, 8, 5, "", ""), kDone);
    EXPECT_EQ(KvsSendDeleteRecord(worker_, 9), kDone);
  }

  // Checks the stamps at these offsets, and sets them to 0.
  std::string Unstamped(std::string bytes, std::initializer_list<size_t> offsets) const {
    for (const size_t offset : offsets) {
      int32_t stamp = 0;
      bytes.copy(reinterpret_cast<char*>(&stamp), sizeof stamp, offset);
      EXPECT_THAT(stamp, AllOf(Ge(start_), Le(std::time(nullptr))));
      bytes.replace(offset, sizeof stamp, Integers({0}));
    }
    return bytes;
  }

  std::string Stem(size_t index = 0) const { return KvsListRawLogs(var_.path()).value().at(index); }

  // Connects before it accepts, which works in one thread because the system completes the
  // handshake for a listening socket. A failed assertion leaves just this function, so callers
  // wrap it in ASSERT_NO_FATAL_FAILURE.
  void ConnectTo(KvsConnection& peer) {
    peer.address = KvsSocketAddress(htonl(INADDR_LOOPBACK), 0);
    ASSERT_EQ(KvsOpenSocket(peer), 0);
    ASSERT_EQ(KvsListenAnyPort(peer), 0);
    config_.LogdAddr = "localhost:" + std::to_string(ntohs(peer.address.sin_port));
    ASSERT_EQ(Open(), kDone);
    ASSERT_EQ(KvsAcceptConnection(peer), 0);
  }

  // Seven integers of header, then three for each word, 52 bytes in all. "03" and "0102" appear
  // packed, in the reverse of the order in which they are passed. A word's position is split into
  // its low and high halves, the high one signed: 0xFFFF8002 becomes 0x8002 and -1.
  const std::string record_ =
      Integers({0, 7, -2, 0x06000000, 0x02080000, 0, 2, /**/ 0x9E5E43A8, 6, 3, /**/ 0x812C397D, 0x8002, -1});
  const std::time_t start_ = std::time(nullptr);
  WorkDirectory var_;
  KvsConfig config_;
  KvsWorker worker_{config_, 0};
  std::string& error_ = worker_.db.error_text;
};

TEST_F(ClientTest, WritesLocalLogs) {
  ASSERT_EQ(Open(), kDone);
  SendThreeRecords();
  EXPECT_THAT(std::stol(Stem()), AllOf(Ge(start_), Le(std::time(nullptr))));
  // The document without words leaves no trace here, just a deletion in the other log.
  EXPECT_EQ(Unstamped(var_.Get("raw/" + Stem() + ".wrd"), {0}), record_);
  EXPECT_EQ(Unstamped(var_.Get("raw/" + Stem() + ".del"), {0, 8, 16}), Integers({0, 7, 0, 8, 0, 9}));
}

TEST_F(ClientTest, EveryOpeningLocksAPairOfItsOwn) {
  KvsConfig other;
  other.VarDir = var_.path();
  ASSERT_EQ(KvsOpenWordLogs(other, error_), kDone);
  ASSERT_EQ(Open(), kDone);
  ASSERT_EQ(Open(), kDone);
  const auto in_use = [&](size_t index) {
    return KvsIsWordLogInUse(KvsRawWordLog(var_.path(), Stem(index)));
  };
  EXPECT_EQ(var_.Files("raw").size(), 6);
  EXPECT_TRUE(in_use(0));
  // The second opening of the same configuration let go of its first pair.
  EXPECT_FALSE(in_use(1));
  EXPECT_TRUE(in_use(2));
  KvsCloseWordLogs(config_);
  EXPECT_FALSE(in_use(2));
}

TEST_F(ClientTest, CutsBothLocalLogsBackAfterAShortWrite) {
  ASSERT_EQ(Open(), kDone);
  // The deletion log is written first. Its 8 bytes don't fit in 5; they do fit in 40, but then the
  // 52 bytes of the word log don't.
  for (const auto& [room, log] : {std::pair(5, "del"), std::pair(40, "word")}) {
    {
      const FileSizeLimit limit(room);
      EXPECT_EQ(Store(), kFailed);
    }
    EXPECT_EQ(error_, std::string("Can't write to ") + log + " log: File too large");
  }
  EXPECT_EQ(Store(), kDone);
  EXPECT_EQ(Unstamped(var_.Get("raw/" + Stem() + ".wrd"), {0}), record_);
  // A single entry shows that the deletion written whole in the second round was taken back too.
  EXPECT_EQ(Unstamped(var_.Get("raw/" + Stem() + ".del"), {0}), Integers({0, 7}));
}

TEST_F(ClientTest, FailsUntilItIsOpen) {
  std::filesystem::remove(var_.path() + "raw");
  EXPECT_EQ(Open(), kFailed);
  EXPECT_THAT(error_, AllOf(StartsWith("Can't open word log file '" + var_.path() + "raw/"),
                            EndsWith(".wrd': 'No such file or directory'")));
  EXPECT_EQ(Store(), kFailed);
  EXPECT_EQ(error_, "Can't write to del log: Bad file descriptor");

  // A name with a blank is refused without asking a name server.
  for (const char* port : {"", ":", ":abc", ":7001"}) {
    config_.LogdAddr = std::string("no host") + port;
    EXPECT_EQ(Open(), kFailed);
    // Of the suffixes just ":7001" has five characters; a missing or unreadable port falls back to
    // 7000.
    EXPECT_EQ(error_, std::string("Can't connect to quorvant at no host:") +
                          (std::strlen(port) == 5 ? "7001" : "7000"));
  }
  EXPECT_EQ(KvsSendDeleteRecord(worker_, 1), kFailed);
  EXPECT_EQ(error_, "Can't write to logd: Bad file descriptor");
  // Port 0 is refused before the host is looked at, as the same name with port 1 gives another
  // error.
  EXPECT_EQ(KvsConnectTcp("no host", 0, 60), kNetError);
  EXPECT_EQ(KvsConnectTcp("no host", 1, 60), kNetUnknownHost);
  EXPECT_EQ(KvsConnectTcp("127.0.0.1", 1, 60), kNetCannotConnect);
}

// Seconds after which a send that the peer takes nothing of fails.
int SendTimeout(const KvsFd& socket) {
  timeval bound{};
  socklen_t size = sizeof bound;
  return getsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &bound, &size) == 0 ? bound.tv_sec : -1;
}

TEST_F(ClientTest, SendsTheRecordStream) {
  KvsConnection peer;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(peer));
  EXPECT_EQ(SendTimeout(config_.logd_socket), 60);
  SendThreeRecords();
  KvsCloseWordLogs(config_);
  peer.timeout = 30;
  ASSERT_GT(socket_read(peer, 1000), 0);
  // Records start at 0, 52 and 80. Here a deletion fills a whole 28-byte header, where the local
  // log takes 8 bytes.
  EXPECT_EQ(Unstamped(peer.buffer, {0, 52, 80}),
            record_ + Integers({0, 8, 5, 0, 0, 0, 0, /**/ 0, 9, 0, 0, 0, 0, 0}));
}

TEST_F(ClientTest, TheFirstRecordForACollectorThatHasGoneFails) {
  KvsConnection peer;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(peer));
  KvsCloseConnection(peer);
  // Waits until the hang-up has arrived. TCP would still accept a first send after that and the
  // record would be lost, so the failure expected below depends on the client noticing the hang-up
  // itself.
  pollfd hang_up{config_.logd_socket.get(), POLLRDHUP, 0};
  ASSERT_EQ(poll(&hang_up, 1, 30'000), 1);
  EXPECT_EQ(Store(), kFailed);
  EXPECT_EQ(error_, "Can't write to logd: Broken pipe");
  EXPECT_FALSE(config_.logd_socket);
}

TEST_F(ClientTest, ASendThatIsCutShortClosesTheConnectionWithoutASignal) {
  KvsConnection peer;
  ASSERT_NO_FATAL_FAILURE(ConnectTo(peer));
  // The next send fails with EPIPE, which by default also raises SIGPIPE and would end the test
  // program.
  ASSERT_EQ(shutdown(config_.logd_socket.get(), SHUT_WR), 0);
  EXPECT_EQ(Store(), kFailed);
  EXPECT_EQ(error_, "Can't write to logd: Broken pipe");
  EXPECT_FALSE(config_.logd_socket);
}

// For a call that was given one second.
void ExpectToHaveWaitedItsTime(std::chrono::steady_clock::time_point start) {
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::seconds(1));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(ClientTest, GivesUpOnACollectorThatAcceptsNothing) {
  // With its queue full, the system drops the next requests to connect, and the client's system asks again.
  const KvsFd collector = Listen();
  ASSERT_EQ(listen(collector.get(), 0), 0);
  std::vector<KvsFd> queued;
  int result = 0;
  auto start = std::chrono::steady_clock::now();
  for (int tries = 0; tries < 5 && result >= 0; ++tries) {
    // Restarted on each try, so that the time measured is that of the failed one alone.
    start = std::chrono::steady_clock::now();
    result = KvsConnectTcp(kLoopback, LocalPort(collector.get()), 1);
    // Kept open, so that earlier connections go on filling the queue.
    queued.emplace_back(result);
  }
  EXPECT_EQ(result, kNetCannotConnect);
  ExpectToHaveWaitedItsTime(start);
}

TEST_F(ClientTest, GivesUpOnACollectorThatStopsReading) {
  // It never accepts the connection, so the record fills the buffers of both systems and waits.
  KvsFd collector = Listen();
  config_.LogdAddr = "a collector";
  config_.logd_socket = KvsFd(KvsConnectTcp(kLoopback, LocalPort(collector.get()), 1));
  ASSERT_TRUE(config_.logd_socket);
  // About 12 MB at 12 bytes a word.
  worker_.words.assign(1'000'000, {1, "word"});
  const auto start = std::chrono::steady_clock::now();
  // Sent from another thread, so that a send without a time limit fails the test instead of
  // hanging it.
  std::future<KvsStatus> sending = std::async(std::launch::async, [&] { return Store(); });
  if (sending.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "The send waits";
    collector.Close();  // Which resets the connection.
  }
  EXPECT_EQ(sending.get(), kFailed);
  ExpectToHaveWaitedItsTime(start);
  // A send that runs into SO_SNDTIMEO reports EAGAIN, so this text shows that the client turns it
  // into a timeout.
  EXPECT_EQ(error_, "Can't write to logd: Connection timed out");
  EXPECT_FALSE(config_.logd_socket);
}

}  // namespace
}  // namespace quorvant
