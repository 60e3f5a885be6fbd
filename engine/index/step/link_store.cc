#include "engine/index/step/link_store.h"

#include <algorithm>
#include <numeric>

#include "engine/core/db/db.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/url.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

constexpr size_t kMaxWrittenUrlLength = 127;

bool Written(const KvsHref& link) { return link.url.size() <= kMaxWrittenUrlLength; }

// The links from `href_next` on, with the robots.txt files of web sites first: each then gets its row ahead
// of the pages of its site that came with it, even where a sort of the list put them in front of it.
std::vector<size_t> StoringOrder(const KvsConfig& config) {
  std::vector<size_t> order(config.hrefs.size() - std::min(config.href_next, config.hrefs.size()));
  std::iota(order.begin(), order.end(), config.href_next);
  std::stable_partition(order.begin(), order.end(), [&](size_t i) {
    return !config.hrefs[i].stored && KvsIsWebRobotsFile(config.hrefs[i].url);
  });
  return order;
}

int StoreFromNext(KvsWorker& worker, KvsHrefMarks* marks) {
  KvsConfig& config = *worker.config;
  int count = 0;
  for (const size_t i : StoringOrder(config)) {
    KvsHref& link = config.hrefs[i];
    if (link.stored) continue;
    if (Written(link) &&
        AddURL(worker, link.url, link.referrer, link.hops, link.tag, link.category) != kDone) {
      return count;
    }
    link.stored = true;
    if (marks) marks->marked.push_back(i);
    ++count;
  }
  config.href_next = config.hrefs.size();
  return count;
}

// Only once every link is written: a storing that stopped at a failed statement leaves `href_next` where the
// next one goes on.
void ForgetLongList(KvsConfig& config) {
  if (config.hrefs.size() > kMaxRememberedHrefs && config.href_next == config.hrefs.size()) {
    KvsClearHrefList(config);
  }
}

KvsStatus NoteStored(KvsWorker& worker, int count) {
  if (count != 0) worker.config->have_targets = true;
  return KvsDbFailed(worker.db) ? kFailed : kDone;
}

}  // namespace

int KvsSaveHrefs(KvsWorker& worker) {
  const int count = StoreFromNext(worker, nullptr);
  ForgetLongList(*worker.config);
  return count;
}

bool KvsHaveLinksToWrite(const KvsConfig& config) {
  return std::any_of(
      config.hrefs.begin() + static_cast<ptrdiff_t>(std::min(config.href_next, config.hrefs.size())),
      config.hrefs.end(), [](const KvsHref& link) { return !link.stored && Written(link); });
}

KvsStatus KvsSavePendingLinks(KvsWorker& worker) { return NoteStored(worker, KvsSaveHrefs(worker)); }

KvsStatus KvsSavePendingLinksInFrame(KvsWorker& worker, KvsHrefMarks& marks) {
  marks = {.next = worker.config->href_next, .marked = {}};
  return NoteStored(worker, StoreFromNext(worker, &marks));
}

void KvsEndLinkFrame(KvsConfig& config, const KvsHrefMarks& marks, bool lost) {
  if (!lost) return ForgetLongList(config);
  for (const size_t i : marks.marked) config.hrefs[i].stored = false;
  config.href_next = std::min(config.href_next, marks.next);
}

}  // namespace quorvant
