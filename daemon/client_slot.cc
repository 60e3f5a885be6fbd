#include "daemon/client_slot.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "daemon/raw_logs.h"
#include "daemon/report.h"

namespace quorvant {
namespace {

// Also the most that a slot keeps allocated between two records.
constexpr size_t kReceiveSize = size_t{64} << 10;

void Expect(KvsClientSlot& slot, KvsSlotState state, size_t size) {
  slot.state = state;
  slot.need = size;
  slot.got = 0;
}

void ExpectRecord(KvsClientSlot& slot) {
  slot.buffer.clear();
  if (slot.buffer.capacity() > kReceiveSize) slot.buffer.shrink_to_fit();
  Expect(slot, KvsSlotState::kHeader, sizeof(KvsLogHeader));
}

void Release(int number, KvsClientSlot& slot) {
  KvsReport("Client #%d left", number);
  KvsResetClientSlots({&slot, 1});
}

void Consume(int number, KvsClientSlot& slot, std::string_view bytes) {
  while (!bytes.empty() && slot.state != KvsSlotState::kFree) {
    const std::string_view part = bytes.substr(0, slot.need - slot.got);
    bytes.remove_prefix(part.size());
    slot.buffer += part;
    slot.got += part.size();
    if (slot.got == slot.need) KvsAdvanceClientSlot(number, slot);
  }
}

}  // namespace

void KvsResetClientSlots(std::span<KvsClientSlot> slots) {
  for (KvsClientSlot& slot : slots) {
    slot = KvsClientSlot();
    slot.buffer.shrink_to_fit();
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
    Consume(number, slot, {bytes.data(), static_cast<size_t>(got)});
    return got;
  }
  if (got == 0 || (errno != EAGAIN && errno != EINTR)) Release(number, slot);
  return 0;
}

void KvsCatchUpWithClient(int number, KvsClientSlot& slot) {
  int arrived = 0;
  if (!slot.fd || ioctl(slot.fd.get(), FIONREAD, &arrived) != 0) return;
  while (arrived > 0 && slot.fd) {
    const size_t got = KvsReceiveFromClient(number, slot);
    if (got == 0) return;
    arrived -= static_cast<int>(got);
  }
}

int KvsAdvanceClientSlot(int number, KvsClientSlot& slot) {
  if (slot.state == KvsSlotState::kFree) return 0;
  if (slot.state == KvsSlotState::kHeader) std::memcpy(&slot.header, slot.buffer.data(), sizeof slot.header);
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

void KvsStoreRecord(const KvsClientSlot& slot) { KvsAppendToRawLogs(slot.header, slot.buffer); }

}  // namespace quorvant
