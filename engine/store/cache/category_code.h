// Categories and tags of up to five levels, packed into the 32 bits that a cache record has for each.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvant {

struct KvsCategoryCode {
  uint32_t value = 0;
  uint32_t mask = 0;  ///< The bits of every level that is not 0.
};

/// Packs two hexadecimal digits a level, the top level first. A short text is padded with "0" on the right
/// and a long one is cut. A level too large for its field spills into the level above; one that is not
/// hexadecimal counts as 0, with all after it.
KvsCategoryCode KvsPackCategoryCode(std::string_view text);

/// Whether a stored `code` lies in the subtree that `limit` names.
constexpr bool KvsIsWithin(int32_t code, KvsCategoryCode limit) {
  return (static_cast<uint32_t>(code) & limit.mask) == limit.value;
}

}  // namespace quorvant
