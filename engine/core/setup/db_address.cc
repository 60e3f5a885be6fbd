#include "engine/core/setup/db_address.h"

#include <utility>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr std::pair<std::string_view, KvsDbMode> kModes[] = {
    {"multi-crc", kModeCrcMulti}, {"crc-multi", kModeCrcMulti}, {"single", kModeSingle}, {"crc", kModeCrc},
    {"multi", kModeMulti},        {"word2url", kModeWord2Url},  {"cache", kModeCache},
};

constexpr std::pair<std::string_view, KvsDbType> kTypes[] = {
    {"msql", kDbMsql},   {"solid", kDbSolid}, {"oracle", kDbOracle}, {"mssql", kDbMssql},
    {"mysql", kDbMysql}, {"pgsql", kDbPgsql}, {"ibase", kDbIbase},   {"sapdb", kDbSapdb},
};

// The value of the first keyword that begins `word`, else the value 0.
template <typename Value, size_t kCount>
Value Lookup(const std::pair<std::string_view, Value> (&keywords)[kCount], std::string_view word) {
  for (const auto& [keyword, value] : keywords) {
    if (KvsStartsWithNoCase(word, keyword)) return value;
  }
  return {};
}

std::string DatabaseName(const KvsUrl& url, KvsDbType type) {
  if (type == kDbIbase) return url.path + url.filename;
  std::string_view path = url.path;
  return std::string(KvsNextToken(path, "/").value_or(url.path));
}

}  // namespace

KvsDbMode KvsParseDbMode(std::string_view word) { return Lookup(kModes, word); }

void KvsSetDbMode(KvsConfig& config, std::string_view word) { config.DBMode = KvsParseDbMode(word); }

KvsDbType KvsParseDbType(std::string_view scheme) { return Lookup(kTypes, scheme); }

KvsUrlResult KvsParseDbAddress(KvsConfig& config, std::string_view text) {
  KvsUrl url;
  if (const KvsUrlResult result = KvsSplitUrl(url, text); result != kUrlParsed) return result;
  config.db_host = url.hostname;
  config.db_type = KvsParseDbType(url.schema);
  config.db_name = DatabaseName(url, config.db_type);
  config.db_port = url.port;
  const size_t colon = url.auth.find(':');
  config.db_user = url.auth.substr(0, colon);
  if (colon != std::string::npos) config.db_password = url.auth.substr(colon + 1);
  return kUrlParsed;
}

}  // namespace quorvant
