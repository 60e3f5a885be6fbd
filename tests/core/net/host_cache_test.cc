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

TEST(HostCache, AnswersFromItsEntriesGoodOrBad) {
  KvsConfig config;
  KvsCacheHost(config, "localhost", std::nullopt);
  KvsCacheHost(config, "LocalHost", inet_addr("10.0.0.7"));
  EXPECT_EQ(Resolve(config, "localhost"), "error -4");
  EXPECT_EQ(Resolve(config, "LocalHost"), "10.0.0.7:80");

  KvsClearHostCache(config);
  EXPECT_EQ(Resolve(config, "localhost"), "127.0.0.1:80");
}

TEST(HostCache, ReplacesTheLeastRecentlyUsedEntryWithItsErrors) {
  KvsConfig config;
  for (size_t i = 0; i < kMaxCachedHosts; ++i)
    KvsCacheHost(config, KvsFormat("h%zu", i), inet_addr("10.0.0.7"));
  config.hosts[KvsFindHost(config, "h40")].last_used = 1;
  config.hosts[KvsFindHost(config, "h300")].last_used = 2;
  for (const char* name : {"h40", "h300", "new"}) KvsCountNetError(config, name);
  Resolve(config, "h40");

  KvsCacheHost(config, "new", std::nullopt);
  EXPECT_EQ(config.hosts.size(), kMaxCachedHosts);
  EXPECT_EQ(KvsFindHost(config, "h300"), -1);
  EXPECT_EQ(KvsGetNetErrors(config, "h300"), 0);
  EXPECT_EQ(KvsGetNetErrors(config, "h40"), 1);
  EXPECT_EQ(KvsGetNetErrors(config, "new"), 0);
  EXPECT_EQ(Resolve(config, "new"), "error -4");
}

TEST(HostCache, LosesNoEntryAndNoCountAmongThreads) {
  constexpr int kThreads = 4;
  constexpr int kHosts = 200;
  KvsConfig config;
  std::mutex mutex;
  config.lock_func = [&](KvsLockCommand command, KvsResource resource) {
    EXPECT_EQ(resource, kResourceHosts);
    command == kLock ? mutex.lock() : mutex.unlock();
  };
  std::vector<std::thread> threads(kThreads);
  for (std::thread& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < kHosts; ++i) {
        Resolve(config, KvsFormat("10.0.0.%d", i));
        KvsCountNetError(config, KvsFormat("10.0.0.%d", i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(config.hosts.size(), kHosts);
  for (int i = 0; i < kHosts; ++i) EXPECT_EQ(KvsGetNetErrors(config, KvsFormat("10.0.0.%d", i)), kThreads);
}

}  // namespace
}  // namespace quorvant
