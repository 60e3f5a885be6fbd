#include "engine/index/parse/links.h"

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/robot_rules.h"
#include "engine/core/url/server_table.h"

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Whether the entry's pattern begins with the scheme, alone or as one of "^(a|b):".
bool NamesScheme(const KvsServer& server, std::string_view scheme) {
  const size_t colon = server.url.find(':');
  if (colon == kNone || (server.match_flags & kServerMatch) == 0) return false;
  std::string_view names = std::string_view(server.url).substr(0, colon);
  while (const auto name = KvsNextToken(names, "^(|)")) {
    if (KvsEqualsNoCase(*name, scheme)) return true;
  }
  return false;
}

bool StaysOnSite(const KvsUrl& link, const KvsUrl& base) {
  return (link.hostinfo.empty() || link.hostinfo == base.hostinfo) &&
         (link.schema.empty() || link.schema == base.schema);
}

// None for a link of another scheme than `base` that needs a host and names none: a host of `base` would be
// a server of another kind. None too for a link to the network that neither it nor `base` gives a host.
std::optional<std::string> Resolve(const KvsUrl& link, const KvsUrl& base) {
  const bool foreign = !link.schema.empty() && !KvsEqualsNoCase(link.schema, base.schema);
  const auto part = [&](auto field) -> std::string_view {
    return ((link.*field).empty() && !foreign ? base : link).*field;
  };
  const std::string_view scheme = part(&KvsUrl::schema);
  const bool has_host = !KvsEqualsNoCase(scheme, "file") && !KvsEqualsNoCase(scheme, "htdb");
  if (foreign && has_host && link.hostinfo.empty()) return std::nullopt;
  // A port or a login alone names no host either.
  const KvsUrl& site = link.hostinfo.empty() && !foreign ? base : link;
  if (!KvsIsLocalScheme(scheme) && (site.hostinfo.empty() || site.hostname.empty())) return std::nullopt;
  std::string url;
  url.reserve(kMaxUrlLength);
  url.append(scheme).append(":");
  if (has_host) url.append("//").append(part(&KvsUrl::hostinfo));
  KvsRemoveDotDot(url.append(part(&KvsUrl::path)).append(link.filename));
  if (url.starts_with("ftp://") && url.find(";type=") != kNone) url.resize(url.find(";type"));
  return url;
}

// Decodes the entities of a link first, so that the "#" of "&#47;" begins no fragment, then splits it into
// `parts` and resolves it against `base` into `url`. A link that begins with "//" names a host of its own
// and takes only the scheme of `base`, unless that scheme has no hosts.
KvsUrlResult ResolveLink(std::string_view written, const KvsUrl& base, KvsUrl& parts, std::string& url) {
  const std::optional<std::string> clean = KvsCleanHref(written);
  if (!clean) return kUrlMalformed;
  const bool names_host = clean->starts_with("//") && !KvsIsLocalScheme(base.schema);
  const KvsUrlResult result = KvsSplitUrl(parts, names_host ? base.schema + ':' + *clean : *clean);
  if (result != kUrlParsed) return result;
  std::optional<std::string> resolved = Resolve(parts, base);
  if (!resolved) return kUrlMalformed;
  url = std::move(*resolved);
  return kUrlParsed;
}

// Whether `url` may be listed. It is the text that would be listed, and so not decoded again.
bool MayList(const KvsConfig& config, const KvsUrl& referrer, std::string url) {
  if (url.starts_with("http")) return true;
  const std::string scheme = url.substr(0, url.find(':'));
  if (!KvsIsLocalScheme(scheme) || KvsEqualsNoCase(scheme, referrer.schema)) return true;
  const KvsServer* server = KvsLookupServer(config, url);
  return server != nullptr && NamesScheme(*server, scheme);
}

// A link on its way through the checks. Log lines quote it as it was written.
struct Link {
  std::string written;
  KvsUrl parts{};
  std::string url{};
};

bool IsWithinHops(const KvsLinkSource& source, const Link& link) {
  if (source.document.hops < source.server.MaxHops) return true;
  KvsLogForWorker(source.worker, kLogDebug, "Skip \"%s\" : too many hops: %d", link.written.c_str(),
                  source.document.hops);
  return false;
}

bool Parse(const KvsLinkSource& source, Link& link) {
  const KvsUrlResult result = ResolveLink(link.written, source.base, link.parts, link.url);
  if (result == kUrlParsed) return true;
  KvsLogForWorker(source.worker, kLogDebug,
                  result == kUrlTooLong ? "URL too long: '%s'" : "Error in URL: '%s'", link.written.c_str());
  return false;
}

bool PassesFilters(const KvsWorker& worker, const Link& link) {
  std::string reason;
  const KvsFilterAction action = KvsCheckUrlFilters(*worker.config, link.url, reason);
  KvsLogForWorker(worker, kLogDebug, "\"%s\": %s", link.written.c_str(), reason.c_str());
  return action != kDisallow;
}

bool PassesRobotRules(const KvsWorker& worker, const Link& link) {
  KvsUrl parts;
  if (KvsSplitUrl(parts, link.url) != kUrlParsed) return true;
  const std::optional<std::string> path = KvsExcludingPath(*worker.config, parts);
  if (!path) return true;
  KvsLogForWorker(worker, kLogDebug, "Skip '%s' : robots.txt '%s'", link.written.c_str(), path->c_str());
  KvsLogForWorker(worker, kLogDebug, "Full URL \"%s\"", link.url.c_str());
  return false;
}

// The robots.txt of the site that a link was resolved to, which may be that of `base`: for a link that names
// its scheme, and for a relative one that a base tag takes to another site.
std::optional<std::string> RobotsFileOf(const KvsLinkSource& source, const Link& link) {
  KvsUrl site;
  if (KvsSplitUrl(site, link.url) != kUrlParsed) return std::nullopt;
  if (link.parts.schema.empty() && KvsSiteRoot(site) == KvsSiteRoot(source.url)) return std::nullopt;
  std::optional<std::string> file = KvsRobotsFileOf(site);
  return file != link.url ? file : std::nullopt;
}

void Queue(const KvsLinkSource& source, const Link& link, const KvsServer& target) {
  KvsConfig& config = *source.worker.config;
  const auto queue = [&](std::string url, int32_t referrer, int32_t hops) {
    if (KvsListHref(config, std::move(url), referrer, hops, false, target.Tag, target.Category) != 0) {
      config.have_targets = true;
    }
  };
  std::optional<std::string> robots_file = target.Robots ? RobotsFileOf(source, link) : std::nullopt;
  const KvsResourceLock lock(config, kResourceTargets);
  // Ahead of the link, so that the rules of its site come due first.
  if (robots_file) queue(std::move(*robots_file), 0, 0);
  queue(link.url, source.document.rec_id, source.document.hops + 1);
}

}  // namespace

bool KvsMayQueueLink(const KvsConfig& config, const KvsUrl& referrer, std::string_view target) {
  // What counts is the text that would be listed: entities could hide the scheme or a "..".
  std::optional<std::string> url = KvsCleanHref(target);
  return url && MayList(config, referrer, std::move(*url));
}

std::optional<std::string> KvsExcludingPath(const KvsConfig& config, const KvsUrl& url) {
  const KvsResourceLock lock(config, kResourceRobots);
  const KvsRobotRule* rule = KvsMatchRobotRule(config, url);
  return rule != nullptr ? std::optional(rule->path) : std::nullopt;
}

bool KvsIsForeignRobotsFile(const KvsServer& server, const KvsUrl& url) {
  return server.url.empty() && url.filename == kRobotsFile;
}

void KvsSetLinkBase(KvsLinkSource& source, std::string_view href) {
  if (!KvsMayLeaveSite(source.server)) return;
  const std::string written(href);
  KvsUrl parts;
  std::string url;
  KvsUrlResult result = ResolveLink(written, source.url, parts, url);
  if (result == kUrlParsed) result = KvsSplitUrl(parts, url);
  if (result == kUrlParsed) {
    source.base = std::move(parts);
  } else {
    KvsLogForWorker(source.worker, kLogError,
                    result == kUrlTooLong ? "BASE HREF too long: '%s'" : "Error in BASE HREF URL: '%s'",
                    written.c_str());
  }
}

std::optional<std::string> KvsFollowLink(const KvsLinkSource& source, std::string_view written) {
  const KvsConfig& config = *source.worker.config;
  Link link{std::string(written)};
  if (!IsWithinHops(source, link) || !Parse(source, link) || !PassesFilters(source.worker, link))
    return std::nullopt;

  const KvsServer* target = KvsLookupServer(config, link.url);
  if (target == nullptr || !MayList(config, source.url, link.url)) {
    KvsLogForWorker(source.worker, kLogDebug, "Skip \"%s\" : no Server", link.written.c_str());
    return std::nullopt;
  }
  if (source.server.Robots && !PassesRobotRules(source.worker, link)) return std::nullopt;
  if (!KvsMayLeaveSite(source.server) && !StaysOnSite(link.parts, source.base)) return std::nullopt;
  Queue(source, link, *target);
  return std::move(link.url);
}

}  // namespace quorvant
