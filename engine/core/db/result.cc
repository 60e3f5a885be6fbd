#include "engine/core/db/result.h"

#include <mysql.h>

#include <charconv>

namespace quorvant {

int64_t KvsDbRow::Long(size_t column) const {
  const std::string_view text = (*this)[column];
  int64_t number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

KvsDbResult::KvsDbResult(MYSQL_RES* stored) : stored_(stored) {
  if (!stored) return;
  const size_t columns = mysql_num_fields(stored);
  rows_.reserve(mysql_num_rows(stored));
  cells_.reserve(mysql_num_rows(stored) * columns);  // The rows point into it, so it must never move.
  while (MYSQL_ROW row = mysql_fetch_row(stored)) {
    const unsigned long* lengths = mysql_fetch_lengths(stored);
    for (size_t i = 0; i < columns; ++i) cells_.push_back(row[i] ? std::string_view(row[i], lengths[i]) : "");
    rows_.emplace_back(std::span(cells_).last(columns));
  }
}

void KvsDbResult::Free::operator()(MYSQL_RES* stored) const { mysql_free_result(stored); }

std::optional<std::string_view> KvsDbCell(const KvsDbResult& result, size_t row, size_t column) {
  if (row >= result.size()) return std::nullopt;
  return result[row][column];
}

std::string KvsJoinIds(const KvsDbResult& result, size_t column) {
  std::string ids;
  for (const KvsDbRow& row : result)
    ids.append(ids.empty() ? "" : ",").append(std::to_string(row.Long(column)));
  return ids;
}

}  // namespace quorvant
