#include "engine/core/base/crc32.h"

#include <array>
#include <cstddef>

namespace quorvant {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;
constexpr size_t kSlices = 8;

// kTables[n][b] is what the byte b leaves in the register once n more bytes have passed, so
// eight bytes can be taken at a time with look-ups that do not wait for each other.
constexpr auto kTables = [] {
  std::array<std::array<uint32_t, 256>, kSlices> tables{};
  for (uint32_t byte = 0; byte < tables[0].size(); ++byte) {
    uint32_t crc = byte;
    for (auto& table : tables) {
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? kPolynomial : 0);
      table[byte] = crc;
    }
  }
  return tables;
}();

uint32_t Term(size_t slice, uint32_t crc, char byte) {
  return kTables[slice][static_cast<uint8_t>(crc ^ static_cast<uint8_t>(byte))];
}

}  // namespace

uint32_t KvsComputeCrc32(std::string_view bytes) {
  uint32_t crc = UINT32_MAX;
  for (; bytes.size() >= kSlices; bytes.remove_prefix(kSlices)) {
    crc = Term(7, crc, bytes[0]) ^ Term(6, crc >> 8, bytes[1]) ^ Term(5, crc >> 16, bytes[2]) ^
          Term(4, crc >> 24, bytes[3]) ^ Term(3, 0, bytes[4]) ^ Term(2, 0, bytes[5]) ^ Term(1, 0, bytes[6]) ^
          Term(0, 0, bytes[7]);
  }
  for (const char byte : bytes) crc = Term(0, crc, byte) ^ (crc >> 8);
  return ~crc;
}

}  // namespace quorvant
