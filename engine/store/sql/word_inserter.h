// Writes rows into a word table or a cross-word table with as few statements as the dialect allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Where rows may be spread over several statements, one is sent as soon as it is longer than this.
inline constexpr size_t kInsertBatchLength = 65535;

class KvsWordInserter {
 public:
  /// The columns of `table` are `id_columns`, the word in the form of the configured mode, and `intag`.
  /// A dialect with multi-row INSERTs gathers rows until its statement is longer than `batch_length`.
  KvsWordInserter(KvsWorker& worker, std::string_view table, std::string_view id_columns,
                  size_t batch_length);

  KvsStatus Add(std::initializer_list<int32_t> ids, std::string_view word, uint32_t intag);

  /// Sends the rows that are still waiting. Without this they are lost.
  KvsStatus Flush();

 private:
  KvsWorker& worker_;
  bool by_id_;
  size_t batch_length_;
  std::string statement_;
  size_t head_length_;  ///< Of the part before the first row.
};

}  // namespace quorvant
