// The rows that a statement gave.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql_res;

namespace quorvant {

/// One row. Its texts belong to the result, and go with it.
class KvsDbRow {
 public:
  explicit KvsDbRow(std::span<const std::string_view> cells) : cells_(cells) {}

  size_t size() const { return cells_.size(); }

  /// The bytes of a cell. SQL NULL, and a column that the row does not have, read as an empty text.
  std::string_view operator[](size_t column) const { return column < size() ? cells_[column] : ""; }

  /// The decimal number that a cell begins with, or 0. Int keeps its low 32 bits, so a checksum reads the
  /// same from a signed and from an unsigned column.
  int64_t Long(size_t column) const;
  int32_t Int(size_t column) const { return static_cast<int32_t>(Long(column)); }

 private:
  std::span<const std::string_view> cells_;
};

/// Owns a result set, which lies whole in the client and may outlive its connection. Any row is reached in
/// constant time.
class KvsDbResult {
 public:
  /// No result set: that of a failure, or of a statement that gives none.
  KvsDbResult() = default;

  /// Takes over a stored result set of the client library.
  explicit KvsDbResult(st_mysql_res* stored);

  explicit operator bool() const { return stored_ != nullptr; }

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const KvsDbRow& operator[](size_t row) const { return rows_[row]; }
  auto begin() const { return rows_.begin(); }
  auto end() const { return rows_.end(); }

 private:
  struct Free {
    void operator()(st_mysql_res* stored) const;
  };

  std::unique_ptr<st_mysql_res, Free> stored_;
  std::vector<std::string_view> cells_;
  std::vector<KvsDbRow> rows_;
};

/// Points `cells`, one for each column, at the next row of a stored result set. False after its last.
bool KvsDbFetchCells(st_mysql_res* stored, std::span<std::string_view> cells);

/// The text of a cell, empty for SQL NULL; none when there is no such row.
std::optional<std::string_view> KvsDbCell(const KvsDbResult& result, size_t row, size_t column);

/// The numbers in one column, joined by commas: the inside of an IN list.
std::string KvsJoinIds(const KvsDbResult& result, size_t column);

}  // namespace quorvant
