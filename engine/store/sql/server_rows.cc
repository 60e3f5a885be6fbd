/*
 * Loads server entries from an SQL table by means of one list that pairs column names with members
 * of KvsServer. The list gives both the column order of the SELECT and the decoding of its rows,
 * so position i of a row belongs to item i of the list. Each row is read into a fresh entry,
 * adjusted, and then registered in the order in which the database returns it.
 */
#include "engine/store/sql/server_rows.h"

#include <string>
#include <variant>

#include "engine/core/base/encodings.h"
#include "engine/core/db/db.h"
#include "engine/core/url/server_table.h"

namespace quorvant {
namespace {

struct Column {
  std::string_view name;
  // The type of the member selects the conversion. A member of a further type needs an alternative
  // here and an overload of Read.
  std::variant<std::string KvsServer::*, int32_t KvsServer::*, bool KvsServer::*> field;
};

// One line here is enough to load another column. Each name must exist in the table, or the whole
// statement fails.
constexpr Column kColumns[] = {
    {"rec_id", &KvsServer::rec_id},  // The registration numbers the entry anew.
    {"url", &KvsServer::url},
    {"period", &KvsServer::Period},
    {"tag", &KvsServer::Tag},
    {"category", &KvsServer::Category},
    {"charset", &KvsServer::CharSet},
    {"lang", &KvsServer::DefaultLang},
    {"basic_auth", &KvsServer::AuthBasic},
    {"proxy", &KvsServer::Proxy},
    {"proxy_port", &KvsServer::proxy_port},
    {"proxy_auth", &KvsServer::ProxyAuthBasic},
    {"maxhops", &KvsServer::MaxHops},
    {"gindex", &KvsServer::Index},
    {"follow", &KvsServer::Follow},
    {"deletebad", &KvsServer::DeleteBad},
    {"use_robots", &KvsServer::Robots},
    {"delete_no_srv", &KvsServer::DeleteNoServer},
    {"use_clones", &KvsServer::Clones},
    {"descweight", &KvsServer::DescWeight},
    {"keywordweight", &KvsServer::KeywordWeight},
    {"titleweight", &KvsServer::TitleWeight},
    {"bodyweight", &KvsServer::BodyWeight},
    {"urlweight", &KvsServer::UrlWeight},
    {"urlhostweight", &KvsServer::UrlHostWeight},
    {"urlpathweight", &KvsServer::UrlPathWeight},
    {"urlfileweight", &KvsServer::UrlFileWeight},
    {"correct_factor", &KvsServer::IspellCorrectFactor},
    {"incorrect_factor", &KvsServer::IspellIncorrectFactor},
    {"number_factor", &KvsServer::NumberFactor},
    {"alnum_factor", &KvsServer::AlnumFactor},
    {"max_net_errors", &KvsServer::MaxNetErrors},
    {"net_delay_time", &KvsServer::NetErrorDelayTime},
    {"read_timeout", &KvsServer::ReadTimeOut},
};

std::string Selection(std::string_view table) {
  std::string names;
  // The names are joined in list order, "rec_id,url,period" and so on, and ReadEntry counts on
  // that order.
  for (const Column& column : kColumns) names.append(names.empty() ? "" : ",").append(column.name);
  return "SELECT " + names + " FROM " + std::string(table) + " WHERE active=1";
}

void Read(const KvsDbRow& row, size_t column, std::string& field) { field = row[column]; }
void Read(const KvsDbRow& row, size_t column, int32_t& field) { field = row.Int(column); }
// Any number but 0 is true, so a stored 2 switches a flag on as 1 does.
void Read(const KvsDbRow& row, size_t column, bool& field) { field = row.Int(column) != 0; }

KvsServer ReadEntry(const KvsDbRow& row) {
  KvsServer server;
  for (size_t i = 0; i < std::size(kColumns); ++i) {
    // The visitor is compiled once for each type of member pointer, and overload resolution picks
    // the matching Read.
    std::visit([&](auto field) { Read(row, i, server.*field); }, kColumns[i].field);
  }
  // Cuts a longer code down; a shorter or empty one passes unchanged.
  server.DefaultLang = server.DefaultLang.substr(0, kLanguageCodeLength);
  // The column holds the plain text, and the entry its Base64 form.
  server.AuthBasic = KvsEncodeBase64(server.AuthBasic);
  return server;
}

}  // namespace

KvsStatus KvsReadServerTable(KvsWorker& worker, std::string_view table, int flags) {
  const KvsDbResult rows = KvsDbQuery(worker, Selection(table));
  // Tested before the first registration, so a failed statement leaves the configuration's entries
  // as they were.
  if (KvsDbFailed(worker.db)) return kFailed;
  for (const KvsDbRow& row : rows)
    KvsRegisterServer(*worker.config, ReadEntry(row), flags, kServerPrefix | kServerMatch);
  return kDone;
}

}  // namespace quorvant
