#include "engine/index/step/link_store.h"

#include <span>

#include "engine/core/db/db.h"
#include "engine/core/url/href_list.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

constexpr size_t kMaxWrittenUrlLength = 127;

}  // namespace

int KvsSaveHrefs(KvsWorker& worker) {
  KvsConfig& config = *worker.config;
  int count = 0;
  for (KvsHref& link : std::span(config.hrefs).subspan(config.href_next)) {
    if (link.stored) continue;
    if (link.url.size() <= kMaxWrittenUrlLength &&
        AddURL(worker, link.url, link.referrer, link.hops, link.tag, link.category) != kDone) {
      return count;
    }
    link.stored = true;
    ++count;
  }
  config.href_next = config.hrefs.size();
  if (config.hrefs.size() > kMaxRememberedHrefs) KvsClearHrefList(config);
  return count;
}

KvsStatus KvsSavePendingLinks(KvsWorker& worker) {
  if (KvsSaveHrefs(worker) != 0) worker.config->have_targets = true;
  return KvsDbFailed(worker.db) ? kFailed : kDone;
}

}  // namespace quorvant
