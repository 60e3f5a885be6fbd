// Looks the words of a query up in the SQL word tables.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"
#include "engine/store/search/ranking.h"

namespace quorvant {

/// Parses `query` and returns one scored hit for each document found within the restrictions, in the order of
/// their ids; `found` is their number and `wordinfo` tells each word's hits. None after a database error.
std::optional<std::vector<KvsHit>> KvsSearchSqlTables(KvsWorker& worker, std::string_view query);

}  // namespace quorvant
