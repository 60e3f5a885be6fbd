/*
 * Readies the configuration and the tables for a run, stopping at the first step that fails.
 * KvsInitIndexRun opens the word logs in cache mode, then PrepareTargets deals with expiry, locks
 * and the URL list, and LoadSettings reads the tables of settings. All of them work through the
 * one worker and its configuration.
 */
#include "engine/index/step/run_init.h"

#include <string>
#include <string_view>

#include "engine/core/base/text.h"
#include "engine/core/ispell/spell_tables.h"
#include "engine/core/records/log.h"
#include "engine/core/words/stopwords.h"
#include "engine/index/step/url_list.h"
#include "engine/store/cache/client.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/server_rows.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

/// Calls `read` for each of `names`, up to the first that fails.
template <typename Read>
KvsStatus LoadTables(const KvsWorker& worker, const char* kind, std::string_view names, Read read) {
  // A blank list of names runs no load and counts as done.
  while (const auto name = KvsNextToken(names, kWhiteSpace)) {
    // The name is a view with no NUL behind it, so `%s` needs the copy.
    KvsLogForWorker(worker, kLogDebug, "Load %s table '%s'", kind, std::string(*name).c_str());
    if (read(*name) != kDone) return kFailed;
  }
  return kDone;
}

KvsStatus PrepareTargets(KvsWorker& worker, int flags) {
  KvsConfig& config = *worker.config;
  config.have_targets = true;
  if ((flags & kFlagExpire) != 0) {
    const KvsStatus expired =
        config.url_list_file ? KvsLoadUrlList(worker, kListExpire) : KvsExpireUrls(worker);
    if (expired != kDone) return kFailed;
  }
  // Set after the expiry, which therefore still runs under the earlier value. The list is added
  // last, so its URLs come in once the expiry is over.
  config.use_locks = (flags & kFlagNoLocks) == 0;
  return config.url_list_file && (flags & kFlagAddUrlList) != 0 ? KvsLoadUrlList(worker, kListAdd) : kDone;
}

KvsStatus LoadSettings(KvsWorker& worker, int flags) {
  const KvsConfig& config = *worker.config;
  const auto read_stopwords = [&](std::string_view table) { return KvsReadStopwordTable(worker, table); };
  const auto read_servers = [&](std::string_view table) { return KvsReadServerTable(worker, table, flags); };
  if (LoadTables(worker, "stopword", config.StopwordTable, read_stopwords) != kDone) return kFailed;
  if (KvsReadRobotRules(worker) != kDone) return kFailed;
  // This loader reports success as 0, where the others return kDone.
  if ((config.ispell_mode & kIspellFromSql) != 0 && KvsLoadSpellTables(worker) != 0) return kFailed;
  return LoadTables(worker, "server", config.ServerTable, read_servers);
}

}  // namespace

int KvsInitIndexRun(KvsWorker& worker, int flags) {
  KvsConfig& config = *worker.config;
  if (config.DBMode == kModeCache && KvsOpenWordLogs(config, worker.db.error_text) != kDone) return 1;
  return PrepareTargets(worker, flags) == kDone && LoadSettings(worker, flags) == kDone ? 0 : 1;
}

}  // namespace quorvant
