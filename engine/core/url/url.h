// The URL parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

inline constexpr char kRobotsFile[] = "robots.txt";

/// The parts of a URL or of a relative reference, each as written.
struct KvsUrl {
  std::string schema;    ///< Empty for a relative reference.
  std::string specific;  ///< All behind the scheme's colon.
  std::string hostinfo;  ///< User, password, host and port.
  std::string auth;      ///< User and password.
  std::string hostname;
  std::string path;      ///< The directory, with its last slash; empty for a relative path.
  std::string filename;  ///< The last segment with the query; all of a relative path.
  std::string anchor;    ///< Always empty: the fragment is dropped.
  int32_t port = 0;      ///< 0 when none is written.
  int32_t default_port = 0;
};

enum KvsUrlResult : int { kUrlParsed = 0, kUrlTooLong = 1, kUrlMalformed = 2 };

/// Fills `url`, which `text` must not lie in. A text longer than kMaxUrlLength leaves it untouched.
/// Malformed is a scheme that needs "//" behind it and has none.
KvsUrlResult KvsSplitUrl(KvsUrl& url, std::string_view text);

/// The port that `text` begins with: the value of its leading digits, 0 when it begins with none. A sign or a
/// blank in front of them would give a port that was never written.
int32_t KvsReadPort(std::string_view text);

/// The port to connect to.
inline int32_t KvsPortOf(const KvsUrl& url) { return url.port != 0 ? url.port : url.default_port; }

/// The URL of the root of `url`'s site.
std::string KvsSiteRoot(const KvsUrl& url);

/// The robots.txt of `url`'s site, for a site of http or https, in any letter case, that names a host. The
/// other schemes have no such file.
std::optional<std::string> KvsRobotsFileOf(const KvsUrl& url);

/// Whether `url` is the robots.txt at the root of a site, the only one that has a say about the site.
inline bool KvsIsSiteRobotsFile(const KvsUrl& url) { return url.path == "/" && url.filename == kRobotsFile; }

/// Whether the text `url` is the robots.txt at the root of a site of http or https, as KvsRobotsFileOf gives
/// it. Such a file is stored and selected ahead of the URLs that came with it.
bool KvsIsWebRobotsFile(std::string_view url);

/// The checksum of that URL, by which cache files know the site.
uint32_t KvsSiteId(const KvsUrl& url);

/// Whether URLs of this scheme, in any letter case, name something on this machine instead of a host.
bool KvsIsLocalScheme(std::string_view schema);

/// Whether `url` is of a scheme that is fetched from a host, and names none, so that it can never be fetched.
/// A port or a login alone is no host.
bool KvsLacksHost(const KvsUrl& url);

/// Whether the text `url`, which it splits into `parts`, can name no host to fetch it from: it is one that
/// KvsLacksHost says so of, a relative reference, or of a scheme with a port of its own and without the "//"
/// in front of a host ("http:/x", "http:x"). One that is too long says nothing of its host.
bool KvsNamesNoHost(KvsUrl& parts, std::string_view url);

}  // namespace quorvant
