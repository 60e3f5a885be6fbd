/*
 * Moves ispell affix rules and words between the SQL tables and the worker's configuration.
 * Loading reads the rules, then the words, and builds the indexes only when words are in memory.
 * Otherwise a single word can be fetched from its table into the worker's one spell_row. The
 * insert statements share one helper, which quotes the values for the configured database.
 */
#include "engine/core/ispell/spell_tables.h"

#include <cstdio>
#include <initializer_list>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/index_block.h"

namespace quorvant {
namespace {

std::string InsertText(const KvsConfig& config, std::string_view target,
                       std::initializer_list<std::string_view> values) {
  std::string statement = "INSERT INTO " + std::string(target) + " VALUES (";
  for (const std::string_view value : values) {
    KvsAppendSqlLiteral(statement, config.db_type, value);
    statement += ',';
  }
  // Every value left a comma behind it, so the last comma becomes the closing parenthesis:
  // ('a','b', turns into ('a','b'). This needs at least one value.
  statement.back() = ')';
  return statement;
}

/// Printed statements store a mask with its anchor, which must not push the longest ones over the limit.
std::string_view WithinLimit(std::string_view mask, char type) {
  if (mask.size() <= kMaxAffixMaskLength) return mask;
  // Only the anchor that belongs to the type goes. A mask one character over the limit then just
  // fits, while a longer one is returned still too long.
  if (type == kSuffixRule && mask.ends_with('$')) mask.remove_suffix(1);
  if (type == kPrefixRule && mask.starts_with('^')) mask.remove_prefix(1);
  return mask;
}

}  // namespace

int KvsReadAffixTable(KvsWorker& worker) {
  // The order has to match the SELECT list below, because these values index the row.
  enum Column { kFlag, kType, kLang, kMask, kFind, kRepl };
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT flag,type,lang,mask,find,repl FROM affix");
  if (KvsDbFailed(worker.db)) return 1;
  for (const KvsDbRow& row : rows) {
    const auto text = [&row](Column column) { return KvsTrimSetRight(row[column], " "); };
    const auto flag = static_cast<char>(KvsFirstByte(row[kFlag]));
    const auto type = static_cast<char>(KvsFirstByte(text(kType)));
    KvsAppendAffixRule(*worker.config, flag, text(kLang), WithinLimit(text(kMask), type), text(kFind),
                       text(kRepl), type);
  }
  return 0;
}

int KvsReadSpellTable(KvsWorker& worker) {
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT word,flag,lang FROM spell");
  if (KvsDbFailed(worker.db)) return 1;
  for (const KvsDbRow& row : rows) KvsAppendSpellWord(*worker.config, row[0], row[1], row[2]);
  return 0;
}

int KvsLoadSpellTables(KvsWorker& worker) {
  // A failure with the rules skips the words. If the words fail instead, the rules already
  // appended stay, without an index.
  if (KvsReadAffixTable(worker) != 0 || KvsReadSpellTable(worker) != 0) return 1;
  // Without words in memory, the spell table answers for each word, and no rule has a language to apply in.
  if (worker.config->spells.empty()) return 0;
  KvsIndexDictionary(*worker.config);
  KvsIndexAffixRules(*worker.config);
  return 0;
}

const KvsSpellWord* KvsLookupSpellRow(KvsWorker& worker, std::string_view word) {
  enum Column { kFlag, kLang };
  const KvsDbResult rows = KvsDbQuery(
      worker, "SELECT flag,lang FROM spell WHERE word=" + KvsSqlLiteral(worker.config->db_type, word));
  if (KvsDbFailed(worker.db)) {
    std::printf("Warning: %s<br>Ispell mode cannot work properly<br>\n", KvsDbMessage(worker.db).c_str());
    return nullptr;
  }
  if (rows.empty()) return nullptr;
  // The walk back stops at row 0 without testing it, which gives the fallback: flags of "", "A",
  // "" choose row 1, and three empty ones choose row 0.
  size_t chosen = rows.size() - 1;
  while (chosen > 0 && rows[chosen][kFlag].empty()) --chosen;
  // Copied, since the rows end with this function. The next successful look-up overwrites the
  // record that the returned pointer refers to.
  worker.spell_row = {std::string(word), std::string(rows[chosen][kFlag].substr(0, kMaxSpellFlags)),
                      std::string(rows[chosen][kLang].substr(0, kLanguageCodeLength))};
  return &worker.spell_row;
}

std::string KvsAffixInsertText(const KvsConfig& config, char flag, std::string_view lang,
                               std::string_view mask, std::string_view find, std::string_view repl,
                               std::string_view type) {
  // The values follow the column list, where type is second, and not the parameters, where it is
  // last.
  return InsertText(config, "affix (flag,type,lang,mask,find,repl)",
                    {KvsUntilNul({&flag, 1}), type, lang, mask, find, repl});
}

std::string KvsSpellInsertText(const KvsConfig& config, std::string_view flag, std::string_view lang,
                               std::string_view word) {
  return InsertText(config, "spell (word,flag,lang)", {word, flag, lang});
}

int InsertAffix(KvsWorker& worker, char flag, std::string_view lang, std::string_view mask,
                std::string_view find, std::string_view repl, std::string_view type) {
  const std::string statement = KvsAffixInsertText(*worker.config, flag, lang, mask, find, repl, type);
  return KvsDbExecute(worker, statement) == kDone ? 0 : 1;
}

int InsertSpell(KvsWorker& worker, std::string_view flag, std::string_view lang, std::string_view word) {
  return KvsDbExecute(worker, KvsSpellInsertText(*worker.config, flag, lang, word)) == kDone ? 0 : 1;
}

KvsStatus KvsWipeSpellTables(KvsWorker& worker) {
  // No transaction is opened here, so a failure of the second statement can leave spell empty and
  // affix full.
  if (KvsDbExecute(worker, "DELETE FROM spell") != kDone) return kFailed;
  return KvsDbExecute(worker, "DELETE FROM affix");
}

}  // namespace quorvant
