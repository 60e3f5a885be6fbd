// Host names and their addresses: the system's look-up, and the cache of it that all workers share.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/handles.h"

namespace quorvant {

/// One more host takes the place of the one that was used least recently.
inline constexpr size_t kMaxCachedHosts = 512;

/// The first IPv4 address of a name or dotted address, in network byte order, without the cache. Safe in
/// any thread. A name that holds a blank or a control byte has none.
std::optional<uint32_t> KvsLookUpHost(std::string_view name);

/// The socket address of `address` (in network byte order) and `port` (in host order).
sockaddr_in KvsSocketAddress(uint32_t address, uint16_t port);

/// Fills the connection's `address` from its `hostname` and `port`, and returns 0. A failed look-up is cached
/// like a good one, until KvsRetryFailedLookUp, and counts one network error on the port when it is made;
/// meeting it in the cache counts none. -1 with `error` kNetUnknownHost; with kNetError for a port outside 1
/// to 65535; and with `error` untouched for an empty name. Takes kResourceHosts, but never while it waits
/// for the system.
int KvsResolveHost(KvsConfig& config, KvsConnection& connection);

/// Asks the system again for a cached name whose look-up failed `delay` seconds ago or longer, so that one
/// failure does not keep the host away for the life of its entry. The entry keeps its error counts, and a
/// look-up that fails again counts one more on `port`. Takes kResourceHosts, but never while it waits for the
/// system.
void KvsRetryFailedLookUp(KvsConfig& config, std::string_view name, int32_t port, int32_t delay);

/// Adds one to the error count of the host's port. A host that is not cached gets an entry that the system
/// has not been asked about, which a look-up fills in at its first use: so a server that only a proxy
/// reaches keeps its count. In a full cache such an entry takes the place of the least recently counted of
/// its kind, never of an entry that a look-up made; without one, nothing is counted. An empty name counts
/// nothing. Takes kResourceHosts.
void KvsCountNetError(KvsConfig& config, std::string_view name, int32_t port);

/// The error count of the host's port, 0 when the host is not cached. Takes kResourceHosts.
int KvsGetNetErrors(const KvsConfig& config, std::string_view name, int32_t port);

// The caller of the rest holds kResourceHosts, or is alone.

/// Gives `name` a new entry with no errors; no address records a failed look-up. Returns 0.
int KvsCacheHost(KvsConfig& config, std::string_view name, std::optional<uint32_t> address);

/// The index in `hosts` of exactly that name, or -1.
int KvsFindHost(const KvsConfig& config, std::string_view name);

void KvsClearHostCache(KvsConfig& config);

/// The order of `hosts`: negative, 0 or positive, by the bytes of the names.
int KvsCompareHosts(const KvsHostEntry& a, const KvsHostEntry& b);

}  // namespace quorvant
