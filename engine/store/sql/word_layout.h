// Where each storage mode keeps its words. Storing, removing and searching all go by this one table.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

struct KvsWordLayout {
  std::string_view table;  ///< With `by_length`, what the number of a length table is appended to.
  std::string_view cross_table;
  bool by_length;  ///< Whether the words are spread over the length tables.
  bool by_id;      ///< Whether both tables have `word_id`, a word's signed CRC-32, in place of `word`.
};

/// Indexed by KvsDbMode.
inline constexpr KvsWordLayout kWordLayouts[] = {
    {"dict", "crossdict", false, false},   // single
    {"dict", "crossdict", true, false},    // multi
    {"ndict", "ncrossdict", false, true},  // crc
    {"ndict", "ncrossdict", false, true},  // word2url
    {"ndict", "ncrossdict", true, true},   // crc-multi
    {"dict", "ncrossdict", false, true},   // cache: stores nothing in SQL, but a wipe empties these
};

/// An unknown mode counts as single.
constexpr const KvsWordLayout& KvsWordLayoutOf(KvsDbMode mode) {
  return kWordLayouts[mode >= kModeSingle && mode <= kModeCache ? mode : kModeSingle];
}

/// The numbers of the length tables, in the order in which they are visited.
inline constexpr std::array<size_t, 13> kLengthTables = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 32};

/// The number of the length table for a word of so many bytes.
constexpr size_t KvsLengthTableOf(size_t length) {
  return *std::lower_bound(kLengthTables.begin(), kLengthTables.end() - 1, length);
}

/// The name of the table that holds the words of so many bytes.
inline std::string KvsWordTableName(const KvsWordLayout& layout, size_t length) {
  std::string name(layout.table);
  if (layout.by_length) name += std::to_string(KvsLengthTableOf(length));
  return name;
}

}  // namespace quorvant
