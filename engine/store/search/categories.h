// The tree of categories that a front end lets its users walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

/// A row of the categories table.
struct KvsCategory {
  int32_t rec_id = 0;
  std::string path;  ///< Two characters a level; empty for the root.
  std::string link;
  std::string name;
};

/// The categories one level below `path`. None after a database error.
std::optional<std::vector<KvsCategory>> KvsListSubcategories(KvsWorker& worker, std::string_view path = "");

/// One category for each level from the root down to `path`; an empty one, with `rec_id` 0, where the table
/// has none. None after a database error.
std::optional<std::vector<KvsCategory>> KvsListCategoryPath(KvsWorker& worker, std::string_view path = "");

}  // namespace quorvant
