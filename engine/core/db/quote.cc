/*
 * Turns a text into the inside of an SQL literal, or into a whole one, byte by byte. The database
 * type selects the quoting through KvsDialectOf, Escape gives the replacement for one byte, and
 * AppendQuoted, on which the public functions rest, writes that or the byte itself.
 */
#include "engine/core/db/quote.h"

#include "engine/core/db/dialect.h"

namespace quorvant {
namespace {

/// What stands for `byte` in a literal; empty when it stands for itself.
constexpr std::string_view Escape(KvsQuoting quoting, char byte) {
  // With kDoubling, it's becomes it''s and a backslash passes unchanged; the other two quotings
  // give it\'s and double the backslash.
  if (quoting == KvsQuoting::kDoubling) return byte == '\'' ? "''" : "";
  if (byte == '\'') return "\\'";
  if (byte == '\\') return "\\\\";
  if (quoting != KvsQuoting::kMysql) return "";
  switch (byte) {
    case '"':
      return "\\\"";
    case '\0':
      return "\\0";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\x1A':
      return "\\Z";
    default:
      return "";
  }
}

void AppendQuoted(std::string& out, KvsDbType db_type, std::string_view text) {
  const KvsQuoting quoting = KvsDialectOf(db_type).quoting;
  for (const char byte : text) {
    if (const std::string_view escape = Escape(quoting, byte); !escape.empty()) {
      out += escape;
    } else {
      out += byte;
    }
  }
}

}  // namespace

std::string KvsQuoteSqlText(KvsDbType db_type, std::string_view text) {
  std::string quoted;
  AppendQuoted(quoted, db_type, text);
  return quoted;
}

void KvsAppendSqlLiteral(std::string& statement, KvsDbType db_type, std::string_view text) {
  statement += '\'';
  AppendQuoted(statement, db_type, text);
  statement += '\'';
}

std::string KvsSqlLiteral(KvsDbType db_type, std::string_view text) {
  std::string literal;
  KvsAppendSqlLiteral(literal, db_type, text);
  return literal;
}

}  // namespace quorvant
