/*
 * Reads affix rules from a file into the configuration, and prepares them for lookup by language
 * and by one byte of `repl`. KvsReadAffixFile parses the whole text first, appends each rule
 * through KvsAppendAffixRule, and can then print the rules as INSERT statements or store them in
 * the database. KvsIndexAffixRules has to run after the last rule is appended, because it sorts
 * `affixes` and the index refers to positions in it.
 */
#include "engine/core/ispell/affixes.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/index_block.h"
#include "engine/core/ispell/spell_tables.h"

namespace quorvant {
namespace {

// The space belongs to the keyword, and its length is what gets cut off before the flag is read.
constexpr std::string_view kFlagKeyword = "flag ";

/// A rule as a file writes it: its mask has no anchor.
struct WrittenRule {
  char flag = 0;
  char type = 0;
  std::string mask;
  std::string find;
  std::string repl;
};

bool FitsItsFields(std::string_view mask, std::string_view find, std::string_view repl) {
  return mask.size() <= kMaxAffixMaskLength && find.size() <= kMaxAffixLength &&
         repl.size() <= kMaxAffixLength;
}

// A suffix rule must match at the end of a word and a prefix rule at its start: the mask
// "[^aeiou]y" of a suffix rule becomes "[^aeiou]y$".
std::string Anchored(std::string_view mask, char type) {
  return type == kSuffixRule ? std::string(mask) + '$' : '^' + std::string(mask);
}

/// Reads "MASK > -FIND,REPL" or "MASK > REPL".
std::optional<WrittenRule> ParseRule(std::string_view line, char flag, char type) {
  const size_t arrow = line.find('>');
  if (arrow == 0 || arrow == std::string_view::npos) return std::nullopt;
  const std::string_view change = line.substr(arrow + 1);
  // Without a comma this is the length of `change`, so the test for 0 below rejects both an empty
  // change and one that starts with a comma.
  const size_t comma = std::min(change.find(','), change.size());
  if (comma == 0) return std::nullopt;

  WrittenRule rule{flag, type, KvsStripAffixField(line.substr(0, arrow)), "",
                   KvsStripAffixField(change.substr(0, comma))};
  // The field before the comma was read as `repl` and turns out to be `find`. From "[^aeiou]y >
  // -y,ies", `repl` is first "y"; then `find` takes "y" and `repl` becomes "ies". Without a comma,
  // `find` stays empty.
  if (comma + 1 < change.size()) {
    rule.find = std::exchange(rule.repl, KvsStripAffixField(change.substr(comma + 1)));
  }
  if (!FitsItsFields(rule.mask, rule.find, rule.repl)) return std::nullopt;
  return rule;
}

std::vector<WrittenRule> ParseAffixFile(std::string_view text, int charset) {
  std::vector<WrittenRule> rules;
  // Flag and section hold until another line changes them, so a section heading does not reset the
  // flag. Rule lines before the first heading are skipped.
  char flag = 0;
  char section = 0;
  while (const auto next = KvsNextLine(text)) {
    const std::string_view line = KvsTrimSetRight(KvsUntilNul(*next), "\r");
    if (KvsStartsWithNoCase(line, "suffixes")) {
      section = kSuffixRule;
    } else if (KvsStartsWithNoCase(line, "prefixes")) {
      section = kPrefixRule;
    } else if (KvsStartsWithNoCase(line, kFlagKeyword)) {
      // Stars and spaces before the flag are passed over: "flag *V:" gives 'V'. The flag keeps its
      // case, as only rule lines are lowered.
      flag = static_cast<char>(KvsFirstByte(KvsTrimSetLeft(line.substr(kFlagKeyword.size()), "* ")));
    } else if (section != 0) {
      auto rule = ParseRule(KvsLowered(line.substr(0, line.find('#')), charset), flag, section);
      if (rule) rules.push_back(std::move(*rule));
    }
  }
  return rules;
}

void PrintInserts(const KvsConfig& config, std::string_view lang, const std::vector<WrittenRule>& rules) {
  for (const WrittenRule& rule : rules) {
    // `type` is a single char without a terminator, so it is passed as a view of length 1.
    const std::string statement = KvsAffixInsertText(config, rule.flag, lang, Anchored(rule.mask, rule.type),
                                                     rule.find, rule.repl, {&rule.type, 1});
    std::printf("%s;\n", statement.c_str());
  }
}

void InsertRules(KvsWorker& worker, std::string_view lang, const std::vector<WrittenRule>& rules) {
  int imported = 0;
  int errors = 0;
  for (const WrittenRule& rule : rules) {
    // A rule that fails is reported and counted, and the rest are still tried.
    if (InsertAffix(worker, rule.flag, lang, rule.mask, rule.find, rule.repl, {&rule.type, 1}) == 0) {
      ++imported;
    } else {
      std::printf("InsertAffix %d: %s\n", ++errors, KvsDbMessage(worker.db).c_str());
    }
  }
  std::printf("%d rules imported, %d errors\n", imported, errors);
}

}  // namespace

int KvsReadAffixFile(KvsConfig& config, std::string_view lang, const std::string& path, KvsWorker* worker,
                     bool dump) {
  const std::optional<std::string> contents = KvsReadFile(path);
  // An unreadable file is the one case that returns 1. Failed inserts are only printed, and the
  // result is still 0.
  if (!contents) return 1;
  const std::vector<WrittenRule> rules = ParseAffixFile(*contents, config.LocalCharset);
  for (const WrittenRule& rule : rules) {
    KvsAppendAffixRule(config, rule.flag, lang, rule.mask, rule.find, rule.repl, rule.type);
  }
  // Without a worker the call ends here, so `dump` has no effect then.
  if (worker == nullptr) return 0;
  if (dump) {
    PrintInserts(config, lang, rules);
  } else {
    InsertRules(*worker, lang, rules);
  }
  return 0;
}

int KvsAppendAffixRule(KvsConfig& config, char flag, std::string_view lang, std::string_view mask,
                       std::string_view find, std::string_view repl, char type) {
  // A rule that is left out returns 0 like one that is added. Since this drops prefix rules from
  // the configuration only, KvsReadAffixFile still prints or stores them.
  if (type == kPrefixRule && (config.ispell_mode & kIspellPrefixes) == 0) return 0;
  if (!FitsItsFields(mask, find, repl)) return 0;
  KvsAffixRule& rule = config.affixes.emplace_back();
  rule.flag = flag;
  rule.type = type;
  rule.lang = lang.substr(0, kLanguageCodeLength);
  rule.mask = Anchored(mask, type);
  rule.find = find;
  rule.repl = repl;
  rule.regex = KvsRegex(rule.mask, /*case_sensitive=*/false);
  return 0;
}

std::string KvsStripAffixField(std::string_view field) {
  std::string stripped(field);
  KvsDeleteChars(stripped, " \t-");
  return stripped;
}

void KvsIndexAffixRules(KvsConfig& config) {
  // Stable, because the order of equal rules decides which form comes first, and a query uses that one.
  std::stable_sort(
      config.affixes.begin(), config.affixes.end(),
      [](const KvsAffixRule& a, const KvsAffixRule& b) { return KvsCompareAffixRules(a, b) < 0; });
  // The blocks are emptied first, so that no positions from an earlier run survive the new sort.
  config.prefix_index.fill(KvsEmptyBlock());
  config.suffix_index.fill(KvsEmptyBlock());
  for (size_t i = 0; i < config.affixes.size(); ++i) {
    const KvsAffixRule& rule = config.affixes[i];
    const int number = KvsFindLangIndex(config, rule.lang);
    const bool prefix = rule.type == kPrefixRule;
    // Rules whose language has no index number, or whose type is neither prefix nor suffix, stay
    // in `affixes` but are not indexed.
    if (number < 0 || (!prefix && rule.type != kSuffixRule)) continue;
    KvsLangIndex& block = prefix ? config.prefix_index[number] : config.suffix_index[number];
    block.lang = rule.lang;
    // The sort compares prefixes from the front and suffixes from the back, so within one type and
    // language the rules that share this byte lie side by side.
    KvsIndexEntry(block, prefix ? KvsFirstByte(rule.repl) : KvsLastByte(rule.repl), i);
  }
  ++config.ispell_edition;
}

int KvsCompareAffixRules(const KvsAffixRule& a, const KvsAffixRule& b) {
  if (a.type != b.type) return a.type < b.type ? -1 : 1;
  if (const int order = a.lang.compare(b.lang); order != 0) return order;
  return a.type == kPrefixRule ? a.repl.compare(b.repl) : KvsCompareTails(a.repl, b.repl);
}

int KvsCompareTails(std::string_view a, std::string_view b) {
  // Compares from the last byte backwards; a text that is the whole tail of the other comes first.
  // "es" and "ies" agree on "s" and "e", then "es" is used up and sorts before "ies".
  const auto [in_a, in_b] = std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend());
  if (in_a == a.rend()) return in_b == b.rend() ? 0 : -1;
  if (in_b == b.rend()) return 1;
  // Plain char may be signed, which would put bytes from 0x80 up before the ASCII letters.
  return static_cast<uint8_t>(*in_a) < static_cast<uint8_t>(*in_b) ? -1 : 1;
}

int KvsCompareTailsN(std::string_view word, std::string_view tail, size_t n) {
  // A text shorter than `n` is taken whole. For "flies" and "ies", `n` = 3 compares "ies" with
  // "ies" and gives 0, while `n` = 4 compares "lies" with "ies" and gives 1.
  const auto last_n = [n](std::string_view text) {
    return text.substr(text.size() - std::min(n, text.size()));
  };
  return KvsCompareTails(last_n(word), last_n(tail));
}

}  // namespace quorvant
