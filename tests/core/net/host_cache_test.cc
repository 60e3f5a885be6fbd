/*
 * Checks the cache of host names in the config. Resolving a name makes an entry with its address
 * or its failure, and later calls answer from that entry until it is cleared, replaced or due for
 * another try. Network errors are counted in the same entries, separately for each port, so an
 * entry that is replaced takes its counts with it. The tests age entries by changing last_used and
 * looked_up instead of waiting.
 */
#include "engine/core/net/host_cache.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

using namespace std::string_literals;

/// The address and port that `name` resolves to, or the error.
std::string Resolve(KvsConfig& config, const std::string& name, int port = 80) {
  KvsConnection connection;
  connection.hostname = name;
  connection.port = port;
  if (KvsResolveHost(config, connection) < 0) return KvsFormat("error %d", connection.error);
  char text[INET_ADDRSTRLEN];
  return KvsFormat("%s:%d", inet_ntop(AF_INET, &connection.address.sin_addr, text, sizeof text),
                   ntohs(connection.address.sin_port));
}

TEST(HostCache, ResolvesNamesAndRefusesWhatWouldReachAnotherPeer) {
  // Two of the refused cases show what a looser check would let through: 65536 + 80 cut to 16 bits
  // is port 80, and a C string would end at the zero byte and leave "localhost". A bad port or an
  // empty name leaves no entry, while a name that fails its look-up is cached as a failure.
  const struct {
    std::string name;
    int port;
    std::string outcome;
    bool cached;
  } cases[] = {
      {"localhost", 8080, "127.0.0.1:8080", true},
      {"10.1.2.3", 65535, "10.1.2.3:65535", true},
      {"", 80, "error 0", false},
      {"localhost", 0, "error -1", false},
      {"localhost", 65536 + 80, "error -1", false},
      {"127.0.0.1 and more", 80, "error -4", true},
      {"localhost\0.example"s, 80, "error -4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvsConfig config;
    EXPECT_EQ(Resolve(config, c.name, c.port), c.outcome);
    EXPECT_EQ(KvsFindHost(config, c.name) >= 0, c.cached);
  }
}

// A server that only a proxy reaches is never looked up, and keeps the count of its failures all the same;
// it is looked up when it is first reached itself, and a look-up that fails then counts one more.
TEST(HostCache, CountsTheErrorsOfANameThatWasNeverLookedUp) {
  KvsConfig config;
  KvsCountNetError(config, "localhost", 8080);
  KvsCountNetError(config, "no such host", 80);
  KvsCountNetError(config, "", 80);
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 8080), 1);
  // Counting an error for the empty name has made no entry.
  EXPECT_EQ(KvsFindHost(config, ""), -1);
  EXPECT_EQ(Resolve(config, "localhost", 8080), "127.0.0.1:8080");
  EXPECT_EQ(Resolve(config, "no such host"), "error -4");
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 8080), 1);
  // One error was counted above and one comes from the failed look-up, while "localhost", whose
  // look-up succeeded, stays at 1.
  EXPECT_EQ(KvsGetNetErrors(config, "no such host", 80), 2);
}

// Behind a proxy, each server whose failure the proxy passes on gets an entry that holds only its count.
// Those entries make room among themselves, the least recently counted first, and never push out an entry
// that a look-up made, such as the proxy's, whose count is read at every fetch.
TEST(HostCache, KeepsTheEntriesOfLookUpsWhileServersBehindAProxyFillIt) {
  KvsConfig config;
  ASSERT_EQ(Resolve(config, "127.0.0.1", 3128), "127.0.0.1:3128");
  KvsCountNetError(config, "127.0.0.1", 3128);
  KvsCountNetError(config, "busy.example", 80);
  for (size_t i = 0; i < kMaxCachedHosts; ++i) {
    // With the two entries made before it, the loop brings two names more than fit, so two entries
    // that hold only a count have to go. The old stamp makes s0 the first of them, and
    // "busy.example" stays recent because it is counted in each round.
    if (i == 1) config.hosts[KvsFindHost(config, "s0.example")].last_used = 1;  // Counted long ago.
    KvsCountNetError(config, "busy.example", 80);
    KvsCountNetError(config, KvsFormat("s%zu.example", i), 80);
  }
  EXPECT_EQ(config.hosts.size(), kMaxCachedHosts);
  EXPECT_EQ(KvsGetNetErrors(config, "127.0.0.1", 3128), 1);
  EXPECT_EQ(KvsGetNetErrors(config, "s0.example", 80), 0);
  EXPECT_EQ(KvsGetNetErrors(config, KvsFormat("s%zu.example", kMaxCachedHosts - 1), 80), 1);
  EXPECT_EQ(Resolve(config, "127.0.0.1", 3128), "127.0.0.1:3128");
}

TEST(HostCache, AnswersFromItsEntriesGoodOrBad) {
  KvsConfig config;
  KvsCacheHost(config, "localhost", std::nullopt);
  // Names are compared with their case, so the two spellings have separate entries. Both are
  // answered from the cache, since the system would have found "localhost".
  KvsCacheHost(config, "LocalHost", inet_addr("10.0.0.7"));
  EXPECT_EQ(Resolve(config, "localhost"), "error -4");
  EXPECT_EQ(Resolve(config, "LocalHost"), "10.0.0.7:80");

  KvsClearHostCache(config);
  EXPECT_EQ(Resolve(config, "localhost"), "127.0.0.1:80");
}

TEST(HostCache, AsksAgainForANameThatFailedOnceTheDelayHasPassed) {
  KvsConfig config;
  const auto fail_a_minute_ago = [&](const std::string& name) {
    KvsCacheHost(config, name, std::nullopt);
    // Moves the time of the look-up back by a minute and returns the new value.
    return config.hosts[KvsFindHost(config, name)].looked_up -= 60;
  };
  const int64_t failed = fail_a_minute_ago("localhost");
  KvsCacheHost(config, "LocalHost", inet_addr("10.0.0.7"));
  KvsCountNetError(config, "localhost", 80);

  // The entry is 60 seconds old, so a delay of 61 has not passed and the name goes on failing. An
  // entry with an address is not asked for again even with a delay of 0, and "LocalHost" keeps the
  // one it was given.
  KvsRetryFailedLookUp(config, "localhost", 80, 61);
  KvsRetryFailedLookUp(config, "LocalHost", 80, 0);
  EXPECT_EQ(Resolve(config, "localhost"), "error -4");
  EXPECT_EQ(Resolve(config, "LocalHost"), "10.0.0.7:80");
  // An age equal to the delay is enough. The error counted before stays with the entry, and the
  // look-up that now succeeds adds none.
  KvsRetryFailedLookUp(config, "localhost", 80, 60);
  EXPECT_EQ(Resolve(config, "localhost"), "127.0.0.1:80");
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 80), 1);

  // A name that fails again waits the whole delay once more.
  fail_a_minute_ago("no such host");
  KvsRetryFailedLookUp(config, "no such host", 80, 60);
  EXPECT_EQ(Resolve(config, "no such host"), "error -4");
  // The value in failed lies 60 before the time of the first entry, so a stamp of at least failed
  // + 60 was set by the new look-up and is not the aged one.
  EXPECT_GE(config.hosts[KvsFindHost(config, "no such host")].looked_up, failed + 60);
}

// The system is never asked for a name with blanks, which fails at once like an unknown one.
TEST(HostCache, CountsAFailedLookUpOnceWhenItIsMade) {
  KvsConfig config;
  // This call looks the name up and counts one error for port 21. The twenty below are answered
  // from the entry and add nothing.
  EXPECT_EQ(Resolve(config, "no such host", 21), "error -4");
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Resolve(config, "no such host", 21), "error -4");
  EXPECT_EQ(KvsGetNetErrors(config, "no such host", 21), 1);
  EXPECT_EQ(KvsGetNetErrors(config, "no such host", 80), 0);

  config.hosts[KvsFindHost(config, "no such host")].looked_up -= 60;
  KvsRetryFailedLookUp(config, "no such host", 21, 60);
  // Asking twice for a retry still leads to a single look-up, so the count goes from 1 to 2 and
  // not to 3.
  KvsRetryFailedLookUp(config, "no such host", 21, 60);
  EXPECT_EQ(Resolve(config, "no such host", 21), "error -4");
  EXPECT_EQ(KvsGetNetErrors(config, "no such host", 21), 2);
}

TEST(HostCache, CountsErrorsForEachPortOfAHost) {
  KvsConfig config;
  Resolve(config, "localhost");
  KvsCountNetError(config, "localhost", 80);
  KvsCountNetError(config, "localhost", 80);
  KvsCountNetError(config, "localhost", 8080);
  // This name was not looked up before, and the count alone makes its entry.
  KvsCountNetError(config, "elsewhere", 80);
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 80), 2);
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 8080), 1);
  EXPECT_EQ(KvsGetNetErrors(config, "localhost", 443), 0);
  EXPECT_EQ(KvsGetNetErrors(config, "elsewhere", 80), 1);
}

TEST(HostCache, ReplacesTheLeastRecentlyUsedEntryWithItsErrors) {
  KvsConfig config;
  for (size_t i = 0; i < kMaxCachedHosts; ++i)
    KvsCacheHost(config, KvsFormat("h%zu", i), inet_addr("10.0.0.7"));
  // Makes h40 the oldest entry and h300 the next.
  config.hosts[KvsFindHost(config, "h40")].last_used = 1;
  config.hosts[KvsFindHost(config, "h300")].last_used = 2;
  // Counting does not refresh an entry that a look-up made, so h300 stays old. The cache is full
  // of such entries, and as none gives way to a mere count, the one for "new" is lost.
  for (const char* name : {"h40", "h300", "new"}) KvsCountNetError(config, name, 80);
  // Using h40 makes it recent again and leaves h300 as the one to replace.
  Resolve(config, "h40");

  KvsCacheHost(config, "new", std::nullopt);
  EXPECT_EQ(config.hosts.size(), kMaxCachedHosts);
  EXPECT_EQ(KvsFindHost(config, "h300"), -1);
  EXPECT_EQ(KvsGetNetErrors(config, "h300", 80), 0);
  EXPECT_EQ(KvsGetNetErrors(config, "h40", 80), 1);
  EXPECT_EQ(KvsGetNetErrors(config, "new", 80), 0);
  EXPECT_EQ(Resolve(config, "new"), "error -4");
}

TEST(HostCache, LosesNoEntryAndNoCountAmongThreads) {
  constexpr int kThreads = 4;
  constexpr int kHosts = 200;
  KvsConfig config;
  std::mutex mutex;
  // Has to be set before the threads start, since they change the same entries. The mutex is not
  // recursive, so the cache must release it before the same thread takes it again.
  config.lock_func = [&](KvsLockCommand command, KvsResource resource) {
    EXPECT_EQ(resource, kResourceHosts);
    command == kLock ? mutex.lock() : mutex.unlock();
  };
  std::vector<std::thread> threads(kThreads);
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < kHosts; ++i) {
        // A numeric address needs no name server, and i stays below 200, so it fits the last part
        // of the address.
        Resolve(config, KvsFormat("10.0.0.%d", i));
        KvsCountNetError(config, KvsFormat("10.0.0.%d", i), 80);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Threads that add the same host at once must end up with one entry. Each thread counts one
  // error for each host, which makes four.
  EXPECT_EQ(config.hosts.size(), kHosts);
  for (int i = 0; i < kHosts; ++i)
    EXPECT_EQ(KvsGetNetErrors(config, KvsFormat("10.0.0.%d", i), 80), kThreads);
}

}  // namespace
}  // namespace quorvant
