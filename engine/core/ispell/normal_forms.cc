#include "engine/core/ispell/normal_forms.h"

#include <algorithm>
#include <functional>
#include <span>

#include "engine/core/base/text.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/index_block.h"
#include "engine/core/ispell/spell_tables.h"

namespace quorvant {
namespace {

/// Running text repeats few words very often, so that this many spare nearly all the work.
constexpr size_t kKnownWords = 16384;

constexpr size_t kCounterCodeLength = 3;

using Roots = std::vector<KvsSpellWord>;

struct BlockRange {
  int begin;
  int end;
};

BlockRange SearchedBlocks(const KvsWorker& worker) {
  const int count = worker.config->ispell_lang_count;
  if (worker.spell_lang < 0) return {0, count};
  return {worker.spell_lang, std::min(worker.spell_lang + 1, count)};
}

bool AsksTheTable(const KvsConfig& config) {
  return (config.ispell_mode & kIspellFromSql) != 0 && config.spells.empty();
}

/// Lists each form once, though the prefix rules are tried under two index bytes and several rules may lead
/// to the same root.
void AddRoot(Roots& roots, const KvsSpellWord* entry) {
  if (entry == nullptr || roots.size() >= kMaxNormalForms) return;
  if (std::ranges::none_of(roots, [entry](const KvsSpellWord& root) { return root.word == entry->word; })) {
    roots.push_back(*entry);
  }
}

/// Works from both ends of the range inwards, which fixes the order of the forms. Under a prefix rule, only
/// roots that carry its flag as well count.
void TrySuffixRules(std::string_view word, KvsWorker& worker, int block, uint8_t index_byte, Roots& roots,
                    char prefix_flag = 0) {
  const KvsConfig& config = *worker.config;
  const auto rules = KvsEntriesUnder(config.suffix_index[block], index_byte, config.affixes);
  for (ptrdiff_t low = 0, high = std::ssize(rules) - 1; low <= high; ++low, --high) {
    AddRoot(roots, KvsTrySuffixRule(word, rules[low], worker, prefix_flag));
    if (high > low) AddRoot(roots, KvsTrySuffixRule(word, rules[high], worker, prefix_flag));
  }
}

/// Bisects, but tries both ends of the range at each step too, since several rules may apply.
void TryPrefixRules(std::string_view word, KvsWorker& worker, int block, uint8_t index_byte, Roots& roots) {
  const KvsConfig& config = *worker.config;
  const auto rules = KvsEntriesUnder(config.prefix_index[block], KvsFirstByte(word), config.affixes);
  const auto try_rule = [&](ptrdiff_t at) {
    return KvsTryPrefixRule(word, rules[at], worker, block, index_byte, roots);
  };
  ptrdiff_t low = 0;
  ptrdiff_t high = std::ssize(rules) - 1;
  while (low <= high && roots.size() < kMaxNormalForms) {
    const ptrdiff_t middle = (low + high) / 2;
    const int order = try_rule(middle);
    if (low < middle) try_rule(low);
    if (high > middle) try_rule(high);
    low = (order > 0 ? middle : low) + 1;
    high = (order < 0 ? middle : high) - 1;
  }
}

void FindRoots(KvsWorker& worker, std::string_view word, Roots& roots) {
  AddRoot(roots, KvsLookupSpellWord(worker, word, 0));
  const BlockRange blocks = SearchedBlocks(worker);
  // The suffix rules that add nothing lie under byte 0.
  for (const uint8_t index_byte : {uint8_t{0}, KvsLastByte(word)}) {
    for (int block = blocks.begin; block < blocks.end; ++block) {
      TryPrefixRules(word, worker, block, index_byte, roots);
      TrySuffixRules(word, worker, block, index_byte, roots);
    }
  }
}

/// FindRoots through the worker's memory, in which a word takes the place of any other with its hash.
const Roots& RecallRoots(KvsWorker& worker, std::string_view word) {
  worker.known_roots.resize(kKnownWords);
  KvsKnownRoots& known = worker.known_roots[std::hash<std::string_view>()(word) % kKnownWords];
  const uint64_t edition = worker.config->ispell_edition;
  if (known.word != word || known.spell_lang != worker.spell_lang || known.ispell_edition != edition) {
    known.word = word;
    known.spell_lang = worker.spell_lang;
    known.ispell_edition = edition;
    known.roots.clear();
    FindRoots(worker, word, known.roots);
  }
  return known.roots;
}

std::vector<std::string> CountAndList(KvsWorker& worker, const Roots& roots) {
  std::vector<std::string> forms;
  forms.reserve(roots.size());
  for (const KvsSpellWord& root : roots) {
    KvsCountLanguage(worker, root.lang);
    forms.push_back(root.word);
  }
  return forms;
}

/// The counter whose code begins with `lang`, or else a new one, or else the current one.
int32_t CounterFor(KvsWorker& worker, std::string_view lang) {
  for (int32_t i = 0; i < worker.lang_used; ++i) {
    if (KvsStartsWithNoCase(worker.lang_counts[i].lang, lang)) return i;
  }
  if (worker.lang_used == std::ssize(worker.lang_counts)) return worker.lang_current;
  worker.lang_counts[worker.lang_used] = {0, KvsLowerAscii(lang.substr(0, kCounterCodeLength))};
  return worker.lang_used++;
}

}  // namespace

std::vector<std::string> KvsListNormalForms(KvsWorker& worker, std::string_view word) {
  const KvsConfig& config = *worker.config;
  if (!KvsIsNormalizable(config, word)) return {};
  if (!config.spells.empty()) return CountAndList(worker, RecallRoots(worker, word));
  if (!AsksTheTable(config)) return {};
  Roots roots;  // The table may change at any time, so its answers are not remembered.
  FindRoots(worker, word, roots);
  return CountAndList(worker, roots);
}

const KvsSpellWord* KvsLookupSpellWord(KvsWorker& worker, std::string_view word, char flag, char also) {
  const KvsConfig& config = *worker.config;
  if (AsksTheTable(config)) return KvsLookupSpellRow(worker, word);
  const BlockRange blocks = SearchedBlocks(worker);
  for (int block = blocks.begin; block < blocks.end; ++block) {
    const auto entries = KvsEntriesUnder(config.word_index[block], KvsFirstByte(word), config.spells);
    auto entry = std::partition_point(entries.begin(), entries.end(),
                                      [word](const KvsSpellWord& other) { return other.word < word; });
    const auto carries = [&entry](char letter) {
      return letter == 0 || entry->flags.find(letter) != std::string::npos;
    };
    for (; entry != entries.end() && entry->word == word; ++entry) {
      if (carries(flag) && carries(also)) return &*entry;
    }
  }
  return nullptr;
}

const KvsSpellWord* KvsTrySuffixRule(std::string_view word, const KvsAffixRule& rule, KvsWorker& worker,
                                     char prefix_flag) {
  if (KvsCompareTailsN(word, rule.repl, rule.repl.size()) != 0) return nullptr;
  word.remove_suffix(rule.repl.size());
  const std::string root = std::string(word) + rule.find;
  // The dictionary goes first: matching costs far more, and workers take turns at it.
  const KvsSpellWord* entry = KvsLookupSpellWord(worker, root, rule.flag, prefix_flag);
  return entry != nullptr && rule.regex.Matches(root) ? entry : nullptr;
}

int KvsTryPrefixRule(std::string_view word, const KvsAffixRule& rule, KvsWorker& worker, int block,
                     uint8_t index_byte, std::vector<KvsSpellWord>& roots) {
  if (const int order = word.compare(0, rule.repl.size(), rule.repl); order != 0) return order;
  const std::string root = rule.find + std::string(word.substr(rule.repl.size()));
  if (!rule.regex.Matches(root)) return 0;
  AddRoot(roots, KvsLookupSpellWord(worker, root, rule.flag));
  TrySuffixRules(root, worker, block, index_byte, roots, rule.flag);
  return 0;
}

void KvsSelectLanguage(KvsWorker& worker, std::string_view lang) {
  worker.spell_lang = KvsFindLangIndex(*worker.config, KvsLowerAscii(lang));
  worker.lang_current = CounterFor(worker, lang);
}

void KvsCountLanguage(KvsWorker& worker, std::string_view lang) {
  ++worker.lang_counts[CounterFor(worker, lang)].count;
}

}  // namespace quorvant
