/*
 * Keeps the driving program's callbacks in the shared configuration and calls the progress and
 * lock ones from there. Both are tested first, since calling an empty std::function throws.
 */
#include "engine/core/records/callbacks.h"

#include <utility>

namespace quorvant {

int KvsSetProgressCallback(KvsConfig& config, KvsProgressFunc callback) {
  config.progress_func = std::move(callback);
  return 0;
}

int KvsSetStatisticsCallback(KvsConfig& config, KvsStatFunc callback) {
  config.stat_func = std::move(callback);
  return 0;
}

int KvsSetReferrerCallback(KvsConfig& config, KvsReferrerFunc callback) {
  config.referrer_func = std::move(callback);
  return 0;
}

int KvsSetLockCallback(KvsConfig& config, KvsLockFunc callback) {
  config.lock_func = std::move(callback);
  return 0;
}

void KvsReportProgress(const KvsWorker& worker, std::string_view stage, std::string_view url) {
  if (worker.config->progress_func) worker.config->progress_func(worker.number, stage, url);
}

KvsResourceLock::KvsResourceLock(const KvsConfig& config, KvsResource resource)
    : config_(config), resource_(resource) {
  if (config_.lock_func) config_.lock_func(kLock, resource_);
}

// Reads `lock_func` again instead of keeping the one that took the lock, so the callback must stay
// the same, and the configuration must exist, for as long as the object lives.
KvsResourceLock::~KvsResourceLock() {
  if (config_.lock_func) config_.lock_func(kUnlock, resource_);
}

}  // namespace quorvant
