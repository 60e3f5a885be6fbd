// An entry of the server table: which URLs it takes, and how they are indexed.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/base/regex.h"
#include "engine/core/records/codes.h"

namespace quorvant {

/// Bits of a server entry's `match_flags`: one kind, and two options.
enum KvsServerFlag : int {
  kServerPrefix = 1,
  kServerWildcard = 2,
  kServerRegex = 4,
  kServerKindMask = 15,
  kServerMatch = 16,  ///< Clear: the entry takes the URLs that do not match.
  kServerCase = 32,
};

/// Values of `Follow`: how far links are followed.
enum KvsFollow : int { kFollowPage = 0, kFollowPath = 1, kFollowSite = 2, kFollowWorld = 3 };

/// Fields in CamelCase are set by the directive of that name. An empty text stands for none.
struct KvsServer {
  int32_t rec_id = 0;  ///< The entry's index at registration.
  int32_t match_flags = kServerPrefix | kServerMatch;
  KvsRegex regex;
  std::string url;
  std::string alias;
  std::string CharSet;
  std::string Category;
  std::string Tag;
  std::string DefaultLang;
  int32_t Period = kWeek;

  std::string AuthBasic;  ///< In base64.
  std::string auth_user;
  std::string auth_password;
  std::string Proxy;           ///< After registration, without its port.
  std::string ProxyAuthBasic;  ///< In base64.
  int32_t proxy_port = 0;

  std::string HTDBList;
  std::string HTDBDoc;
  int32_t MirrorPeriod = -1;  ///< Negative: no mirror. 0: copies are written but never read.
  std::string MirrorRoot;
  std::string MirrorHeadersRoot;

  int32_t MaxNetErrors = 16;
  int32_t NetErrorDelayTime = kDay;
  int32_t ReadTimeOut = kDefaultReadTimeout;
  int32_t DocTimeOut = kDefaultDocTimeout;

  bool Index = true;
  int32_t Follow = kFollowPath;
  int32_t MaxHops = 256;
  bool DeleteBad = false;
  bool Robots = true;
  bool Clones = true;
  bool DeleteNoServer = true;

  // The section bits that a word gets, by where it stands; 0 leaves such words out.
  int32_t CrossWeight = 32;
  int32_t BodyWeight = 2;
  int32_t TitleWeight = 4;
  int32_t UrlWeight = 0;
  int32_t UrlHostWeight = 0;
  int32_t UrlPathWeight = 0;
  int32_t UrlFileWeight = 0;
  int32_t DescWeight = 16;
  int32_t KeywordWeight = 8;

  // 0 leaves that kind of word out.
  int32_t IspellCorrectFactor = 1;
  int32_t IspellIncorrectFactor = 1;
  int32_t NumberFactor = 1;
  int32_t AlnumFactor = 1;

  bool CheckMp3Tag = false;
  bool IndexMP3TagOnly = false;
};

/// Whether the entry's documents may lead to other sites.
inline bool KvsMayLeaveSite(const KvsServer& server) {
  return server.DeleteNoServer || server.Follow == kFollowWorld;
}

}  // namespace quorvant
