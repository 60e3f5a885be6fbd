// The records that travel from an indexer to the log collector and lie in the raw logs (docs/formats.md).
#pragma once

#include <bit>
#include <cstdint>

namespace quorvant {

static_assert(std::endian::native == std::endian::little, "records are stored as they are in memory");

inline constexpr int kDefaultCollectorPort = 7000;

/// The most entries that one record may have: what the preparer can hold at once.
inline constexpr int32_t kMaxLogWords = 3'000'000;

/// Opens a record. Every record deletes the document's earlier words; `count` KvsLogWord entries follow
/// with its new ones.
struct KvsLogHeader {
  int32_t stamp = 0;
  int32_t url_id = 0;
  int32_t site_id = 0;
  int32_t tag = 0;
  int32_t category = 0;
  int32_t reserved = 0;
  int32_t count = 0;
};
static_assert(sizeof(KvsLogHeader) == 28);

struct KvsLogWord {
  uint32_t word_id = 0;
  uint32_t bits = 0;  ///< Section bits.
  int32_t count = 0;  ///< Occurrences, or the position when phrase search is on.
};
static_assert(sizeof(KvsLogWord) == 12);

/// An entry of a deletion log: the words that `url_id` had before `stamp` are gone.
struct KvsDelRecord {
  int32_t stamp = 0;
  int32_t url_id = 0;
};
static_assert(sizeof(KvsDelRecord) == 8);

}  // namespace quorvant
