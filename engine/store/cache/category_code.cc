/*
 * Packs a category or tag text into one 32-bit value, with fields of 7, 7, 6, 6 and 6 bits from
 * the top level down.
 */
#include "engine/store/cache/category_code.h"

#include <charconv>
#include <string>

namespace quorvant {
namespace {

struct Level {
  int shift;
  uint32_t mask;
};

constexpr Level kLevels[] = {
    {25, 0xFE000000}, {18, 0x01FC0000}, {12, 0x0003F000}, {6, 0x00000FC0}, {0, 0x3F}};
constexpr size_t kDigitsPerLevel = 2;
constexpr size_t kDigits = std::size(kLevels) * kDigitsPerLevel;
constexpr int kHexadecimal = 16;

}  // namespace

KvsCategoryCode KvsPackCategoryCode(std::string_view text) {
  std::string digits(text.substr(0, kDigits));
  // "0102" becomes "0102000000", which gives the value 0x02080000 and the mask 0xFFFC0000: levels
  // left at 0 add nothing to the mask.
  digits.resize(kDigits, '0');
  KvsCategoryCode code;
  const char* next = digits.data();
  for (const Level& level : kLevels) {
    uint32_t number = 0;
    const char* end = next + kDigitsPerLevel;
    if (std::from_chars(next, end, number, kHexadecimal).ptr != end) break;
    code.value |= number << level.shift;
    if (number != 0) code.mask |= level.mask;
    next = end;
  }
  return code;
}

}  // namespace quorvant
