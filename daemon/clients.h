// The listening socket and the table of client slots.
#pragma once

#include <array>

#include "daemon/client_slot.h"

namespace quorvant {

inline constexpr int kSlotCount = 128;
inline constexpr int kBacklog = 32;

struct KvsClients {
  KvsFd listener;
  bool accept_failed =
      false;  ///< The listener sits out one short wait, since it would wake the next at once.
  std::array<KvsClientSlot, kSlotCount> slots;
};

/// A socket that listens on `port` of every local address. Exits on failure.
KvsFd KvsListenForClients(int port);

/// Sleeps until a client or the descriptor `signals` has something to read, and serves each client that has.
void KvsServeClients(KvsClients& clients, int signals);

/// Stores the whole records that the clients have sent by now, also on connections that wait to be accepted,
/// as far as there are slots for those: each connection is received from until it would wait or has ended,
/// but no longer than it takes for what had arrived and what the client's system can still hold of it. Only
/// a connection whose receive queue was full is waited for, in pauses, and none past a deadline of 500 ms.
void KvsCatchUpWithClients(KvsClients& clients);

}  // namespace quorvant
