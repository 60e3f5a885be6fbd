#include "daemon/client_slot.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "daemon/raw_logs.h"
#include "daemon/report.h"

namespace quorvant {
namespace {

constexpr size_t kMebibyte = size_t{1} << 20;
constexpr size_t kEntryBlockSize = kMebibyte;
constexpr size_t kMaxEntryBytes = size_t{kMaxLogWords} * sizeof(KvsLogWord);
constexpr size_t kMaxEntryBlocks = (kMaxEntryBytes + kEntryBlockSize - 1) / kEntryBlockSize;
static_assert(kMaxEntryBytes + kEntryBlockSize <= kRecordMemoryCeiling,
              "a lone client must be able to send the largest record");

// What the blocks of all slots take.
size_t held_by_all = 0;

void DropEntries(KvsClientSlot& slot) {
  held_by_all -= slot.held;
  slot.held = 0;
  slot.blocks.clear();
}

void Expect(KvsClientSlot& slot, KvsSlotState state, size_t size) {
  slot.state = state;
  slot.need = size;
  slot.got = 0;
}

void ExpectRecord(KvsClientSlot& slot) {
  DropEntries(slot);
  Expect(slot, KvsSlotState::kHeader, sizeof(KvsLogHeader));
}

void Release(int number, KvsClientSlot& slot) {
  KvsReport("Client #%d left", number);
  KvsResetClientSlots({&slot, 1});
}

// Adds `block` to the slot's list. False when the list finds no memory to grow: `block` then keeps it.
bool TakeBlock(KvsClientSlot& slot, std::unique_ptr<char[]>& block) {
  try {
    slot.blocks.emplace_back(std::move(block));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// Where the next entry bytes go: the rest of the last block, or a new one. Empty when the slot had to be
// freed.
std::span<char> RoomForEntries(int number, KvsClientSlot& slot) {
  const size_t offset = slot.got % kEntryBlockSize;
  const size_t size = std::min(kEntryBlockSize, slot.need - (slot.got - offset));
  if (offset > 0) return {slot.blocks.back().get() + offset, size - offset};
  if (held_by_all + size > kRecordMemoryCeiling) {
    KvsReport("Client #%d would pass the %zu MiB that all unfinished records may take", number,
              kRecordMemoryCeiling / kMebibyte);
    Release(number, slot);
    return {};
  }
  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block || !TakeBlock(slot, block)) {
    KvsReport("Client #%d: no memory for its record", number);
    Release(number, slot);
    return {};
  }
  slot.held += size;
  held_by_all += size;
  return {slot.blocks.back().get(), size};
}

void Consume(int number, KvsClientSlot& slot, std::string_view bytes) {
  while (!bytes.empty() && slot.state != KvsSlotState::kFree) {
    const std::span<char> room = slot.state == KvsSlotState::kHeader
                                     ? KvsStorageOf(&slot.header).subspan(slot.got)
                                     : RoomForEntries(number, slot);
    if (room.empty()) return;
    const size_t size = std::min(room.size(), bytes.size());
    std::memcpy(room.data(), bytes.data(), size);
    bytes.remove_prefix(size);
    slot.got += size;
    if (slot.got == slot.need) KvsAdvanceClientSlot(number, slot);
  }
}

}  // namespace

void KvsResetClientSlots(std::span<KvsClientSlot> slots) {
  for (KvsClientSlot& slot : slots) {
    DropEntries(slot);
    slot = KvsClientSlot();
  }
}

void KvsOccupyClientSlot(KvsClientSlot& slot, KvsFd connection) {
  slot.fd = std::move(connection);
  ExpectRecord(slot);
}

size_t KvsReceiveFromClient(int number, KvsClientSlot& slot) {
  std::array<char, kReceiveSize> bytes;
  const ssize_t got = recv(slot.fd.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
  if (got > 0) {
    // The records that these bytes complete are written under one block, which looks at the file-size limit
    // once for all their writes.
    const KvsSigxfszBlock no_signal;
    Consume(number, slot, {bytes.data(), static_cast<size_t>(got)});
    return got;
  }
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) Release(number, slot);
  return 0;
}

size_t KvsArrivedBytes(const KvsClientSlot& slot) {
  int arrived = 0;
  return slot.fd && ioctl(slot.fd.get(), FIONREAD, &arrived) == 0 ? static_cast<size_t>(arrived) : 0;
}

size_t KvsCatchUpWithClient(int number, KvsClientSlot& slot, size_t most) {
  size_t taken = 0;
  while (taken < most && slot.fd) {
    const size_t got = KvsReceiveFromClient(number, slot);
    if (got == 0) break;
    taken += got;
  }
  return taken;
}

int KvsAdvanceClientSlot(int number, KvsClientSlot& slot) {
  if (slot.state == KvsSlotState::kFree) return 0;
  const int32_t count = slot.header.count;
  if (slot.state == KvsSlotState::kEntries || count <= 0) {
    KvsStoreRecord(slot);
    ExpectRecord(slot);
  } else if (count <= kMaxLogWords) {
    Expect(slot, KvsSlotState::kEntries, count * sizeof(KvsLogWord));
  } else {
    KvsReport("Client #%d announced %d words, more than the %d that a record may have", number, count,
              kMaxLogWords);
    Release(number, slot);
  }
  return 0;
}

void KvsStoreRecord(const KvsClientSlot& slot) {
  // A record that has found all its memory must not be lost for want of a little more. A slot never holds
  // more entries than a record may have.
  std::array<std::string_view, kMaxEntryBlocks> entries;
  const size_t count = std::min(slot.blocks.size(), entries.size());
  for (size_t i = 0; i < count; ++i) {
    entries[i] = {slot.blocks[i].get(), std::min(kEntryBlockSize, slot.need - i * kEntryBlockSize)};
  }
  KvsAppendToRawLogs(slot.header, std::span(entries).first(count));
}

}  // namespace quorvant
