#include "engine/core/setup/lifecycle.h"

#include <ctime>

#include "engine/core/charset/charset.h"

namespace quorvant {

int KvsInitEngine() {
  KvsInitCharsets();
  tzset();
  return 0;
}

KvsConfig* KvsCreateConfig() { return new KvsConfig(); }

void KvsDestroyConfig(KvsConfig* config) { delete config; }

KvsWorker* KvsCreateWorker(KvsConfig& config, int number) { return new KvsWorker(config, number); }

void KvsDestroyWorker(KvsWorker* worker) { delete worker; }

}  // namespace quorvant
