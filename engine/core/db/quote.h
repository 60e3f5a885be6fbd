// How a text gets into a statement.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/records/codes.h"

namespace quorvant {

/// `text` as the inside of a single-quoted literal; the quotes are the caller's to write. Cut a text before
/// this, never after. Only under kDbMysql is the result sure to hold no NUL.
std::string KvsQuoteSqlText(KvsDbType db_type, std::string_view text);

/// Appends `text` to `statement` as a whole literal, with its quotes.
void KvsAppendSqlLiteral(std::string& statement, KvsDbType db_type, std::string_view text);

/// `text` as a whole literal, with its quotes.
std::string KvsSqlLiteral(KvsDbType db_type, std::string_view text);

}  // namespace quorvant
