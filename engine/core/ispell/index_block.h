// An index block: where, in a sorted array, the entries of one language lie under each byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/records/entries.h"

namespace quorvant {

inline constexpr int32_t kNoEntry = -1;

/// The bytes under which a text is indexed: 0 for an empty one.
constexpr uint8_t KvsFirstByte(std::string_view text) { return text.empty() ? 0 : text.front(); }
constexpr uint8_t KvsLastByte(std::string_view text) { return text.empty() ? 0 : text.back(); }

inline KvsLangIndex KvsEmptyBlock(std::string_view lang = "") {
  KvsLangIndex block;
  block.first.fill(kNoEntry);
  block.last.fill(kNoEntry);
  block.lang = lang;
  return block;
}

/// Notes the entry at `position` under `byte`. Call it in the order of the array.
inline void KvsIndexEntry(KvsLangIndex& block, uint8_t byte, size_t position) {
  block.last[byte] = static_cast<int32_t>(position);
  if (block.first[byte] == kNoEntry) block.first[byte] = block.last[byte];
}

/// The entries under `byte`. None when the block does not fit the array, as while that is being reloaded.
template <typename Entry>
std::span<const Entry> KvsEntriesUnder(const KvsLangIndex& block, uint8_t byte,
                                       const std::vector<Entry>& entries) {
  const int32_t first = block.first[byte];
  const int32_t last = block.last[byte];
  if (first < 0 || last < first || last >= std::ssize(entries)) return {};
  return std::span(entries).subspan(first, last - first + 1);
}

}  // namespace quorvant
