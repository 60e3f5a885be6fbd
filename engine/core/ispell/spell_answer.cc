/*
 * Reads fixed-size binary records from a connection and builds rules, words and index blocks from
 * them, checking each before it is used. The order of the answer governs the code: the number of
 * languages, the rules, the words, then three blocks for each language. Blocks come last because
 * their ranges are checked against the lists already received. Failure travels up as an empty
 * optional or false and ends the reading at once, since the next record could no longer be
 * located.
 */
#include "engine/core/ispell/spell_answer.h"

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "engine/core/base/text.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/index_block.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/net/connection.h"

namespace quorvant {
namespace {

struct Field {
  size_t offset;
  size_t size;
};

// The fields lie end to end from byte 0 to 69, and the length of `repl` takes bytes 104 to 107;
// the other bytes are ignored. The mask's 33 bytes hold kMaxAffixMaskLength, an anchor and the
// closing NUL.
constexpr size_t kRuleSize = 112;
constexpr size_t kRuleFlag = 0;
constexpr size_t kRuleType = 1;
constexpr Field kRuleLang = {2, 3};
constexpr Field kRuleMask = {5, 33};
constexpr Field kRuleFind = {38, 16};
constexpr Field kRuleRepl = {54, 16};
constexpr size_t kRuleReplLength = 104;

constexpr size_t kWordSize = 20;
constexpr Field kWordFlags = {4, 10};
constexpr Field kWordLang = {14, 3};

constexpr size_t kBlockSize = 2052;
constexpr size_t kBlockFirst = 0;
constexpr size_t kBlockLast = 1024;
constexpr Field kBlockLang = {2048, kLanguageCodeLength};

/// An ispell mask needs no repetition or back-reference, and a few bytes of those can exhaust the memory or
/// the stack of the expression compiler.
constexpr std::string_view kUnboundedOperators = "*+{\\";

// Reads the lowest byte first, whatever the byte order of this machine: 2C 01 00 00 gives 1 * 256
// + 44 = 300. The cast to uint8_t keeps a negative char from spreading its sign over the higher
// bytes.
int32_t IntAt(std::span<const char> record, size_t offset) {
  uint32_t value = 0;
  for (size_t i = sizeof value; i-- > 0;)
    value = value << CHAR_BIT | static_cast<uint8_t>(record[offset + i]);
  return static_cast<int32_t>(value);
}

// Stops at the field's size when there is no NUL, so a word may fill all 10 bytes of its flags.
std::string TextAt(std::span<const char> record, Field field) {
  return std::string(KvsUntilNul({record.data() + field.offset, field.size}));
}

bool IsTerminated(std::span<const char> record, Field field) {
  return std::memchr(record.data() + field.offset, 0, field.size) != nullptr;
}

std::optional<int32_t> ReceiveCount(KvsConnection& connection, int32_t limit) {
  std::array<char, sizeof(int32_t)> bytes{};
  if (KvsReceiveAll(connection, bytes) < 0) return std::nullopt;
  const int32_t count = IntAt(bytes, 0);
  if (count < 0 || count > limit) return std::nullopt;
  return count;
}

// A length of 0 is valid and yields an empty word, which KvsReceiveNormalForms takes as the end of
// its list. A NUL inside the word makes it malformed.
std::optional<std::string> ReceiveWord(KvsConnection& connection) {
  const std::optional<int32_t> length = ReceiveCount(connection, kMaxRemoteWordLength);
  if (!length) return std::nullopt;
  std::string word(*length, '\0');
  if (KvsReceiveAll(connection, word) < 0 || word.find('\0') != std::string::npos) return std::nullopt;
  return word;
}

std::optional<KvsAffixRule> ReceiveRule(KvsConnection& connection) {
  std::array<char, kRuleSize> record{};
  if (KvsReceiveAll(connection, record) < 0) return std::nullopt;
  for (const Field field : {kRuleLang, kRuleMask, kRuleFind, kRuleRepl}) {
    if (!IsTerminated(record, field)) return std::nullopt;
  }
  KvsAffixRule rule{record[kRuleFlag],
                    record[kRuleType],
                    TextAt(record, kRuleLang),
                    TextAt(record, kRuleMask),
                    TextAt(record, kRuleFind),
                    TextAt(record, kRuleRepl),
                    {}};
  if (rule.type != kPrefixRule && rule.type != kSuffixRule) return std::nullopt;
  if (IntAt(record, kRuleReplLength) != std::ssize(rule.repl)) return std::nullopt;
  // A rule with a refused mask is still returned, with its regex left uncompiled, because the
  // blocks refer to rules by position and dropping one would shift those after it.
  if (rule.mask.find_first_of(kUnboundedOperators) == std::string::npos) {
    rule.regex = KvsRegex(rule.mask, /*case_sensitive=*/false);
  }
  return rule;
}

// The word's text follows its record, as a length and that many bytes.
std::optional<KvsSpellWord> ReceiveEntry(KvsConnection& connection) {
  std::array<char, kWordSize> record{};
  if (KvsReceiveAll(connection, record) < 0 || !IsTerminated(record, kWordLang)) return std::nullopt;
  std::optional<std::string> word = ReceiveWord(connection);
  if (!word) return std::nullopt;
  return KvsSpellWord{std::move(*word), TextAt(record, kWordFlags), TextAt(record, kWordLang)};
}

/// A count and as many items. The list grows as they arrive, never by what is announced.
template <typename Item>
bool ReceiveList(KvsConnection& connection, int32_t limit, std::optional<Item> (*receive)(KvsConnection&),
                 std::vector<Item>& list) {
  const std::optional<int32_t> count = ReceiveCount(connection, limit);
  if (!count) return false;
  // The size of the list is the progress counter, so the list must be empty at the start.
  while (std::ssize(list) < *count) {
    std::optional<Item> item = receive(connection);
    if (!item) return false;
    list.push_back(std::move(*item));
  }
  return true;
}

template <typename Entry>
bool ReceiveBlock(KvsConnection& connection, const std::vector<Entry>& entries, KvsLangIndex& block) {
  std::array<char, kBlockSize> record{};
  if (KvsReceiveAll(connection, record) < 0) return false;
  block.lang = TextAt(record, kBlockLang);
  for (size_t byte = 0; byte < block.first.size(); ++byte) {
    block.first[byte] = IntAt(record, kBlockFirst + byte * sizeof(int32_t));
    block.last[byte] = IntAt(record, kBlockLast + byte * sizeof(int32_t));
    // The range must lie within `entries`: with 8 entries, 5 to 7 passes and 5 to 9 fails. Only
    // kNoEntry may stand for an empty range; another negative `first` is malformed.
    if (block.first[byte] != kNoEntry && KvsEntriesUnder(block, byte, entries).empty()) return false;
  }
  return true;
}

bool ReceiveLanguage(KvsConnection& connection, KvsConfig& config) {
  KvsLangIndex prefixes;
  KvsLangIndex suffixes;
  KvsLangIndex words;
  // All three blocks arrive in locals first, so a failure halfway leaves no language with only
  // part of its index.
  if (!ReceiveBlock(connection, config.affixes, prefixes) ||
      !ReceiveBlock(connection, config.affixes, suffixes) ||
      !ReceiveBlock(connection, config.spells, words)) {
    return false;
  }
  // Languages beyond the limit are read and checked like the others, then dropped, which keeps the
  // stream in step for the next one.
  if (config.ispell_lang_count == kMaxLanguages) return true;
  const int32_t number = config.ispell_lang_count++;
  config.prefix_index[number] = std::move(prefixes);
  config.suffix_index[number] = std::move(suffixes);
  config.word_index[number] = std::move(words);
  return true;
}

}  // namespace

ssize_t KvsReceiveAll(KvsConnection& connection, std::span<char> buffer) {
  return buffer.empty() || KvsReceiveExactly(connection, buffer) == 0 ? std::ssize(buffer) : -1;
}

bool KvsReceiveIspellData(KvsConnection& connection, KvsConfig& config) {
  const std::optional<int32_t> languages = ReceiveCount(connection, kMaxRemoteLanguages);
  if (!languages) return false;
  // The old data goes only after a valid language count has arrived. Setting the count of
  // languages to 0 hides the old blocks, whose positions mean nothing in the new lists.
  config.affixes.clear();
  config.spells.clear();
  config.ispell_lang_count = 0;
  ++config.ispell_edition;
  if (!ReceiveList(connection, kMaxRemoteRules, ReceiveRule, config.affixes)) return false;
  if (!ReceiveList(connection, kMaxRemoteWords, ReceiveEntry, config.spells)) return false;
  for (int32_t language = 0; language < *languages; ++language) {
    if (!ReceiveLanguage(connection, config)) return false;
  }
  return true;
}

std::vector<std::string> KvsReceiveNormalForms(KvsConnection& connection) {
  std::vector<std::string> forms;
  while (forms.size() < kMaxNormalForms) {
    std::optional<std::string> form = ReceiveWord(connection);
    // Forms that already arrived are discarded too, so a cut-off answer is not taken for a
    // complete one.
    if (!form) return {};
    if (form->empty()) break;
    forms.push_back(std::move(*form));
  }
  return forms;
}

}  // namespace quorvant
