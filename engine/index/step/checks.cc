// The first stage: all that can keep a URL from being fetched, but for the network errors of the host that
// is contacted, which only the alias names.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/server_table.h"
#include "engine/index/parse/links.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/url_reports.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

constexpr size_t kSiteUrlBatch = 256;

KvsOutcome CheckSyntax(KvsStep& step) {
  if (KvsSplitUrl(step.doc_url, step.document.url) == kUrlParsed) {
    step.rules_file = KvsIsSiteRobotsFile(step.doc_url) && KvsRobotsFileOf(step.doc_url);
    return kGoOn;
  }
  KvsLogForWorker(step.worker, kLogWarning, "Invalid URL: %s ... deleting", step.document.url.c_str());
  return KvsRemoveDocument(step);
}

/// Spares the statements that links to this URL would otherwise cause.
void RememberAsStored(KvsStep& step) {
  const KvsResourceLock lock(step.config, kResourceTargets);
  // The URL as it was visited: cleaned again, an entity that it holds as text would be decoded.
  KvsListHref(step.config, step.document.url, 0, step.document.hops, true, step.server->Tag,
              step.server->Category);
  step.config.have_targets = true;
}

const char* KindName(const KvsServer& server) {
  const int kind = server.match_flags & kServerKindMask;
  if (kind == kServerWildcard) return "Realm string";
  return kind == kServerRegex ? "Realm regex" : "Server";
}

/// The first entry but the world's with `Robots` on that takes a URL of the document's site that has a row:
/// the entry under which the site's robots.txt is read when no entry but the world's takes the file itself.
/// Null when there is none, and none at all when a statement failed.
std::optional<const KvsServer*> EntryOfSite(KvsStep& step) {
  const std::string site = KvsSiteRoot(step.doc_url);
  std::string after;
  for (;;) {
    const std::optional<std::vector<std::string>> urls =
        KvsListSiteUrls(step.worker, site, after, kSiteUrlBatch);
    if (!urls) return std::nullopt;
    for (std::string url : *urls) {  // A copy, which the look-up may change.
      if (!url.starts_with(site)) continue;
      const KvsServer* entry = KvsLookupServer(step.config, url);
      if (entry != nullptr && entry->Robots && !KvsIsForeignRobotsFile(*entry, step.doc_url)) return entry;
    }
    if (urls->size() < kSiteUrlBatch) return nullptr;
    after = urls->back();
  }
}

KvsOutcome FindServer(KvsStep& step) {
  KvsWorker& worker = step.worker;
  step.server = KvsLookupServer(step.config, step.document.url, &step.alias_text);
  // A site's rules concern every entry that takes URLs of the site, whatever its kind, and the entry of the
  // world stands in only for a site that no other entry takes.
  if (step.rules_file && (step.server == nullptr || KvsIsForeignRobotsFile(*step.server, step.doc_url))) {
    const std::optional<const KvsServer*> entry = EntryOfSite(step);
    if (!entry) return kFailed;
    if (*entry != nullptr) step.server = *entry;
    step.rules_only = true;
  }
  if (step.server == nullptr) {
    KvsLogForWorker(worker, kLogWarning, "No 'Server' command for url... deleted.");
    return KvsWithdrawRobotRules(step) == kDone ? KvsRemoveDocument(step) : kFailed;
  }
  RememberAsStored(step);
  KvsLogForWorker(worker, kLogDebug, "%s '%s'", KindName(*step.server), step.server->url.c_str());
  worker.doc_timeout = step.server->DocTimeOut;
  worker.read_timeout = step.server->ReadTimeOut;
  worker.word_position = 0;
  step.fetch_url = step.doc_url;
  step.rules_only = step.rules_only || KvsIsForeignRobotsFile(*step.server, step.doc_url);
  return kGoOn;
}

KvsOutcome CheckHops(KvsStep& step) {
  if (step.document.hops <= step.server->MaxHops) return kGoOn;
  KvsLogForWorker(step.worker, kLogWarning, "Too many hops (%d)... deleted.", step.document.hops);
  return KvsRemoveDocument(step);
}

KvsOutcome CheckFilters(KvsStep& step) {
  std::string reason;
  step.filter_action = KvsCheckUrlFilters(step.config, step.document.url, reason);
  KvsLogForWorker(step.worker, kLogDebug, "%s", reason.c_str());
  if (step.rules_file) {
    // Filters choose what is indexed. The rules of a site hold whatever they say, so its robots.txt is read
    // in full for them.
    if (step.filter_action == kCheckOnly) step.filter_action = kAllow;
    step.rules_only = step.rules_only || step.filter_action == kDisallow;
    return kGoOn;
  }
  return step.filter_action == kDisallow ? KvsRemoveDocument(step) : kGoOn;
}

KvsOutcome CheckRobotRules(KvsStep& step) {
  // Rules that excluded their own file could never be lifted.
  if (!step.server->Robots || step.rules_file) return kGoOn;
  const std::optional<std::string> path = KvsExcludingPath(step.config, step.fetch_url);
  if (!path) return kGoOn;
  KvsLogForWorker(step.worker, kLogWarning, "Deleting URL: robots.txt: '%s'", path->c_str());
  return KvsRemoveDocument(step);
}

}  // namespace

KvsOutcome KvsCheckTarget(KvsStep& step) {
  KvsLogForWorker(step.worker, kLogInfo, "%s", step.document.url.c_str());
  KvsReportProgress(step.worker, "Found", step.document.url);
  for (const auto check : {CheckSyntax, FindServer, CheckHops, CheckFilters, CheckRobotRules}) {
    if (const KvsOutcome outcome = check(step)) return outcome;
  }
  return kGoOn;
}

}  // namespace quorvant
