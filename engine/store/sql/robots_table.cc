#include "engine/store/sql/robots_table.h"

#include <string>

#include "engine/core/base/encodings.h"
#include "engine/core/db/db.h"
#include "engine/core/records/callbacks.h"

namespace quorvant {

KvsStatus KvsReadRobotRules(KvsWorker& worker) {
  KvsConfig& config = *worker.config;
  // Held over the statement too: a site's rows are replaced under this lock, and must not be seen half done.
  const KvsResourceLock lock(config, kResourceRobots);
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT hostinfo,path FROM robots");
  if (KvsDbFailed(worker.db)) return kFailed;
  config.robots.clear();
  for (const KvsDbRow& row : rows) {
    // A rule stored before rules were decoded is read as it is stored now, to meet the links as they are
    // listed.
    std::string path(row[1]);
    config.robots.push_back({std::string(row[0]), std::move(KvsDecodeUnreserved(path, kDecodePrefix))});
  }
  return kDone;
}

KvsStatus KvsSaveRobotRule(KvsWorker& worker, std::string_view hostinfo, std::string_view path) {
  if (path.size() > kMaxRobotPathLength) return kDone;
  const KvsDbType type = worker.config->db_type;
  return KvsDbExecute(worker, "INSERT INTO robots (hostinfo,path) VALUES (" + KvsSqlLiteral(type, hostinfo) +
                                  "," + KvsSqlLiteral(type, path) + ")");
}

KvsStatus KvsRemoveHostRobotRules(KvsWorker& worker, std::string_view hostinfo) {
  return KvsDbExecute(worker,
                      "DELETE FROM robots WHERE hostinfo=" + KvsSqlLiteral(worker.config->db_type, hostinfo));
}

KvsStatus KvsWipeRobotRules(KvsWorker& worker) { return KvsDbExecute(worker, "DELETE FROM robots"); }

}  // namespace quorvant
