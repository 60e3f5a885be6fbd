// Starting the library, and creating and destroying its two records.
#pragma once

#include <memory>
#include <string>

#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// A driving program's first call. Returns 0.
int KvsInitEngine();

KvsConfig* KvsCreateConfig();

/// Closes and frees all that the configuration owns. Destroy its workers first. Null is ignored.
void KvsDestroyConfig(KvsConfig* config);

/// Its database handle connects on first use.
KvsWorker* KvsCreateWorker(KvsConfig& config, int number);

/// Null is ignored.
void KvsDestroyWorker(KvsWorker* worker);

struct KvsDestroyer {
  void operator()(KvsConfig* config) const { KvsDestroyConfig(config); }
  void operator()(KvsWorker* worker) const { KvsDestroyWorker(worker); }
};
using KvsConfigPtr = std::unique_ptr<KvsConfig, KvsDestroyer>;
using KvsWorkerPtr = std::unique_ptr<KvsWorker, KvsDestroyer>;

inline int KvsGetConfigError(const KvsConfig& config) { return config.error; }
inline const std::string& KvsGetConfigErrorText(const KvsConfig& config) { return config.error_text; }
inline const std::string& KvsGetWorkerDbError(const KvsWorker& worker) { return worker.db.error_text; }

/// kStopped stops an indexer at its next check. Safe from any thread and from a signal handler.
inline void KvsSetWorkerState(KvsWorker& worker, int state) { worker.state = state; }

}  // namespace quorvant
