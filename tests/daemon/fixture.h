// What the tests of the daemon share: records spelled out in bytes, and a working directory.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <filesystem>
#include <regex>

#include "tests/support/collector.h"
#include "tests/support/work_directory.h"

namespace quorvant {

inline constexpr int kStamp = 1'000'000'000;

inline std::string Header(int url_id, int count) { return Integers({kStamp, url_id, -3, 4, 5, 0, count}); }

inline std::string Deletion(int url_id) { return Integers({kStamp, url_id}); }

/// Its entries differ from those of every other document.
inline std::string Record(int url_id, int count) {
  std::string bytes = Header(url_id, count);
  for (int word = 0; word < count; ++word) bytes += Integers({url_id, word, -1});
  return bytes;
}

/// Returns when the bytes have reached the daemon's socket, whether or not it has read them.
inline void Deliver(const KvsFd& client, std::string_view bytes) {
  const KvsSigpipeBlock no_signal;
  Require(KvsWriteAll(client.get(), bytes), "Can't send");
  int on_the_way = 0;
  Require(WaitUntil([&] { return ioctl(client.get(), SIOCOUTQ, &on_the_way) == 0 && on_the_way == 0; }),
          "Not delivered");
}

inline constexpr int kSlots = 128;

/// Connects a client to each slot. The first "connected" in the log is the probe of the Collector.
inline std::vector<KvsFd> FillSlots(Collector& collector) {
  std::vector<KvsFd> clients;
  while (clients.size() < kSlots) {
    clients.push_back(Connect(collector.port()));
    const int on = 1;
    setsockopt(clients.back().get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Require(collector.WaitForLine("connected", clients.size() + 1), "Not accepted");
  }
  return clients;
}

/// For a Collector's `prepare`.
inline std::function<void()> Limit(int resource, rlim_t most) {
  return [=] {
    const rlimit limit{most, most};
    setrlimit(resource, &limit);
  };
}

/// The log without the stamps of its lines.
inline std::string Unstamped(const std::string& log) {
  static const std::regex stamp(R"([A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \[\d+\] )");
  return std::regex_replace(log, stamp, "* ");
}

class Daemon : public testing::Test {
 protected:
  struct Pair {
    std::string del;
    std::string wrd;
    bool operator==(const Pair&) const = default;
  };

  Pair Live() const { return {work_.Get("raw/del.log"), work_.Get("raw/wrd.log")}; }

  /// The rotated pairs, oldest first.
  std::vector<Pair> Rotated() const {
    std::vector<Pair> pairs;
    for (const auto& [name, bytes] : work_.Files("raw")) {
      if (name.ends_with(".wrd"))
        pairs.push_back({work_.Get("raw/" + name.substr(0, name.size() - 3) + "del"), bytes});
    }
    return pairs;
  }

  bool HasPidFile() const { return std::filesystem::exists(work_.path() + "quorvant.pid"); }

  WorkDirectory work_;
};

}  // namespace quorvant
