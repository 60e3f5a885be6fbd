// Keeps the best hits of a search in a file, from which later requests for its pages are answered
// (docs/formats.md). Nothing here creates the directory or removes a file that has grown stale.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"
#include "engine/store/search/ranking.h"

namespace quorvant {

/// The parameter line: the restrictions and search settings that, with the query, decide on the hits.
std::string KvsResultCacheParameters(const KvsWorker& worker);

/// The path of the file for `query` under the worker's present settings.
std::string KvsResultCachePath(const KvsWorker& worker, std::string_view query);

/// Exactly the hits of the worker's page, with `found` and `wordinfo` set from the file. Files of other
/// queries can have the same name, so a file answers only when its statistics name the words that `query` is
/// parsed into (KvsParseQuery) as a lookup of them would. None, with `found` and `wordinfo` unchanged, when
/// the file is missing, does not hold the whole page, or belongs to another query. The query fields hold the
/// parse of `query` whenever the file's head could be read.
std::optional<std::vector<KvsHit>> KvsReadResultCache(KvsWorker& worker, const std::string& path,
                                                      std::string_view query);

/// Puts all hits of a search in score order and writes the file, which appears whole or not at all. A
/// failure is reported on standard error. Returns 0.
int KvsWriteResultCache(const KvsWorker& worker, const std::string& path, std::span<KvsHit> hits);

/// Flushes the standard streams and does the same in a process of its own, which nobody has to wait for. The
/// caller's `hits` stay as they are. When no process can be started, no file is written.
void KvsWriteResultCacheInBackground(const KvsWorker& worker, const std::string& path,
                                     std::span<KvsHit> hits);

}  // namespace quorvant
