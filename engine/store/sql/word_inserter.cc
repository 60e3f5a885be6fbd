/*
 * Gathers rows into the text of one INSERT and sends it when it grows past the batch length or
 * when the caller flushes. The head, up to VALUES, is built once and kept between statements.
 */
#include "engine/store/sql/word_inserter.h"

#include <charconv>
#include <iterator>

#include "engine/core/base/crc32.h"
#include "engine/core/db/db.h"
#include "engine/core/db/dialect.h"
#include "engine/store/sql/word_layout.h"

namespace quorvant {
namespace {

void AppendNumber(std::string& out, int32_t number) {
  // The literal's size counts its ending zero, so 12 bytes hold the longest number, which has 11
  // characters.
  char digits[sizeof "-2147483648"];
  out.append(digits, std::to_chars(digits, std::end(digits), number).ptr);
}

}  // namespace

KvsWordInserter::KvsWordInserter(KvsWorker& worker, std::string_view table, std::string_view id_columns,
                                 size_t batch_length)
    : worker_(worker), by_id_(KvsWordLayoutOf(worker.config->DBMode).by_id) {
  const bool multi_row = KvsDialectOf(worker.config->db_type).multi_row_insert;
  // At 0 every statement is too long, so Add sends each row by itself.
  batch_length_ = multi_row ? batch_length : 0;
  statement_.append("INSERT INTO ").append(table).append(" (").append(id_columns);
  statement_.append(by_id_ ? ",word_id" : ",word").append(",intag) VALUES").append(multi_row ? " " : "");
  head_length_ = statement_.size();
}

KvsStatus KvsWordInserter::Add(std::initializer_list<int32_t> ids, std::string_view word, uint32_t intag) {
  if (statement_.size() > head_length_) statement_ += ',';
  statement_ += '(';
  for (const int32_t id : ids) {
    AppendNumber(statement_, id);
    statement_ += ',';
  }
  if (by_id_) {
    AppendNumber(statement_, static_cast<int32_t>(KvsComputeCrc32(word)));
  } else {
    KvsAppendSqlLiteral(statement_, worker_.config->db_type, word);
  }
  statement_ += ',';
  AppendNumber(statement_, static_cast<int32_t>(intag));
  statement_ += ')';
  // The length is checked after the row is complete, so a statement may exceed the limit by part
  // of a row.
  return statement_.size() > batch_length_ ? Flush() : kDone;
}

KvsStatus KvsWordInserter::Flush() {
  if (statement_.size() == head_length_) return kDone;
  const KvsStatus status = KvsDbExecute(worker_, statement_);
  // The rows are dropped even when sending failed.
  statement_.resize(head_length_);
  return status;
}

}  // namespace quorvant
