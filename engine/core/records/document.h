// A row of the url table, as it is taken for indexing or returned by a search.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvant {

inline constexpr size_t kMaxTitleLength = 127;
inline constexpr size_t kMaxExcerptLength = 254;
inline constexpr size_t kMaxKeywordsLength = 254;
inline constexpr size_t kMaxDescriptionLength = 99;

struct KvsDocument {
  int32_t rec_id = 0;
  int32_t status = 0;  ///< Of the last visit; 0 before the first.
  int32_t docsize = 0;
  int32_t rating = 0;  ///< Search: how many of the query's words the document holds.
  int32_t order = 0;   ///< Search: its place in the whole result, from 1.
  int32_t referrer = 0;
  int32_t hops = 0;
  std::string url;
  std::string content_type;
  std::string title;
  std::string keywords;
  std::string description;
  std::string txt;  ///< An excerpt.
  std::string category;
  std::span<char> body;  ///< Indexing: lies in the worker's document buffer, and is recoded there.
  int64_t last_mod_time = 0;
  int32_t last_index_time = 0;
  int32_t next_index_time = 0;
  int32_t crc32 = 0;
};

/// Whether the row was last stored as a copy of another document, and so has no words of its own.
inline bool KvsIsMarkedCopy(const KvsDocument& document) {
  return document.crc32 != 0 && document.docsize == 0;
}

}  // namespace quorvant
