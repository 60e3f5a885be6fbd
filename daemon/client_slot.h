// One indexer's connection, and the state machine that cuts its stream into records.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/log_records.h"

namespace quorvant {

/// The most that the unfinished records of all slots together may take. A client whose record would need more
/// is closed, and so is one for which the system has no memory left: the others go on as before.
inline constexpr size_t kRecordMemoryCeiling = size_t{256} << 20;

/// The most that one receive takes.
inline constexpr size_t kReceiveSize = size_t{64} << 10;

enum class KvsSlotState { kFree = 0, kHeader = 1, kEntries = 2 };

struct KvsClientSlot {
  KvsFd fd;
  size_t got = 0;   ///< The bytes of the current piece that have arrived.
  size_t need = 0;  ///< The size of the current piece: a header, or all the entries behind one.
  KvsSlotState state = KvsSlotState::kFree;
  KvsLogHeader header;  ///< Its bytes are received right here.
  /// The entries that have arrived, in blocks of one size but the last. A block is allocated when its first
  /// byte comes and is never moved, so an announcement alone takes nothing and growing copies nothing.
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t held = 0;  ///< The bytes that `blocks` take, which count towards kRecordMemoryCeiling.
};

/// Closes the connections, drops their unfinished records and frees the slots.
void KvsResetClientSlots(std::span<KvsClientSlot> slots);

/// Gives a free slot its connection.
void KvsOccupyClientSlot(KvsClientSlot& slot, KvsFd connection);

/// Receives once, without waiting, and stores each record that this completes. Frees the slot when the
/// connection has ended or failed, when it announces too many words, and when its record finds no memory.
/// Returns the bytes received.
size_t KvsReceiveFromClient(int number, KvsClientSlot& slot);

/// The bytes that have arrived on the slot's connection and wait to be received; 0 for a free slot.
size_t KvsArrivedBytes(const KvsClientSlot& slot);

/// Receives until the connection would wait or has ended, or until at least `most` bytes have come, however
/// fast the client sends more. Returns the bytes received.
size_t KvsCatchUpWithClient(int number, KvsClientSlot& slot, size_t most);

/// Goes on from a piece that is complete. Returns 0.
int KvsAdvanceClientSlot(int number, KvsClientSlot& slot);

/// Stores the complete record that the slot holds.
void KvsStoreRecord(const KvsClientSlot& slot);

}  // namespace quorvant
