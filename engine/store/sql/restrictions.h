// Restrictions of the URL set that maintenance, target selection and search work on. Values of one kind are
// alternatives; a URL must pass every kind. They belong to the configuration, and take no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"

namespace quorvant {

enum KvsTimeKind : int { kTimeBefore = -1, kTimeAfter = 1, kTimeBetween = 2 };

/// A range of modification times.
struct KvsTimeLimit {
  int32_t kind = 0;  ///< A KvsTimeKind.
  int64_t from = 0;
  int64_t to = 0;  ///< For kTimeBetween only, which includes both ends.
};

/// Each adds a value and returns 0. Texts are unquoted LIKE patterns, and are quoted for the database type
/// that is configured by then; a category also takes those that begin with it. A search of the cache files
/// sees only the last tag, the last category and the site of the last URL pattern; a pattern with a wildcard
/// in its scheme or host gives it no site, and so every site.
int KvsRestrictTag(KvsConfig& config, std::string_view tag);
int KvsRestrictStatus(KvsConfig& config, int32_t status);
int KvsRestrictUrl(KvsConfig& config, std::string_view pattern);
int KvsRestrictLang(KvsConfig& config, std::string_view lang);
int KvsRestrictCategory(KvsConfig& config, std::string_view category);

/// Replaces the time restriction and returns 0. An unknown kind changes nothing and gives -1.
int KvsRestrictTime(KvsConfig& config, const KvsTimeLimit& range);

/// Lifts every restriction. Returns 0.
int KvsResetRestrictions(KvsConfig& config);

/// Lifts the URL patterns, and the site that they set for a search of the cache files. Returns 0.
int KvsResetUrlRestriction(KvsConfig& config);

/// Which restrictions a statement carries, and in what order.
enum class KvsLimitOrder {
  kWithoutTime,  ///< Tag, URL, status, language, category.
  kWithTime,     ///< Tag, URL, status, language, time, category.
  kSearch,       ///< Tag, status, URL, language, time, category.
};

/// The " AND ..." clauses on the table `url` that go behind a WHERE condition. Empty when nothing is
/// restricted.
std::string KvsJoinRestrictions(const KvsConfig& config, KvsLimitOrder order);

}  // namespace quorvant
