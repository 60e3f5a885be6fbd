#include "engine/core/net/host_cache.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <string>

#include "engine/core/base/text.h"
#include "engine/core/net/connection.h"
#include "engine/core/records/callbacks.h"

namespace quorvant {
namespace {

constexpr uint32_t kNoAddress = 0;
// The `looked_up` of an entry that KvsCountNetError made for a name that the system was never asked about.
constexpr int64_t kNeverLookedUp = 0;

std::optional<uint32_t> ParseDottedAddress(const std::string& name) {
  in_addr address{};
  if (KvsHoldsBlankOrControl(name) || inet_aton(name.c_str(), &address) == 0) return std::nullopt;
  return address.s_addr;
}

/// The cached address of `name`, which counts as a use of its entry.
std::optional<uint32_t> Recall(KvsConfig& config, std::string_view name) {
  const KvsResourceLock lock(config, kResourceHosts);
  const int index = KvsFindHost(config, name);
  if (index < 0 || config.hosts[index].looked_up == kNeverLookedUp) return std::nullopt;
  config.hosts[index].last_used = std::time(nullptr);
  return config.hosts[index].address;
}

/// An entry that is there already, perhaps from another worker a moment ago, keeps its error count. A failed
/// look-up counts one error on `port`, once: the URLs that meet it in the cache later count none.
void Remember(KvsConfig& config, std::string_view name, std::optional<uint32_t> address, int32_t port) {
  const KvsResourceLock lock(config, kResourceHosts);
  int index = KvsFindHost(config, name);
  if (index < 0) {
    KvsCacheHost(config, name, address);
    index = KvsFindHost(config, name);
  } else if (config.hosts[index].looked_up == kNeverLookedUp) {
    config.hosts[index].address = address.value_or(kNoAddress);
    config.hosts[index].looked_up = std::time(nullptr);
  }
  if (!address) ++config.hosts[index].net_errors[port];
}

/// Whether a full cache has made room for an entry that holds only a count: by giving up the least recently
/// used of those, never an entry that a look-up made, whose count the hosts that are reached go on using.
bool MakeRoomForCount(std::vector<KvsHostEntry>& hosts) {
  if (hosts.size() < kMaxCachedHosts) return true;
  auto oldest = hosts.end();
  for (auto entry = hosts.begin(); entry != hosts.end(); ++entry) {
    if (entry->looked_up == kNeverLookedUp &&
        (oldest == hosts.end() || entry->last_used < oldest->last_used)) {
      oldest = entry;
    }
  }
  if (oldest == hosts.end()) return false;
  hosts.erase(oldest);
  return true;
}

std::optional<uint32_t> AddressOf(KvsConfig& config, const std::string& name, int32_t port) {
  std::optional<uint32_t> address = ParseDottedAddress(name);
  if (!address) {
    if (const auto cached = Recall(config, name)) return cached == kNoAddress ? std::nullopt : cached;
    address = KvsLookUpHost(name);
  }
  Remember(config, name, address, port);
  return address;
}

}  // namespace

std::optional<uint32_t> KvsLookUpHost(std::string_view name) {
  // The C library would read such a name only up to the blank or the NUL, and so reach another host.
  if (name.empty() || KvsHoldsBlankOrControl(name)) return std::nullopt;
  addrinfo wanted{};
  wanted.ai_family = AF_INET;
  wanted.ai_socktype = SOCK_STREAM;
  addrinfo* first = nullptr;
  if (getaddrinfo(std::string(name).c_str(), nullptr, &wanted, &first) != 0) return std::nullopt;
  const std::unique_ptr<addrinfo, void (*)(addrinfo*)> found(first, freeaddrinfo);
  return reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
}

sockaddr_in KvsSocketAddress(uint32_t address, uint16_t port) {
  sockaddr_in result{};
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = address;
  return result;
}

int KvsResolveHost(KvsConfig& config, KvsConnection& connection) {
  if (connection.hostname.empty()) return -1;
  if (connection.port < 1 || connection.port > std::numeric_limits<uint16_t>::max()) {
    return KvsSetConnectionError(connection, kNetError);
  }
  const std::optional<uint32_t> address = AddressOf(config, connection.hostname, connection.port);
  if (!address) return KvsSetConnectionError(connection, kNetUnknownHost);
  connection.address = KvsSocketAddress(*address, connection.port);
  return 0;
}

void KvsRetryFailedLookUp(KvsConfig& config, std::string_view name, int32_t port, int32_t delay) {
  const auto is_due = [&] {
    const int index = KvsFindHost(config, name);
    return index >= 0 && config.hosts[index].address == kNoAddress &&
           std::time(nullptr) - config.hosts[index].looked_up >= delay;
  };
  {
    const KvsResourceLock lock(config, kResourceHosts);
    if (!is_due()) return;
  }
  const std::optional<uint32_t> address = KvsLookUpHost(name);
  const KvsResourceLock lock(config, kResourceHosts);
  // Another worker may have asked meanwhile, or the entry may have made room for another.
  if (!is_due()) return;
  KvsHostEntry& entry = config.hosts[KvsFindHost(config, name)];
  entry.address = address.value_or(kNoAddress);
  entry.looked_up = std::time(nullptr);
  if (!address) ++entry.net_errors[port];
}

void KvsCountNetError(KvsConfig& config, std::string_view name, int32_t port) {
  if (name.empty()) return;
  const KvsResourceLock lock(config, kResourceHosts);
  int index = KvsFindHost(config, name);
  if (index < 0) {
    if (!MakeRoomForCount(config.hosts)) return;
    KvsCacheHost(config, name, std::nullopt);
    index = KvsFindHost(config, name);
    config.hosts[index].looked_up = kNeverLookedUp;
  }
  // Counting is the one use of an entry that holds only a count, so one that keeps failing stays.
  if (config.hosts[index].looked_up == kNeverLookedUp) config.hosts[index].last_used = std::time(nullptr);
  ++config.hosts[index].net_errors[port];
}

int KvsGetNetErrors(const KvsConfig& config, std::string_view name, int32_t port) {
  const KvsResourceLock lock(config, kResourceHosts);
  const int index = KvsFindHost(config, name);
  if (index < 0) return 0;
  const auto found = config.hosts[index].net_errors.find(port);
  return found == config.hosts[index].net_errors.end() ? 0 : found->second;
}

int KvsCacheHost(KvsConfig& config, std::string_view name, std::optional<uint32_t> address) {
  std::vector<KvsHostEntry>& hosts = config.hosts;
  const int64_t now = std::time(nullptr);
  KvsHostEntry entry{.name = std::string(name),
                     .address = address.value_or(kNoAddress),
                     .net_errors = {},
                     .last_used = now,
                     .looked_up = now};
  if (hosts.size() >= kMaxCachedHosts) {
    hosts.erase(std::ranges::min_element(hosts, {}, &KvsHostEntry::last_used));
  }
  const auto place = std::partition_point(hosts.begin(), hosts.end(), [&](const KvsHostEntry& other) {
    return KvsCompareHosts(other, entry) < 0;
  });
  hosts.insert(place, std::move(entry));
  return 0;
}

int KvsFindHost(const KvsConfig& config, std::string_view name) {
  const auto found = std::partition_point(config.hosts.begin(), config.hosts.end(),
                                          [&](const KvsHostEntry& entry) { return entry.name < name; });
  return found != config.hosts.end() && found->name == name ? static_cast<int>(found - config.hosts.begin())
                                                            : -1;
}

void KvsClearHostCache(KvsConfig& config) { config.hosts.clear(); }

int KvsCompareHosts(const KvsHostEntry& a, const KvsHostEntry& b) { return a.name.compare(b.name); }

}  // namespace quorvant
