// Which of the links of a document are followed, and where they lead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/document.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// Whether the document at `referrer` may have the absolute URL `target` queued, by a link or a redirect.
/// The schemes exec, cgi, file and htdb reach into this machine, so such a target needs a referrer of the
/// same scheme, or a server entry that takes it and names the scheme. Every other target passes.
bool KvsMayQueueLink(const KvsConfig& config, const KvsUrl& referrer, std::string_view target);

/// The path of the first robots rule that excludes `url`. Takes kResourceRobots, and so gives a copy.
std::optional<std::string> KvsExcludingPath(const KvsConfig& config, const KvsUrl& url);

/// Whether `url` is a robots.txt that only the entry for the whole world takes. Such a file is read for its
/// rules alone: it has no hops, so its links would undo `MaxHops`.
bool KvsIsForeignRobotsFile(const KvsServer& server, const KvsUrl& url);

/// The document whose links are being followed.
struct KvsLinkSource {
  KvsWorker& worker;
  const KvsServer& server;
  const KvsDocument& document;
  const KvsUrl& url;  ///< The document's own.
  KvsUrl base;        ///< What relative links are resolved against.
};

/// Makes the href of a base tag the source's `base`, where the server allows that. A bad one is logged.
void KvsSetLinkBase(KvsLinkSource& source, std::string_view href);

/// Resolves a link and, when the limit of hops, the filters, the server table and the robots rules allow it,
/// queues it behind the robots.txt of the http or https site that it names, or that a base tag takes it to.
/// Gives the absolute URL of an accepted link, also when it was listed already; the reason for a refusal is
/// logged as a detail. A link to the network that names no host name is refused.
std::optional<std::string> KvsFollowLink(const KvsLinkSource& source, std::string_view written);

}  // namespace quorvant
