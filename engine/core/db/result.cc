/*
 * Gives access to a stored result set by row and column without copying its bytes: `cells_` holds
 * views into the set, and each row is a span of `cells_`.
 */
#include "engine/core/db/result.h"

#include <mysql.h>

#include <charconv>

namespace quorvant {

int64_t KvsDbRow::Long(size_t column) const {
  const std::string_view text = (*this)[column];
  int64_t number = 0;
  // `number` stays 0 when the text does not begin with a number or the value exceeds 64 bits;
  // "12ab" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

KvsDbResult::KvsDbResult(MYSQL_RES* stored) : stored_(stored) {
  if (!stored) return;
  const size_t columns = mysql_num_fields(stored);
  rows_.reserve(mysql_num_rows(stored));
  // Sized in full before the first span is taken, since growing it later would leave the rows
  // pointing at freed memory.
  cells_.resize(mysql_num_rows(stored) * columns);
  for (std::span<std::string_view> rest = cells_; !rest.empty(); rest = rest.subspan(columns)) {
    KvsDbFetchCells(stored, rest.first(columns));
    rows_.emplace_back(rest.first(columns));
  }
}

bool KvsDbFetchCells(MYSQL_RES* stored, std::span<std::string_view> cells) {
  MYSQL_ROW row = mysql_fetch_row(stored);
  if (!row) return false;
  const unsigned long* lengths = mysql_fetch_lengths(stored);
  for (size_t i = 0; i < cells.size(); ++i) cells[i] = row[i] ? std::string_view(row[i], lengths[i]) : "";
  return true;
}

void KvsDbResult::Free::operator()(MYSQL_RES* stored) const { mysql_free_result(stored); }

std::optional<std::string_view> KvsDbCell(const KvsDbResult& result, size_t row, size_t column) {
  if (row >= result.size()) return std::nullopt;
  return result[row][column];
}

std::string KvsJoinIds(const KvsDbResult& result, size_t column) {
  std::string ids;
  // Ids 7 and 12 give "7,12"; no rows give an empty text.
  for (const KvsDbRow& row : result)
    ids.append(ids.empty() ? "" : ",").append(std::to_string(row.Long(column)));
  return ids;
}

}  // namespace quorvant
