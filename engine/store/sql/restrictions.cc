/*
 * Keeps the restrictions as ready SQL text in the configuration, one string for each kind. An
 * adding call extends the parenthesised list of its kind, and the join sets the strings one behind
 * the other. Every string is either empty or a complete clause that starts with " AND ", so the
 * join needs no separators and a kind that is not restricted adds nothing.
 */
#include "engine/store/sql/restrictions.h"

#include <cinttypes>

#include "engine/core/base/text.h"
#include "engine/core/db/dialect.h"
#include "engine/core/db/quote.h"
#include "engine/core/url/url.h"

namespace quorvant {
namespace {

/// Adds `item` to a list that ends in a closing parenthesis, or starts that list with `opening`.
int Extend(std::string& list, std::string_view opening, std::string_view separator, std::string_view item) {
  if (list.empty()) {
    list = opening;
  } else {
    // Takes the closing parenthesis off, to be put back behind the new item: " AND url.status IN
    // (200)" becomes " AND url.status IN (200,404)".
    list.pop_back();
    list += separator;
  }
  list.append(item).append(")");
  return 0;
}

int AddPattern(const KvsConfig& config, std::string& limit, const std::string& column,
               std::string_view pattern) {
  return Extend(limit, " AND (", " OR ", column + " LIKE " + KvsSqlLiteral(config.db_type, pattern));
}

std::string LikeOperand(const KvsConfig& config, const std::string& column) {
  return KvsDialectOf(config.db_type).like_needs_concatenation ? "(" + column + "||'')" : column;
}

/// The characters that stand for others in a LIKE pattern.
constexpr std::string_view kLikeWildcards = "%_";

/// The one site that `pattern` can match, 0 when that is not one: when the pattern has no scheme or host, or
/// a wildcard in them.
int32_t SiteOf(std::string_view pattern) {
  KvsUrl url;
  if (KvsSplitUrl(url, pattern) != 0 || url.schema.empty() || url.hostinfo.empty()) return 0;
  // Only the scheme and host are tested, so a wildcard in the path does no harm. A "_" in a host
  // name counts as a wildcard as well, and gives 0.
  if (KvsSiteRoot(url).find_first_of(kLikeWildcards) != std::string::npos) return 0;
  return static_cast<int32_t>(KvsSiteId(url));
}

}  // namespace

int KvsRestrictTag(KvsConfig& config, std::string_view tag) {
  // Assigned, while the SQL list grows: after two calls the list holds both tags and this field
  // the second.
  config.cache_tag_limit = tag;
  return AddPattern(config, config.tag_limit, LikeOperand(config, "url.tag"), tag);
}

int KvsRestrictStatus(KvsConfig& config, int32_t status) {
  return Extend(config.status_limit, " AND url.status IN (", ",", std::to_string(status));
}

int KvsRestrictUrl(KvsConfig& config, std::string_view pattern) {
  // Overwritten even by 0, so a later pattern without a single site also lifts the site of an
  // earlier one.
  config.site_limit = SiteOf(pattern);
  return AddPattern(config, config.url_limit, LikeOperand(config, "url.url"), pattern);
}

int KvsRestrictLang(KvsConfig& config, std::string_view lang) {
  return AddPattern(config, config.lang_limit, "url.lang", lang);
}

int KvsRestrictCategory(KvsConfig& config, std::string_view category) {
  config.cache_category_limit = category;
  // The wildcard goes into the SQL pattern alone: "01" also finds "0102" there, while the cache
  // field keeps "01".
  return AddPattern(config, config.category_limit, "url.category", std::string(category) + "%");
}

int KvsRestrictTime(KvsConfig& config, const KvsTimeLimit& range) {
  if (range.kind == kTimeBetween) {
    config.time_limit =
        KvsFormat(" AND (url.last_mod_time BETWEEN %" PRId64 " AND %" PRId64 ")", range.from, range.to);
  } else if (range.kind == kTimeAfter || range.kind == kTimeBefore) {
    // An open range leaves its bound out: kTimeAfter with `from` 100 starts at 101.
    config.time_limit =
        KvsFormat(" AND (url.last_mod_time%c%" PRId64 ")", range.kind == kTimeAfter ? '>' : '<', range.from);
  } else {
    return -1;
  }
  return 0;
}

int KvsResetRestrictions(KvsConfig& config) {
  // A new kind of restriction has to be added to this list and to KvsJoinRestrictions, or it would
  // outlive a reset or never reach a statement.
  for (std::string* limit :
       {&config.tag_limit, &config.status_limit, &config.url_limit, &config.lang_limit,
        &config.category_limit, &config.time_limit, &config.cache_tag_limit, &config.cache_category_limit}) {
    limit->clear();
  }
  config.site_limit = 0;
  return 0;
}

int KvsResetUrlRestriction(KvsConfig& config) {
  config.url_limit.clear();
  config.site_limit = 0;
  return 0;
}

std::string KvsJoinRestrictions(const KvsConfig& config, KvsLimitOrder order) {
  std::string text = config.tag_limit;
  text += order == KvsLimitOrder::kSearch ? config.status_limit + config.url_limit
                                          : config.url_limit + config.status_limit;
  text += config.lang_limit;
  // With kWithoutTime, a configuration that is restricted by time alone gives an empty text, just
  // like one without restrictions.
  if (order != KvsLimitOrder::kWithoutTime) text += config.time_limit;
  return text + config.category_limit;
}

}  // namespace quorvant
