// What the statements of the database types differ in.
#pragma once

#include <string_view>

#include "engine/core/records/codes.h"

namespace quorvant {

enum class KvsQuoting {
  kBackslash,  ///< A backslash goes before each quote and each backslash.
  kMysql,      ///< The same, and before double quotes and the letters that stand for NUL, LF, CR and Ctrl-Z.
  kDoubling,   ///< Each quote is written twice.
};

/// Where the id of a new row of the url table comes from.
enum class KvsIdSource { kDatabase, kSeqColumn, kSequence };

/// The statements before and after a frame. Both are empty when there is to be none.
struct KvsFrameTexts {
  std::string_view opening = {};
  std::string_view closing = {};
};

struct KvsDialect {
  KvsDbType type = kDbUnknown;
  KvsQuoting quoting = KvsQuoting::kBackslash;
  KvsIdSource ids = KvsIdSource::kDatabase;
  KvsFrameTexts transaction = {};  ///< Around the storing of words.
  /// Around the statements of one step that belong together, where `transaction` leaves room for it.
  KvsFrameTexts step = {};
  /// Sent before the opening of `step` when the frame replaces the words of one document: the server then
  /// locks the rows that the frame changes and no gap between rows, where another worker would insert the
  /// words of its own document. Empty where the server locks no such gaps anyway.
  std::string_view words_isolation = {};
  /// One value, 1 when the server would refuse `words_isolation` on this connection.
  std::string_view words_isolation_refused = {};
  /// One value, 1 while the connection's transaction is open: after a failure inside `step`, whether the
  /// server undid the failed statement alone or the whole transaction.
  std::string_view transaction_open = {};
  bool locks_tables = false;       ///< Whether it has LOCK TABLES.
  std::string_view url_lock = {};  ///< Locks the url table inside `transaction`.
  bool multi_row_insert = false;
  bool like_needs_concatenation = false;   ///< Whether LIKE is applied to a column joined to an empty text.
  std::string_view wipe = "DELETE FROM ";  ///< Empties the word table whose name follows.
};

const KvsDialect& KvsDialectOf(KvsDbType type);

}  // namespace quorvant
