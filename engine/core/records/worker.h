// The state of one indexing or searching thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/records/codes.h"
#include "engine/core/records/config.h"
#include "engine/core/records/entries.h"
#include "engine/core/records/handles.h"

namespace quorvant {

/// An `intag` packs a word's section bits into its low half, and into its high half the number of its
/// occurrences or, when phrase search is on, its position.
inline constexpr int kIntagCountShift = 16;
constexpr uint16_t KvsIntagBits(uint32_t intag) { return static_cast<uint16_t>(intag); }
constexpr int16_t KvsIntagCount(uint32_t intag) { return static_cast<int16_t>(intag >> kIntagCountShift); }

struct KvsWord {
  uint32_t intag = 0;
  std::string word;
};
using KvsWordList = std::vector<KvsWord>;

/// A word of a link's text, which describes the link's target.
struct KvsCrossWord {
  uint32_t intag = 0;
  std::string word;
  std::string url;
  int32_t url_id = 0;  ///< Of the target; found when the word is stored.
};

struct KvsLangCount {
  int32_t count = 0;
  std::string lang;
};

/// The dictionary entries that a word led to, and what that answer depends on.
struct KvsKnownRoots {
  std::string word;
  int32_t spell_lang = 0;
  uint64_t ispell_edition = 0;
  std::vector<KvsSpellWord> roots;
};

/// A token of a boolean query.
struct KvsQueryItem {
  int32_t type = 0;    ///< A token code of the query lexer.
  int32_t value = 0;   ///< A word's bit; during an evaluation, its truth.
  bool stored = true;  ///< False for a word that is not among the query words.
};

/// Used by one thread at a time, but for `state`, which any thread may set.
struct KvsWorker {
  KvsWorker(KvsConfig& configuration, int32_t worker_number) : number(worker_number), config(&configuration) {
    ftp.data = std::make_unique<KvsConnection>();
    ftp.worker = ftp.data->worker = this;
  }

  int32_t number;  ///< Log lines carry it, unless it is 0.
  KvsConfig* config;
  std::atomic<int32_t> state = 0;  ///< kStopped asks the indexing step to stop.
  KvsDb db;
  int32_t charset = 0;  ///< Of the current document or query.

  // Retrieval.
  std::vector<char> doc_buffer;  ///< `MaxDocSize` bytes from the first indexing step on.
  KvsConnection ftp;
  int32_t read_timeout = kDefaultReadTimeout;
  int32_t doc_timeout = kDefaultDocTimeout;

  // The words of the current document.
  KvsWordList words;
  size_t word_sorted = 0;            ///< So many leading words are sorted.
  std::vector<uint32_t> word_slots;  ///< A hash index into `words`, kept by the word list's functions.
  std::vector<KvsCrossWord> cross_words;
  int32_t word_position = 0;

  // Its languages.
  std::array<KvsLangCount, kMaxLanguages> lang_counts;
  int32_t lang_used = 0;
  int32_t lang_current = 0;
  int32_t spell_lang = -1;  ///< The dictionary block of the current language; -1 searches them all.
  KvsSpellWord spell_row;   ///< The answer of the last look-up in the spell table.
  std::vector<KvsKnownRoots> known_roots;  ///< Recent words by their hash, kept by KvsListNormalForms.

  // What the driving program sets before a search.
  KvsSearchMode search_mode = kSearchAll;
  KvsWordMatch word_match = kMatchWhole;
  int32_t page_number = 0;
  int32_t page_size = 20;
  int32_t track_flags = 0;
  bool use_result_cache = false;
  std::optional<std::string> weights;  ///< A hexadecimal factor for each section bit, bit 0 last.

  // The last search.
  int32_t found = 0;
  std::string wordinfo;
  std::vector<std::string> query_words;
  std::vector<int32_t> query_order;
  std::vector<uint32_t> query_crcs;
  std::vector<KvsQueryItem> query_items;
  std::array<int32_t, 8> weight_factors{};
};

}  // namespace quorvant
