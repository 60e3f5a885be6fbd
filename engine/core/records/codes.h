// Result codes, modes, flags and limits that more than one part of the engine knows. Their numbers are part
// of the interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvant {

/// The result of a storage operation (the first two) or of an indexing step.
enum KvsStatus : int {
  kDone = 1,
  kFailed = 2,  ///< The reason is the error text of the worker's database handle.
  kNothingDue = 3,
  kStopped = 4,  ///< Also the worker `state` that asks for the stop.
};

/// What a retriever returns in place of a length, and what a connection records as its `error`.
enum KvsNetCode : int {
  kNetError = -1,
  kNetTimeout = -2,
  kNetCannotConnect = -3,
  kNetUnknownHost = -4,
  kNetUnsupported = -5,
  kNetLimitReached = -6,
};

enum KvsDbMode : int {
  kModeSingle = 0,
  kModeMulti = 1,
  kModeCrc = 2,
  kModeWord2Url = 3,
  kModeCrcMulti = 4,
  kModeCache = 5,
};

/// Chooses the SQL dialect only: every connection is made through the MySQL client library.
enum KvsDbType : int {
  kDbUnknown = 0,
  kDbMsql = 1,
  kDbMysql = 2,
  kDbPgsql = 3,
  kDbSolid = 4,
  kDbOracle = 5,
  kDbIbase = 7,
  kDbMssql = 10,
  kDbSapdb = 11,
};

/// Bits of the `flags` of an indexing step. The configuration loader knows kFlagQueueStartUrls too.
enum KvsRunFlag : int {
  kFlagForce = 0x01,           ///< Fetch, parse and store even what has not changed.
  kFlagOrderByTime = 0x02,     ///< Take the URLs that have been due longest first.
  kFlagQueueStartUrls = 0x04,  ///< Queue each server entry's own URL and robots.txt.
  kFlagExpire = 0x08,          ///< With kFlagInit: make the restricted or listed URLs due.
  kFlagAddUrlList = 0x20,      ///< With kFlagInit: queue the lines of the URL list file.
  kFlagOrderByHops = 0x40,     ///< Take the URLs nearest to a start URL first.
  kFlagInit = 0x80,            ///< Only initialise the run.
  kFlagNoLocks = 0x100,        ///< With kFlagInit: send no table locks or transactions.
};

/// Bits of `ispell_mode`.
enum KvsIspellFlag : int { kIspellFromSql = 1, kIspellPrefixes = 2, kIspellFromServer = 4 };

enum KvsSearchMode : int { kSearchAll = 0, kSearchAny = 1, kSearchBool = 2, kSearchPhrase = 3 };

enum KvsWordMatch : int { kMatchWhole = 0, kMatchPrefix = 1, kMatchSubstring = 2, kMatchSuffix = 3 };

/// Bits of `track_flags`.
enum KvsTrackFlag : int { kTrackQueries = 1 };

enum KvsLogLevel : int { kLogError = 1, kLogWarning = 2, kLogInfo = 3, kLogExtra = 4, kLogDebug = 5 };

enum KvsLockCommand : int { kLock = 1, kUnlock = 2 };

/// What the lock callback guards. No two are ever held at once.
enum KvsResource : int {
  kResourceRobots = 16,
  kResourceTargets = 18,  ///< The cached targets, the link list and `have_targets`.
  kResourceHosts = 19,
  kResourceWordLog = 20,
};

inline constexpr size_t kMaxUrlLength = 126;
inline constexpr size_t kMaxLineLength = 5119;  ///< Of a line of a configuration file, list or peer.
inline constexpr size_t kMaxStoredWordLength = 32;
inline constexpr size_t kMaxLanguages = 16;
inline constexpr size_t kLanguageCodeLength = 2;
inline constexpr size_t kMaxWordinfoLength = 1023;

inline constexpr int32_t kHour = 3600;
inline constexpr int32_t kDay = 24 * kHour;
inline constexpr int32_t kWeek = 7 * kDay;
inline constexpr int32_t kDefaultReadTimeout = 30;
inline constexpr int32_t kDefaultDocTimeout = 90;
inline constexpr int32_t kDefaultMaxDocSize = 1048576;
inline constexpr int kDefaultSyslogFacility = 184;

}  // namespace quorvant
