// One indexer's connection, and the state machine that cuts its stream into records.
#pragma once

#include <span>
#include <string>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/log_records.h"

namespace quorvant {

enum class KvsSlotState { kFree = 0, kHeader = 1, kEntries = 2 };

struct KvsClientSlot {
  KvsFd fd;
  size_t got = 0;   ///< The bytes of the current piece that have arrived.
  size_t need = 0;  ///< The size of the current piece: a header, or all the entries behind one.
  KvsSlotState state = KvsSlotState::kFree;
  KvsLogHeader header;
  std::string buffer;  ///< What has arrived of the record, header first. It grows with that, not with `need`.
};

/// Closes the connections, drops their unfinished records and frees the slots.
void KvsResetClientSlots(std::span<KvsClientSlot> slots);

/// Gives a free slot its connection.
void KvsOccupyClientSlot(KvsClientSlot& slot, KvsFd connection);

/// Receives once, without waiting, and stores each record that this completes. Frees the slot when the
/// connection has ended, has failed or announces too many words. Returns the bytes received.
size_t KvsReceiveFromClient(int number, KvsClientSlot& slot);

/// Receives all that has arrived by now, however fast the client sends more.
void KvsCatchUpWithClient(int number, KvsClientSlot& slot);

/// Goes on from a piece that is complete. Returns 0.
int KvsAdvanceClientSlot(int number, KvsClientSlot& slot);

/// Stores the complete record that the slot holds.
void KvsStoreRecord(const KvsClientSlot& slot);

}  // namespace quorvant
