#include "engine/core/url/url.h"

#include <algorithm>

#include "engine/core/base/crc32.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/records/codes.h"

namespace quorvant {
namespace {

struct Scheme {
  std::string_view name;
  int32_t port;
};

constexpr Scheme kNetworkSchemes[] = {
    {"http", 80}, {"https", 443}, {"nntp", 119}, {"news", 119}, {"ftp", 21}};
constexpr std::string_view kLocalSchemes[] = {"file", "exec", "cgi", "htdb"};

int32_t DefaultPort(std::string_view schema) {
  for (const Scheme& scheme : kNetworkSchemes) {
    if (KvsEqualsNoCase(scheme.name, schema)) return scheme.port;
  }
  return 0;
}

// Keeps the texts' room, for a caller that splits link after link into one record.
void Clear(KvsUrl& url) {
  for (std::string* text : {&url.schema, &url.specific, &url.hostinfo, &url.auth, &url.hostname, &url.path,
                            &url.filename, &url.anchor}) {
    text->clear();
  }
  url.port = url.default_port = 0;
}

void SplitHostinfo(KvsUrl& url, std::string_view hostinfo) {
  url.hostinfo = hostinfo;
  if (const size_t at = hostinfo.find('@'); at != hostinfo.npos) {
    url.auth = hostinfo.substr(0, at);
    hostinfo.remove_prefix(at + 1);
  }
  const size_t colon = hostinfo.find(':');
  url.hostname = hostinfo.substr(0, colon);
  if (colon != hostinfo.npos) url.port = KvsReadPort(hostinfo.substr(colon + 1));
}

// A query or a fragment may follow the host at once, as in "http://h?q". A "?" or "#" behind the colon of
// a password and in front of an "@" belongs to that password, since database addresses write theirs as they
// are; anywhere else it begins the query, as in "http://h?to=a@b".
size_t HostPartLength(std::string_view rest) {
  const std::string_view up_to_slash = rest.substr(0, rest.find('/'));
  const size_t at = up_to_slash.rfind('@');
  const bool in_password = at != up_to_slash.npos && up_to_slash.find(':') < up_to_slash.find_first_of("?#");
  return std::min(up_to_slash.find_first_of("?#", in_password ? at : 0), up_to_slash.size());
}

void SplitPath(KvsUrl& url, std::string_view path) {
  path = path.substr(0, path.find('#'));
  const bool has_drive_letter = path.size() > 1 && path[1] == ':';
  if (!path.starts_with('/') && !has_drive_letter) {
    url.filename = path.substr(path.starts_with("./") ? 2 : 0);
    return;
  }
  const std::string_view before_query = path.substr(0, path.find('?'));
  const size_t slash = before_query.rfind('/');
  url.path = slash == path.npos ? before_query : path.substr(0, slash + 1);
  url.filename = path.substr(url.path.size());
  KvsRemoveDotDot(url.path);
}

}  // namespace

KvsUrlResult KvsSplitUrl(KvsUrl& url, std::string_view text) {
  if (text.size() > kMaxUrlLength) return kUrlTooLong;
  Clear(url);
  const auto in_scheme = [](char c) { return KvsIsAsciiLetter(c) || KvsIsDigit(c); };
  const size_t colon = std::find_if_not(text.begin(), text.end(), in_scheme) - text.begin();
  if (text.substr(colon, 1) != ":") {
    SplitPath(url, text);
    return kUrlParsed;
  }

  const std::string_view specific = text.substr(colon + 1);
  url.schema = text.substr(0, colon);
  url.specific = specific;
  url.default_port = DefaultPort(url.schema);
  if (specific.starts_with("//")) {
    const std::string_view rest = specific.substr(2);
    const size_t end = HostPartLength(rest);
    SplitHostinfo(url, rest.substr(0, end));
    const std::string_view path = rest.substr(end);
    SplitPath(url, path.starts_with('/') ? path : '/' + std::string(path));
  } else if (KvsIsLocalScheme(url.schema)) {
    SplitPath(url, specific);
  } else if (KvsEqualsNoCase(url.schema, "news")) {
    url.hostname = "localhost";
    SplitPath(url, '/' + url.specific);
  } else {
    return kUrlMalformed;
  }
  return kUrlParsed;
}

int32_t KvsReadPort(std::string_view text) {
  return !text.empty() && KvsIsDigit(text.front()) ? KvsToInt(text) : 0;
}

std::string KvsSiteRoot(const KvsUrl& url) { return url.schema + "://" + url.hostinfo + '/'; }

std::optional<std::string> KvsRobotsFileOf(const KvsUrl& url) {
  const bool has_file = KvsEqualsNoCase(url.schema, "http") || KvsEqualsNoCase(url.schema, "https");
  if (!has_file || url.hostname.empty()) return std::nullopt;
  return KvsSiteRoot(url) + kRobotsFile;
}

bool KvsIsWebRobotsFile(std::string_view url) {
  // The parts are taken from the text as it is written, so the text of such a file names it; most links of a
  // page are then passed over without being split.
  if (url.find(kRobotsFile) == std::string_view::npos) return false;
  KvsUrl parts;
  return KvsSplitUrl(parts, url) == kUrlParsed && KvsIsSiteRobotsFile(parts) && KvsRobotsFileOf(parts);
}

uint32_t KvsSiteId(const KvsUrl& url) { return KvsComputeCrc32(KvsSiteRoot(url)); }

bool KvsIsLocalScheme(std::string_view schema) {
  return std::any_of(std::begin(kLocalSchemes), std::end(kLocalSchemes),
                     [&](std::string_view name) { return KvsEqualsNoCase(name, schema); });
}

bool KvsLacksHost(const KvsUrl& url) {
  return !url.schema.empty() && !KvsIsLocalScheme(url.schema) && url.hostname.empty();
}

bool KvsNamesNoHost(KvsUrl& parts, std::string_view url) {
  switch (KvsSplitUrl(parts, url)) {
    case kUrlParsed:
      return parts.schema.empty() || KvsLacksHost(parts);
    case kUrlMalformed:
      return parts.default_port != 0;
    default:
      return false;
  }
}

}  // namespace quorvant
