// The ispell data in the SQL tables `affix` and `spell`. Every int result is 0, or 1 after a database error,
// whose text is in the worker's handle.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Append every row to the configuration's rules or words, which then need indexing. A failure adds nothing.
int KvsReadAffixTable(KvsWorker& worker);
int KvsReadSpellTable(KvsWorker& worker);

/// Reads both tables and, when the dictionary then holds words, indexes them and the rules.
int KvsLoadSpellTables(KvsWorker& worker);

/// Fills the worker's `spell_row` from the last row of `word` that has flags, or else from its first, and
/// returns it. Null when there is no row, or after an error, which is reported on standard output.
const KvsSpellWord* KvsLookupSpellRow(KvsWorker& worker, std::string_view word);

/// The statements that store a rule and a word, without a semicolon.
std::string KvsAffixInsertText(const KvsConfig& config, char flag, std::string_view lang,
                               std::string_view mask, std::string_view find, std::string_view repl,
                               std::string_view type);
std::string KvsSpellInsertText(const KvsConfig& config, std::string_view flag, std::string_view lang,
                               std::string_view word);

/// Run those statements. `type` is "s" or "p".
int InsertAffix(KvsWorker& worker, char flag, std::string_view lang, std::string_view mask,
                std::string_view find, std::string_view repl, std::string_view type);
int InsertSpell(KvsWorker& worker, std::string_view flag, std::string_view lang, std::string_view word);

/// Empties `spell`, then `affix`, stopping at the first failure.
KvsStatus KvsWipeSpellTables(KvsWorker& worker);

}  // namespace quorvant
