/*
 * Runs one step of the indexer. With kFlagInit it only prepares the run; otherwise it takes a
 * target under kResourceTargets, then passes it through the stages with that lock released. The
 * first stage to return an outcome ends the step, and storing is reached only when none does. The
 * worker's word lists are cleared after the stages whatever the result, so that no words carry
 * over into its next step.
 */
#include "engine/index/step/step.h"

#include <algorithm>
#include <utility>

#include "engine/core/db/db.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/words/word_list.h"
#include "engine/index/step/link_store.h"
#include "engine/index/step/run_init.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/targets.h"

namespace quorvant {
namespace {

void ForgetLanguages(KvsWorker& worker) {
  worker.lang_counts.fill({});
  worker.lang_used = 0;
  worker.lang_current = 0;
  worker.spell_lang = -1;
}

/// kDone when there is a `target`.
KvsStatus SelectTarget(KvsWorker& worker, int flags, std::optional<KvsDocument>& target) {
  KvsConfig& config = *worker.config;
  const KvsResourceLock lock(config, kResourceTargets);
  if (KvsSavePendingLinks(worker) != kDone) return kFailed;
  if (!config.have_targets) return kNothingDue;
  KvsReportProgress(worker, "Selecting", "");
  target = KvsTakeNextTarget(worker, flags);
  if (target) return kDone;
  // No target can also mean a failed statement. Only a queue found empty may clear have_targets,
  // which the workers share.
  if (KvsDbFailed(worker.db)) return kFailed;
  config.have_targets = false;
  return kNothingDue;
}

KvsStatus RunStages(KvsStep& step) {
  for (const auto stage :
       {KvsCheckTarget, KvsApplyAlias, KvsRetrieveAnswer, KvsReadHeaders, KvsActOnStatus, KvsDigestBody}) {
    if (const KvsOutcome outcome = stage(step)) return *outcome;
  }
  return KvsStoreDocument(step);
}

}  // namespace

KvsStatus KvsProcessNextTarget(KvsWorker& worker, int flags) {
  worker.db.error = false;  // A step that sends no statement must not inherit the failure of the last.
  if ((flags & kFlagInit) != 0) return KvsInitIndexRun(worker, flags) == 0 ? kDone : kFailed;

  ForgetLanguages(worker);
  std::optional<KvsDocument> target;
  const KvsStatus selection = SelectTarget(worker, flags, target);
  // A stop wins even over a target already taken, which is then left unprocessed.
  if (KvsStopAsked(worker)) return kStopped;
  if (!target) return selection;

  if (worker.doc_buffer.empty()) worker.doc_buffer.resize(std::max(worker.config->MaxDocSize, 1));
  KvsStep step(worker, std::move(*target), flags);
  const KvsStatus result = RunStages(step);
  KvsClearWords(worker);
  KvsClearCrossWords(worker);
  return result;
}

}  // namespace quorvant
