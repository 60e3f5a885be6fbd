// The callbacks through which a driving program watches the engine and keeps its workers apart.
#pragma once

#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Each installs its callback, or removes it when given none, and returns 0.
int KvsSetProgressCallback(KvsConfig& config, KvsProgressFunc callback);
int KvsSetStatisticsCallback(KvsConfig& config, KvsStatFunc callback);
int KvsSetReferrerCallback(KvsConfig& config, KvsReferrerFunc callback);
int KvsSetLockCallback(KvsConfig& config, KvsLockFunc callback);

/// Tells the progress callback, if there is one, that the worker has reached `stage`.
void KvsReportProgress(const KvsWorker& worker, std::string_view stage, std::string_view url);

/// Holds a resource through the lock callback, if there is one, for its own lifetime. Never nest two.
class KvsResourceLock {
 public:
  [[nodiscard]] KvsResourceLock(const KvsConfig& config, KvsResource resource);
  KvsResourceLock(const KvsResourceLock&) = delete;
  KvsResourceLock& operator=(const KvsResourceLock&) = delete;
  ~KvsResourceLock();

 private:
  const KvsConfig& config_;
  KvsResource resource_;
};

}  // namespace quorvant
