#include "engine/core/url/server_table.h"

#include <algorithm>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/pattern.h"
#include "engine/core/url/url.h"

namespace quorvant {
namespace {

constexpr int32_t kDefaultProxyPort = 3128;
constexpr std::string_view kNewsStart = "news://";
constexpr std::string_view kRobotsPath = "/robots.txt";

int KindOf(const KvsServer& server) { return server.match_flags & kServerKindMask; }
bool HeedsCase(const KvsServer& server) { return (server.match_flags & kServerCase) != 0; }

void CutBehind(std::string& text, size_t position) {
  if (position != text.npos) text.resize(position + 1);
}

// The start URL, with the slash behind its host when it was written without one. Only so does its entry
// take it, and does Follow keep the path behind the host: "http://h?q" asks for "/?q" too.
std::string StartOf(const KvsServer& server, const KvsUrl& url) {
  const size_t host_end = std::string_view("//").size() + url.hostinfo.size();
  if (url.hostinfo.empty() || std::string_view(url.specific).substr(host_end).starts_with('/'))
    return server.url;
  return url.schema + "://" + url.hostinfo + url.path + url.filename;
}

// The prefix under which a start URL is registered.
std::string PrefixOf(const KvsServer& server, const KvsUrl& url, bool narrow) {
  const bool is_directory = !url.hostinfo.empty() && url.filename.empty();
  std::string prefix = is_directory ? url.schema + "://" + url.hostinfo + url.path : StartOf(server, url);
  if (narrow && server.Follow == kFollowPath) {
    prefix.resize(std::min(prefix.find('?'), prefix.size()));
    CutBehind(prefix, prefix.rfind('/'));
  } else if (narrow && server.Follow == kFollowSite && url.hostinfo.empty()) {
    CutBehind(prefix, prefix.find('/'));
  } else if (narrow && server.Follow == kFollowSite) {
    prefix = KvsSiteRoot(url);
  }
  // Articles are named by their message ids, not under their group.
  if (url.schema == "news") CutBehind(prefix, prefix.find('/', kNewsStart.size()));
  return prefix;
}

int PreparePrefix(KvsConfig& config, KvsServer& server, bool for_indexer) {
  // Spelt as the links that it is to take.
  KvsDecodeUnreserved(server.url);
  KvsUrl url;
  if (const KvsUrlResult result = KvsSplitUrl(url, server.url); result != kUrlParsed) {
    return KvsSetConfigError(config, result == kUrlTooLong ? "URL too long" : "Badly formed URL");
  }
  // A prefix that names no host, such as "http://" for the whole scheme, is no page to start from.
  if (for_indexer && !KvsLacksHost(url)) {
    KvsQueueStartUrl(config, StartOf(server, url), server.Robots, server.Tag, server.Category);
  }
  server.url = PrefixOf(server, url, for_indexer);
  // A prefix, but for Follow page, whose entry takes its own URL alone.
  if (server.Follow != kFollowPage) KvsDecodeUnreserved(server.url, kDecodePrefix);
  return 0;
}

void SplitProxy(KvsServer& server) {
  const size_t colon = server.Proxy.find(':');
  const int32_t port =
      colon == std::string::npos ? 0 : KvsReadPort(std::string_view(server.Proxy).substr(colon + 1));
  server.proxy_port = port != 0 || server.Proxy.empty() ? port : kDefaultProxyPort;
  server.Proxy = server.Proxy.substr(0, colon);
}

bool BeginsWithPrefix(const KvsServer& server, std::string_view url) {
  if (server.Follow != kFollowPage) return url.starts_with(server.url);
  return HeedsCase(server) ? url == server.url : KvsEqualsNoCase(url, server.url);
}

// `robots_site` is the directory of a robots.txt URL, and empty for any other.
bool Matches(const KvsServer& server, std::string_view url, std::string_view robots_site) {
  if (KindOf(server) == kServerWildcard || KindOf(server) == kServerRegex) {
    return KvsMatchesPattern(url, server.regex, server.url, HeedsCase(server));
  }
  // A site's rules concern every entry on that site, however deep.
  if (!robots_site.empty() && !server.url.empty()) return server.url.starts_with(robots_site);
  return BeginsWithPrefix(server, url);
}

std::string ExpandGroups(std::string_view pattern, const KvsRegex::Groups& groups) {
  std::string alias;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '$') {
      alias += pattern[i];
    } else if (++i < pattern.size()) {
      alias += groups[KvsIsDigit(pattern[i]) ? pattern[i] - '0' : 0];
    }
  }
  return alias;
}

// An alias that is too long is not applied: cut, it would name another document.
void ApplyAlias(const KvsServer& server, std::string_view url, std::string& alias) {
  if (KindOf(server) == kServerRegex) {
    KvsRegex::Groups groups;
    if (!server.regex.Matches(url, &groups)) return;
    std::string expanded = ExpandGroups(server.alias, groups);
    if (expanded.size() <= kMaxUrlLength) alias = std::move(expanded);
  } else if (KindOf(server) != kServerWildcard && BeginsWithPrefix(server, url)) {
    const std::string_view rest = url.substr(server.url.size());
    if (server.alias.size() + rest.size() <= kMaxUrlLength) alias.assign(server.alias).append(rest);
  }
}

}  // namespace

int KvsResetServer(KvsServer& server) {
  server = {};
  return 0;
}

int KvsRegisterServer(KvsConfig& config, const KvsServer& model, int flags, int match_flags) {
  KvsServer server = model;
  server.rec_id = static_cast<int32_t>(config.servers.size());
  server.match_flags = match_flags;
  server.regex = {};
  if (KindOf(server) == kServerRegex) {
    server.regex = KvsCompilePattern(config, server.url, HeedsCase(server));
    if (!server.regex) return 1;
  } else if (KindOf(server) == kServerWildcard) {
    // Spelt as the URLs that it is matched against, as a filter's pattern is.
    KvsDecodeUnreserved(server.url, kDecodePattern);
  } else if (KindOf(server) == kServerPrefix && !server.url.empty()) {
    if (PreparePrefix(config, server, (flags & kFlagQueueStartUrls) != 0) != 0) return 1;
  }
  SplitProxy(server);
  config.servers.push_back(std::move(server));
  return 0;
}

const KvsServer* KvsLookupServer(const KvsConfig& config, std::string& url, std::string* alias) {
  if (config.servers.empty()) return nullptr;
  // A row stored before links were decoded keeps its escapes, and is still taken as the entry is spelt.
  KvsDecodeUnreserved(url);
  KvsRemoveDotDot(url);
  std::string_view robots_site;
  if (url.ends_with(kRobotsPath) && url.find(kRobotsPath) == url.size() - kRobotsPath.size()) {
    robots_site = std::string_view(url).substr(0, url.rfind('/') + 1);
  }
  for (const KvsServer& server : config.servers) {
    if (Matches(server, url, robots_site) != ((server.match_flags & kServerMatch) != 0)) continue;
    if (alias != nullptr && !server.alias.empty()) ApplyAlias(server, url, *alias);
    return &server;
  }
  return nullptr;
}

void KvsClearServerTable(KvsConfig& config) { config.servers.clear(); }

int KvsCompareServers(const KvsServer& a, const KvsServer& b) {
  if (a.url.size() != b.url.size()) return a.url.size() > b.url.size() ? -1 : 1;
  return b.rec_id - a.rec_id;
}

void KvsOrderServerTable(KvsConfig& config) {
  std::sort(config.servers.begin(), config.servers.end(),
            [](const KvsServer& a, const KvsServer& b) { return KvsCompareServers(a, b) < 0; });
}

}  // namespace quorvant
