// The stage that gets the answer: from the mirror, or from the retriever of the URL's scheme; or, for a URL
// that would lead out of its path, a refusal of its own.
#include <string>
#include <string_view>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/core/net/host_cache.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/http_status.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/exec.h"
#include "engine/index/fetch/file.h"
#include "engine/index/fetch/ftp.h"
#include "engine/index/fetch/htdb.h"
#include "engine/index/fetch/http.h"
#include "engine/index/fetch/mirror.h"
#include "engine/index/fetch/news.h"
#include "engine/index/step/mp3_probe.h"
#include "engine/index/step/request.h"
#include "engine/index/step/response.h"
#include "engine/index/step/stages.h"

namespace quorvant {
namespace {

template <auto kRetriever>
int SendRequest(KvsStep& step, const KvsPeer& peer) {
  return kRetriever(step.worker, step.request_text, peer.host, peer.port);
}

int FetchHttp(KvsStep& step, const KvsPeer& peer) {
  if (step.server->CheckMp3Tag && !step.doc_url.filename.empty()) {
    if (const std::optional<int> size = KvsProbeMp3(step, peer)) return *size;
  }
  return SendRequest<KvsFetchHttp>(step, peer);
}

int FetchFtp(KvsStep& step, const KvsPeer& peer) {
  if (peer.is_proxy) return FetchHttp(step, peer);
  return KvsFetchFtp(step.worker, {.host = peer.host,
                                   .port = peer.port,
                                   .path = step.fetch_url.path,
                                   .filename = step.fetch_url.filename,
                                   .user = step.server->auth_user,
                                   .password = step.server->auth_password,
                                   .last_mod_time = KvsNeedsBody(step) ? 0 : step.document.last_mod_time,
                                   .head = step.filter_action == kCheckOnly});
}

int FetchFile(KvsStep& step, const KvsPeer& /*peer*/) { return KvsFetchFile(step.worker, step.request_text); }

int FetchProgram(KvsStep& step, const KvsPeer& /*peer*/) {
  KvsUrl url = step.fetch_url;  // Loses its query, without which the mirror would keep one copy for all.
  return KvsFetchExec(step.worker, step.document, url);
}

int FetchHtdb(KvsStep& step, const KvsPeer& /*peer*/) {
  return KvsFetchHtdb(step.worker, step.fetch_url.path, step.fetch_url.filename, step.server->HTDBList,
                      step.server->HTDBDoc);
}

struct Scheme {
  std::string_view name;
  int (*fetch)(KvsStep& step, const KvsPeer& peer);
};

constexpr Scheme kSchemes[] = {
    {"http", FetchHttp},
    {"https", SendRequest<KvsFetchHttps>},
    {"ftp", FetchFtp},
    {"news", SendRequest<KvsFetchNews>},
    {"nntp", SendRequest<KvsFetchNntp>},
    {"file", FetchFile},
    {"exec", FetchProgram},
    {"cgi", FetchProgram},
    {"htdb", FetchHtdb},
};

/// Leaves `fetch_size` alone when there is no copy to be served.
void ReadMirror(KvsStep& step) {
  const KvsServer& server = *step.server;
  if (server.MirrorPeriod < 0) return;
  std::string message;
  const int size = KvsReadMirror(step.worker, server, step.fetch_url, message);
  if (size <= 0) {
    KvsLogForWorker(step.worker, kLogDebug, "%s", message.c_str());
    return;
  }
  KvsLogForWorker(step.worker, kLogDebug, "%s has been taken from mirror", step.document.url.c_str());
  step.mirror_taken = true;
  step.fetch_size = size;
}

int Fetch(KvsStep& step, KvsPeer& peer) {
  // A proxy would pass such a name on, in a request that the name has changed.
  if (KvsHoldsBlankOrControl(step.fetch_url.hostname)) {
    peer = KvsServerOf(step);
    return kNetUnknownHost;
  }
  // Once the URL has waited that long, a name that the system did not know may be known again.
  KvsRetryFailedLookUp(step.config, peer.host, peer.port, step.server->NetErrorDelayTime);
  step.request_text = KvsBuildRequest(step);
  for (const Scheme& scheme : kSchemes) {
    if (KvsEqualsNoCase(step.fetch_url.schema, scheme.name)) return scheme.fetch(step, peer);
  }
  return kNetUnsupported;
}

/// Logs why there is no answer to read, and returns the status that stands for it in the row.
int32_t ReportFailure(const KvsStep& step, const KvsPeer& peer) {
  const KvsWorker& worker = step.worker;
  if (step.fetch_size >= 0) {
    KvsLogForWorker(worker, kLogError, "Illegal HTTP headers in response");
    return kHttpServiceUnavailable;
  }
  switch (step.fetch_size) {
    case kNetUnsupported:
      KvsLogForWorker(worker, kLogWarning, "Protocol not supported");
      return kHttpVersionNotSupported;
    case kNetUnknownHost:
      KvsLogForWorker(worker, kLogWarning, "Unknown %shost '%s'", peer.is_proxy ? "proxy " : "",
                      peer.host.c_str());
      return kHttpServiceUnavailable;
    case kNetTimeout:
      KvsLogForWorker(worker, kLogWarning, "Download timeout");
      return kHttpGatewayTimeout;
    case kNetError:
      KvsLogForWorker(worker, kLogWarning, "Network error");
      return kHttpGatewayTimeout;
    default:
      KvsLogForWorker(worker, kLogWarning, "Can't connect to host %s:%d", peer.host.c_str(), peer.port);
      return kHttpServiceUnavailable;
  }
}

KvsStatus RecordFailure(KvsStep& step, const KvsPeer& peer) {
  // A look-up that failed counted itself when it was made, and no URL that meets it in the cache counts more.
  if (step.fetch_size != kNetUnknownHost) KvsCountNetError(step.config, peer.host, peer.port);
  if (KvsDbFailed(step.worker.db)) return kFailed;  // The statement of an htdb: URL.
  return KvsPushBack(step, ReportFailure(step, peer), step.server->NetErrorDelayTime);
}

}  // namespace

KvsOutcome KvsRetrieveAnswer(KvsStep& step) {
  KvsReportProgress(step.worker, "Getting", step.document.url);
  const bool stop_asked_before = KvsStopAsked(step.worker);

  KvsPeer peer = KvsPeerOf(step);
  if (KvsLeavesItsPath(step.fetch_url)) {
    // The server would serve a document that the server table and the filters never saw, and so would the
    // mirror that holds its copy: neither is asked, and no peer is to blame for the refusal.
    step.answered_here = true;
    step.fetch_size = KvsAnswerWithStatus(step.worker, kHttpForbidden);
  } else {
    ReadMirror(step);
    if (!step.mirror_taken) step.fetch_size = Fetch(step, peer);
  }

  KvsOutcome outcome = kGoOn;
  if (KvsDbFailed(step.worker.db) || step.fetch_size < 0 || !KvsSplitAnswer(step)) {
    outcome = RecordFailure(step, peer);
  }
  return stop_asked_before || KvsStopAsked(step.worker) ? kStopped : outcome;
}

}  // namespace quorvant
