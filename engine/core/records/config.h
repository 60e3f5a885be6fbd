// The engine's settings, and all the state that its workers share.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/base/descriptor.h"
#include "engine/core/base/version.h"
#include "engine/core/records/codes.h"
#include "engine/core/records/document.h"
#include "engine/core/records/entries.h"
#include "engine/core/records/server.h"

struct ssl_ctx_st;

namespace quorvant {

using KvsProgressFunc = std::function<void(int worker, std::string_view stage, std::string_view url)>;
using KvsStatFunc =
    std::function<void(int worker, int status, int expired, int total, std::string_view name)>;
using KvsReferrerFunc = std::function<void(int status, std::string_view url, std::string_view referrer)>;
using KvsLockFunc = std::function<void(KvsLockCommand command, KvsResource resource)>;

/// One a program. Fields in CamelCase are set by the directive of that name. Workers in several threads may
/// share it once it is loaded, the run is initialised and `lock_func` is installed.
struct KvsConfig {
  std::string VarDir = "./";  ///< Always ends in a slash.
  int32_t error = 0;          ///< 1 when `error_text` tells why loading stopped.
  std::string error_text;

  // Documents and their words.
  int32_t LocalCharset = 0;
  bool ForceIISCharset1251 = false;
  int32_t MinWordLength = 1;
  int32_t MaxWordLength = 32;
  int32_t MaxDocSize = kDefaultMaxDocSize;
  bool UseRemoteContentType = true;
  bool Phrase = false;
  bool CrossWords = false;
  std::vector<KvsTypeRule> types;
  std::vector<KvsExternalParser> parsers;

  // Requests.
  std::string user_agent;
  std::string extra_headers;  ///< Whole lines, each with its CR LF.
  /// The password of an anonymous FTP login. Whoever deploys the engine appends a host name.
  std::string ftp_anonymous_password = std::string(kEngineName) + '-' + kEngineVersion + '@';
  std::vector<KvsHostEntry> hosts;          ///< Sorted by name. Guarded by kResourceHosts.
  std::shared_ptr<ssl_ctx_st> tls_context;  ///< With the trusted authorities. Made by the first HTTPS fetch.
  std::once_flag tls_context_made;

  // Which URLs are indexed.
  std::optional<std::string> url_list_file;  ///< Set by the driving program; "-" is standard input.
  std::vector<KvsServer> servers;
  std::optional<KvsServer> server_template;  ///< Collects per-server directives while a file is loaded.
  std::string ServerTable;                   ///< Table names, each after a blank.
  std::vector<KvsAliasPair> aliases;
  std::optional<std::string> AliasProg;
  std::vector<KvsUrlFilter> filters;
  std::vector<KvsRobotRule> robots;  ///< Guarded by kResourceRobots.

  // The work that is waiting. Guarded by kResourceTargets.
  KvsHrefList hrefs;
  size_t href_sorted = 0;    ///< So many leading links are sorted by URL.
  size_t href_next = 0;      ///< The first link that storing has not looked at.
  bool have_targets = true;  ///< Whether the url table may hold due rows.
  std::vector<KvsDocument> targets;
  size_t target_next = 0;

  // Stopwords. Every search loads their tables anew, so they have a guard of their own.
  std::string StopwordTable;  ///< Table names, each after a blank.
  std::vector<KvsStopEntry> stopwords;
  mutable std::shared_mutex stopword_guard;
  std::atomic<bool> have_stopwords = false;  ///< Lets look-ups in an empty list pass the guard by.

  // Ispell data.
  int32_t ispell_mode = 0;  ///< KvsIspellFlag bits.
  std::vector<KvsAffixRule> affixes;
  std::vector<KvsSpellWord> spells;
  int32_t ispell_lang_count = 0;  ///< The blocks in use of each of the three indexes.
  std::array<KvsLangIndex, kMaxLanguages> word_index;
  std::array<KvsLangIndex, kMaxLanguages> prefix_index;
  std::array<KvsLangIndex, kMaxLanguages> suffix_index;
  uint64_t ispell_edition = 1;  ///< Grows with each change of the data, which outdates what workers remember.
  std::string spell_host;

  // The database.
  std::optional<std::string> db_host;
  std::optional<std::string> db_name;
  std::optional<std::string> db_user;
  std::optional<std::string> db_password;
  int32_t db_port = 0;  ///< 0 is the client library's default.
  KvsDbType db_type = kDbUnknown;
  KvsDbMode DBMode = kModeSingle;
  bool use_locks = true;
  bool UseCRC32UrlId = false;

  // Restrictions of the URL set: six SQL fragments, and what a search of the cache files can apply.
  std::string category_limit;
  std::string lang_limit;
  std::string tag_limit;
  std::string status_limit;
  std::string url_limit;
  std::string time_limit;
  std::string cache_category_limit;
  std::string cache_tag_limit;
  int32_t site_limit = 0;

  // The cache-mode client. Guarded by kResourceWordLog.
  std::optional<std::string> LogdAddr;  ///< None: the client writes raw logs of its own.
  KvsFd logd_socket;
  KvsFd word_log_fd;
  KvsFd del_log_fd;

  // Logging and callbacks.
  int32_t syslog_facility = kDefaultSyslogFacility;
  int32_t log_level = kLogInfo;
  bool log_open = false;
  std::FILE* log_file = nullptr;
  KvsProgressFunc progress_func;
  KvsStatFunc stat_func;
  KvsReferrerFunc referrer_func;
  KvsLockFunc lock_func;
};

/// Whether `word` is within the configured limits of a word's length.
inline bool KvsHasWordLength(const KvsConfig& config, std::string_view word) {
  return std::ssize(word) >= config.MinWordLength && std::ssize(word) <= config.MaxWordLength;
}

/// Whether the words of link texts are stored and searched.
inline bool KvsUsesCrossWords(const KvsConfig& config) {
  return config.CrossWords && config.DBMode != kModeCache;
}

/// Records why loading stops, and returns the 1 with which the caller reports it.
inline int KvsSetConfigError(KvsConfig& config, std::string text) {
  config.error_text = std::move(text);
  return config.error = 1;
}

}  // namespace quorvant
