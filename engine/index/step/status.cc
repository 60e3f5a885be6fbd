// The stage that acts on the status of an answer, and follows redirects.
#include <string>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/net/host_cache.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/http_status.h"
#include "engine/core/url/server_table.h"
#include "engine/core/url/url.h"
#include "engine/index/fetch/http.h"
#include "engine/index/parse/links.h"
#include "engine/index/step/request.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

/// The entry that takes `location` if the filters let it pass. `location` is normalised and split into
/// `target`.
const KvsServer* EntryOf(const KvsStep& step, std::string& location, KvsUrl& target) {
  const KvsWorker& worker = step.worker;
  std::string reason;
  const KvsFilterAction verdict = KvsCheckUrlFilters(step.config, location, reason);
  KvsLogForWorker(worker, kLogDebug, "\"%s\" : '%s'", location.c_str(), reason.c_str());
  if (verdict == kDisallow) return nullptr;

  KvsUrlResult result = KvsSplitUrl(target, location);
  if (result == kUrlParsed && KvsLacksHost(target)) result = kUrlMalformed;
  if (result != kUrlParsed) {
    KvsLogForWorker(worker, kLogError, "%s: '%s'",
                    result == kUrlTooLong ? "Redirect URL too long" : "Error in redirect URL",
                    location.c_str());
    return nullptr;
  }
  // A relative one is not resolved, so not even the entry for the whole world can take it.
  const KvsServer* entry = target.schema.empty() ? nullptr : KvsLookupServer(step.config, location);
  if (entry == nullptr) KvsLogForWorker(worker, kLogDebug, "\"%s\" : no Server command", location.c_str());
  return entry;
}

/// Whether this document may lead there.
bool IsInReach(const KvsStep& step, const std::string& location, const KvsUrl& target) {
  const KvsServer& server = *step.server;
  if (!KvsMayLeaveSite(server) && target.hostinfo != step.doc_url.hostinfo) return false;
  if (step.rules_only && !KvsIsSiteRobotsFile(target)) return false;
  return KvsMayQueueLink(step.config, step.doc_url, location);
}

void FollowRedirect(KvsStep& step) {
  const KvsServer& server = *step.server;
  const KvsDocument& document = step.document;
  if (server.Follow == kFollowPage || document.hops >= server.MaxHops || !step.location) return;
  // Spelt as it would be listed, for the filters and the entries.
  std::string& location = KvsDecodeUnreserved(*step.location);
  KvsUrl target;
  const KvsServer* entry = EntryOf(step, location, target);
  if (entry == nullptr || !IsInReach(step, location, target)) return;

  const std::optional<std::string> robots_file = entry->Robots ? KvsRobotsFileOf(target) : std::nullopt;
  const KvsResourceLock lock(step.config, kResourceTargets);
  // Ahead of the target, so that the rules of its site come due first.
  if (robots_file && *robots_file != location &&
      KvsQueueHref(step.config, *robots_file, 0, 0, false, entry->Tag, entry->Category) != 0) {
    step.config.have_targets = true;
  }
  if (KvsQueueHref(step.config, location, document.rec_id, document.hops + 1, false, server.Tag,
                   server.Category) != 0) {
    step.config.have_targets = true;
  }
}

KvsStatus VisitAgain(KvsStep& step) { return KvsPushBack(step, step.status, step.server->Period); }

KvsStatus VisitLater(KvsStep& step) { return KvsPushBack(step, step.status, step.server->NetErrorDelayTime); }

/// Counts a failure of the peer that the answer comes from: the server, for an answer that a proxy says in a
/// Via line that it passed on, since the proxy still serves the other URLs.
KvsStatus BlameHost(KvsStep& step) {
  const KvsPeer peer = step.passed_on ? KvsServerOf(step) : KvsPeerOf(step);
  KvsCountNetError(step.config, peer.host, peer.port);
  return VisitLater(step);
}

/// Whether the answer comes from an FTP server itself. Such a server names no content types, so a file that
/// no type rule takes is no fault of it; and the retriever answers 503 only to its refusal of one document
/// for now, since a server that fails as a whole gives it a network error.
bool IsFromFtpServer(const KvsStep& step) {
  return KvsEqualsNoCase(step.fetch_url.schema, "ftp") && !KvsPeerOf(step).is_proxy;
}

/// Whether the answer is an error of the proxy's own, which says nothing of the document. A proxy names
/// itself in a Via line of each answer that it passes on, so an error answer without one is its own
/// (tinyproxy answers 400 to a scheme that it does not speak); but not a 404 or a 410, since a proxy has no
/// documents of its own to miss, and one that sends no Via line passes the server's on without one.
bool IsProxysOwnError(const KvsStep& step) {
  constexpr int kFirstErrorStatus = 400;
  constexpr int kGone = 410;
  if (step.status < kFirstErrorStatus || step.status == kHttpNotFound || step.status == kGone) return false;
  return KvsPeerOf(step).is_proxy && !step.passed_on && !step.answered_here;
}

/// Whether the answer says that the peer serves no URL for now: a proxy that cannot reach the servers (an
/// error of its own of class 5), or a peer that wants a proxy's login, which stands for a failure of the peer
/// even from a server reached without a proxy. Any other error of the proxy's own refuses this URL alone.
bool IsProxyFailure(const KvsStep& step) {
  constexpr int kLastServerError = 599;
  if (step.status == kHttpProxyAuthenticationRequired) return true;
  return step.status >= kHttpServerError && step.status <= kLastServerError && IsProxysOwnError(step);
}

KvsStatus HandleBadUrl(KvsStep& step) {
  KvsLogForWorker(step.worker, kLogExtra, "Deleting URL");
  if (KvsWithdrawRobotRules(step) != kDone) return kFailed;
  return step.server->DeleteBad ? KvsRemoveDocument(step) : VisitAgain(step);
}

KvsOutcome ActOnClass(KvsStep& step) {
  const KvsWorker& worker = step.worker;
  const bool proxy_failed = IsProxyFailure(step);
  if (!proxy_failed && IsProxysOwnError(step)) {
    // The row, its words and the rules stay, and the proxy may yet pass the URL on later.
    KvsLogForWorker(worker, kLogExtra, "Could not read URL");
    return VisitLater(step);
  }
  switch (proxy_failed ? kClassRetry : KvsHttpStatusClass(step.status)) {
    case kClassOk:
    case kClassPartial:
      if (step.doc_type) return kGoOn;
      KvsLogForWorker(worker, kLogError, "No Content-type in '%s'!", step.document.url.c_str());
      return IsFromFtpServer(step) ? VisitLater(step) : BlameHost(step);
    case kClassRedirect:
      FollowRedirect(step);
      return VisitAgain(step);
    case kClassNotModified:
      return VisitAgain(step);
    case kClassBadUrl:
      return HandleBadUrl(step);
    case kClassRetry:
      KvsLogForWorker(worker, kLogExtra, "Could not read URL");
      return IsFromFtpServer(step) ? VisitLater(step) : BlameHost(step);
    case kClassNoStatusLine:
      KvsLogForWorker(worker, kLogError, "No HTTP response status");
      return BlameHost(step);
    case kClassUnhandled:
      break;
  }
  KvsLogForWorker(worker, kLogWarning, "HTTP %d We don't yet know how to handle it, skipped", step.status);
  return VisitAgain(step);
}

}  // namespace

KvsOutcome KvsActOnStatus(KvsStep& step) {
  const KvsOutcome outcome = ActOnClass(step);
  return KvsStopAsked(step.worker) ? kStopped : outcome;
}

}  // namespace quorvant
