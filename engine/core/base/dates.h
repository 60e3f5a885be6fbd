// Dates and periods. A time is seconds since 1970 in universal time; only the years 1970 to 2037 are valid.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

/// What the parsers give for a text that is no valid time or period.
inline constexpr int32_t kNoTime = -1;

/// Reads a date in the form of RFC 1123, RFC 850 or asctime. The weekday and the zone are not examined.
int32_t KvsParseHttpDate(std::string_view text);

/// Reads an FTP reply such as "213 19941106084937".
int32_t KvsParseMdtmReply(std::string_view reply);

/// Reads a number of seconds, or a sum such as "1d12h" with the units s, M (minutes), h, d, m (30 days) and
/// y (365 days). A period that does not fit in 32 bits is unreadable.
int32_t KvsParsePeriod(std::string_view text);

/// The time of a broken-down universal time. Only year and month are checked: 31 April is 1 May.
int32_t KvsTmToUnixTime(const std::tm& fields);

/// Whether `text` fits `pattern`, where "#" is a digit, "@" a capital, "$" a small letter, "&" a hexadecimal
/// digit, "~" a blank or a digit, and "*" all the rest.
bool KvsMatchDatePattern(std::string_view text, std::string_view pattern);

/// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the locale; empty for time 0.
std::string KvsFormatHttpDate(int64_t time);

/// 1 to 12 for exactly "Jan" to "Dec", else 0.
int KvsMonthFromName(std::string_view name);

/// An RFC 1123 or RFC 850 date as "1994-11-06 08:49:37", unchecked. None when a field is too long.
std::optional<std::string> KvsHttpDateToText(std::string_view date);

/// A steady clock. Only the difference of two readings means anything.
int64_t KvsElapsedMilliseconds();

}  // namespace quorvant
