/*
 * Helpers with which the stages withdraw, remove or postpone a document, or report an error; each
 * returns a status that can end the step.
 */
#include "engine/index/step/stages.h"

#include "engine/core/records/log.h"
#include "engine/core/url/robot_rules.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {

KvsStatus KvsWithdrawRobotRules(KvsStep& step) {
  if (!step.rules_file) return kDone;
  // The stored rules go first and the rest are then read again, so that the rules in memory do not
  // keep those of the removed host.
  if (KvsRemoveHostRobotRules(step.worker, KvsRobotsKey(step.doc_url)) != kDone) return kFailed;
  return KvsReadRobotRules(step.worker);
}

KvsStatus KvsRemoveDocument(KvsStep& step) {
  const KvsStatus result = KvsRemoveUrl(step.worker, step.document.rec_id);
  return result == kNoUrl ? kDone : result;
}

KvsStatus KvsPushBack(KvsStep& step, int32_t status, int32_t period) {
  return KvsSetUrlStatus(step.worker, step.document.rec_id, status, period);
}

KvsStatus KvsFailWith(KvsWorker& worker, const std::string& message) {
  KvsLogForWorker(worker, kLogError, "%s", message.c_str());
  worker.db.error_text = KvsMaskPasswords(message);
  return kFailed;
}

}  // namespace quorvant
