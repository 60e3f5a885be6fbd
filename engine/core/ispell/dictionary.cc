/*
 * Turns "word/FLAGS" lines into the sorted word list that lookups in memory search. Reading only
 * appends to `spells`; KvsIndexDictionary then sorts the list and notes for each language and
 * first byte where the entries lie, so it has to run after the last append. Export parses lines
 * the same way but sends them to the spell table or to standard output and leaves the words in
 * memory alone. Changes to the words raise `ispell_edition`, which shows that roots remembered by
 * a worker are out of date.
 */
#include "engine/core/ispell/dictionary.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/index_block.h"
#include "engine/core/ispell/spell_tables.h"

namespace quorvant {
namespace {

struct DictionaryLine {
  std::string word;
  std::string_view flags;
  bool has_slash = false;
};

// `word` is a lowered copy, but `flags` is a view into `text`, so the file's contents must outlive
// the line. The flags end at the first byte that is not an ASCII letter: "Walk/DG 1" gives "walk"
// and "DG".
DictionaryLine ParseLine(std::string_view text, int charset) {
  text = KvsUntilNul(text);
  const size_t slash = text.find('/');
  DictionaryLine line{KvsLowered(text.substr(0, slash), charset), "", slash != std::string_view::npos};
  // Without a slash the whole line is the word, and a carriage return left in it would defeat the
  // exact comparison of lookups.
  KvsDeleteChars(line.word, "\r\n");
  if (line.has_slash) {
    const std::string_view rest = text.substr(slash + 1);
    line.flags = {rest.begin(), std::find_if_not(rest.begin(), rest.end(), KvsIsAsciiLetter)};
  }
  return line;
}

void PrintInsert(const KvsConfig& config, const DictionaryLine& line, std::string_view lang) {
  std::printf("%s;\n", KvsSpellInsertText(config, line.flags, lang, line.word).c_str());
}

}  // namespace

int KvsReadDictionaryFile(KvsConfig& config, std::string_view lang, const std::string& path,
                          bool skip_without_flags, std::string_view first_letters) {
  const std::optional<std::string> contents = KvsReadFile(path);
  if (!contents) return 1;
  std::string_view rest = *contents;
  while (const auto text = KvsNextLine(rest)) {
    const DictionaryLine line = ParseLine(*text, config.LocalCharset);
    if (skip_without_flags && !line.has_slash) continue;
    if (!first_letters.empty() && first_letters.find(line.word[0]) == std::string_view::npos) continue;
    KvsAppendSpellWord(config, line.word, line.flags, lang);
  }
  return 0;
}

int KvsExportDictionary(KvsWorker& worker, std::string_view lang, const std::string& path, bool dump) {
  const KvsConfig& config = *worker.config;
  const std::optional<std::string> contents = KvsReadFile(path);
  if (!contents) return 1;
  int imported = 0;
  int errors = 0;
  std::string_view rest = *contents;
  while (const auto text = KvsNextLine(rest)) {
    const DictionaryLine line = ParseLine(*text, config.LocalCharset);
    if (dump) {
      PrintInsert(config, line, lang);
    } else if (InsertSpell(worker, line.flags, lang, line.word) == 0) {
      ++imported;
    } else {
      std::printf("InsertSpell %d: %s\n", ++errors, KvsDbMessage(worker.db).c_str());
      PrintInsert(config, line, lang);
    }
  }
  if (!dump) std::printf("%d words imported, %d errors\n", imported, errors);
  return 0;
}

int KvsAppendSpellWord(KvsConfig& config, std::string_view word, std::string_view flags,
                       std::string_view lang) {
  config.spells.push_back({std::string(word), std::string(flags.substr(0, kMaxSpellFlags)),
                           std::string(lang.substr(0, kLanguageCodeLength))});
  ++config.ispell_edition;
  return 0;
}

void KvsIndexDictionary(KvsConfig& config) {
  std::sort(config.spells.begin(), config.spells.end(),
            [](const KvsSpellWord& a, const KvsSpellWord& b) { return KvsCompareSpellWords(a, b) < 0; });
  size_t blocks = 0;
  for (size_t i = 0; i < config.spells.size(); ++i) {
    const KvsSpellWord& entry = config.spells[i];
    if (blocks == 0 || entry.lang != config.word_index[blocks - 1].lang) {
      // Words of further languages stay in `spells` but belong to no block, so a search through
      // the blocks does not reach them.
      if (blocks == kMaxLanguages) break;
      config.word_index[blocks++] = KvsEmptyBlock(entry.lang);
    }
    // Sorting made equal first bytes adjacent within a language, so two positions describe them
    // all: "apple" at 0, "axe" at 1 and "bee" at 2 give 'a' the range 0 to 1 and 'b' the range 2
    // to 2.
    KvsIndexEntry(config.word_index[blocks - 1], KvsFirstByte(entry.word), i);
  }
  config.ispell_lang_count = static_cast<int32_t>(blocks);
  // The blocks may have been renumbered, so rule ranges kept from before could belong to another
  // language.
  config.prefix_index.fill(KvsEmptyBlock());
  config.suffix_index.fill(KvsEmptyBlock());
  ++config.ispell_edition;
}

int KvsFindLangIndex(const KvsConfig& config, std::string_view lang) {
  for (int block = 0; block < config.ispell_lang_count; ++block) {
    if (config.word_index[block].lang == lang) return block;
  }
  return -1;
}

int KvsCompareSpellWords(const KvsSpellWord& a, const KvsSpellWord& b) {
  const int order = a.lang.compare(b.lang);
  return order != 0 ? order : a.word.compare(b.word);
}

int KvsSetIspellFlags(KvsConfig& config, int flags) { return config.ispell_mode = flags; }

void KvsReleaseIspellData(KvsConfig& config) {
  // Assigning new vectors gives the memory back, which clear() need not do. The index blocks keep
  // their contents, but a language count of 0 puts them out of reach.
  config.affixes = std::vector<KvsAffixRule>();
  config.spells = std::vector<KvsSpellWord>();
  config.spell_host.clear();
  config.ispell_lang_count = 0;
  ++config.ispell_edition;
}

}  // namespace quorvant
