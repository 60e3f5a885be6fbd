#include "engine/core/base/dates.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <utility>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kSpaces = " \t\r\n\v\f";
constexpr int kTmBaseYear = 1900;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2037;

constexpr int64_t kSecondsAMinute = 60;
constexpr int64_t kSecondsAnHour = 60 * kSecondsAMinute;
constexpr int64_t kSecondsADay = 24 * kSecondsAnHour;

constexpr std::array kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array kWeekdays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

constexpr std::pair<char, int64_t> kPeriodUnits[] = {
    {'s', 1},
    {'M', kSecondsAMinute},
    {'h', kSecondsAnHour},
    {'d', kSecondsADay},
    {'m', 30 * kSecondsADay},
    {'y', 365 * kSecondsADay},
};

// A form of the date behind the weekday, and the offsets of its fields.
struct DateForm {
  std::string_view pattern;
  size_t day, month, year, year_digits, clock;
};

constexpr DateForm kDateForms[] = {
    {"## @$$ #### ##:##:## *", 0, 3, 7, 4, 12},  // RFC 1123
    {"##-@$$-## ##:##:## *", 0, 3, 7, 2, 10},    // RFC 850
    {"@$$ ~# ##:##:## ####*", 4, 0, 16, 4, 7},   // asctime
};

bool FitsPatternChar(char c, char wanted) {
  switch (wanted) {
    case '#':
      return KvsIsDigit(c);
    case '@':
      return c >= 'A' && c <= 'Z';
    case '$':
      return c >= 'a' && c <= 'z';
    case '&':
      return KvsIsHexDigit(c);
    case '~':
      return c == ' ' || KvsIsDigit(c);
    default:
      return c == wanted;
  }
}

int NumberAt(std::string_view text, size_t offset, size_t digits = 2) {
  return KvsToInt(text.substr(offset, digits));
}

int FullYear(int two_digits) {
  const int year = kTmBaseYear + two_digits;
  return year < kFirstYear ? year + 100 : year;
}

int32_t ReadDate(std::string_view text, const DateForm& form) {
  constexpr int kLastLeapSecond = 61;
  const int written_year = NumberAt(text, form.year, form.year_digits);
  const int year = form.year_digits == 2 ? FullYear(written_year) : written_year;
  const int month = KvsMonthFromName(text.substr(form.month, 3));

  std::tm fields{};
  fields.tm_year = year - kTmBaseYear;
  fields.tm_mon = month - 1;
  fields.tm_mday = NumberAt(text, form.day);
  fields.tm_hour = NumberAt(text, form.clock);
  fields.tm_min = NumberAt(text, form.clock + 3);
  fields.tm_sec = NumberAt(text, form.clock + 6);
  const bool exists = (std::chrono::year(year) / month / fields.tm_mday).ok() && fields.tm_hour < 24 &&
                      fields.tm_min < 60 && fields.tm_sec <= kLastLeapSecond;
  return exists ? KvsTmToUnixTime(fields) : kNoTime;
}

// Takes a signed number, and the white space around it, off `rest`.
std::optional<int32_t> TakeNumber(std::string_view& rest) {
  rest = KvsTrimSetLeft(rest, kSpaces);
  if (KvsMatchDatePattern(rest, "+#*")) rest.remove_prefix(1);
  int32_t number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  if (error != std::errc()) return std::nullopt;
  rest = KvsTrimSetLeft(rest.substr(end - rest.data()), kSpaces);
  return number;
}

}  // namespace

bool KvsMatchDatePattern(std::string_view text, std::string_view pattern) {
  constexpr size_t kMaxPositions = 256;
  for (size_t i = 0; i < kMaxPositions; ++i) {
    if (i == pattern.size()) return i == text.size();
    if (pattern[i] == '*') return true;
    if (i == text.size() || !FitsPatternChar(text[i], pattern[i])) return false;
  }
  return false;
}

int32_t KvsTmToUnixTime(const std::tm& fields) {
  if (fields.tm_year < kFirstYear - kTmBaseYear || fields.tm_year > kLastYear - kTmBaseYear) return kNoTime;
  if (fields.tm_mon < 0 || fields.tm_mon >= std::ssize(kMonths)) return kNoTime;
  const std::chrono::sys_days first =
      std::chrono::year(kTmBaseYear + fields.tm_year) / (fields.tm_mon + 1) / 1;
  const int64_t days = first.time_since_epoch().count() + fields.tm_mday - 1;
  const int64_t time =
      days * kSecondsADay + fields.tm_hour * kSecondsAnHour + fields.tm_min * kSecondsAMinute + fields.tm_sec;
  return std::in_range<int32_t>(time) ? static_cast<int32_t>(time) : kNoTime;
}

int32_t KvsParseHttpDate(std::string_view text) {
  text = KvsTrimSetLeft(text, kSpaces);
  const size_t blank = text.find(' ');
  if (blank == kNone) return kNoTime;
  text.remove_prefix(blank + 1);
  for (const DateForm& form : kDateForms) {
    if (KvsMatchDatePattern(text, form.pattern)) return ReadDate(text, form);
  }
  return kNoTime;
}

int32_t KvsParseMdtmReply(std::string_view reply) {
  constexpr size_t kCodeLength = 4;
  const std::string_view digits = reply.substr(std::min(kCodeLength, reply.size()));
  if (!KvsMatchDatePattern(digits, "##############*")) return kNoTime;
  std::tm fields{};
  fields.tm_year = NumberAt(digits, 0, 4) - kTmBaseYear;
  fields.tm_mon = NumberAt(digits, 4) - 1;
  fields.tm_mday = NumberAt(digits, 6);
  fields.tm_hour = NumberAt(digits, 8);
  fields.tm_min = NumberAt(digits, 10);
  fields.tm_sec = NumberAt(digits, 12);
  return KvsTmToUnixTime(fields);
}

int32_t KvsParsePeriod(std::string_view text) {
  int64_t sum = 0;
  for (bool first = true; first || !text.empty(); first = false) {
    const std::optional<int32_t> number = TakeNumber(text);
    if (!number) return kNoTime;
    if (text.empty()) return first ? *number : kNoTime;
    const auto* unit = std::ranges::find(kPeriodUnits, text.front(), &std::pair<char, int64_t>::first);
    if (unit == std::end(kPeriodUnits)) return kNoTime;
    sum += *number * unit->second;
    if (!std::in_range<int32_t>(sum)) return kNoTime;
    text.remove_prefix(1);
  }
  return static_cast<int32_t>(sum);
}

std::string KvsFormatHttpDate(int64_t time) {
  const std::time_t seconds = time;
  std::tm fields{};
  if (time == 0 || gmtime_r(&seconds, &fields) == nullptr) return {};
  constexpr size_t kMaxLength = 34;
  std::string text =
      KvsFormat("%s, %02d %s %lld %02d:%02d:%02d GMT", kWeekdays[fields.tm_wday], fields.tm_mday,
                kMonths[fields.tm_mon], static_cast<long long>(fields.tm_year) + kTmBaseYear, fields.tm_hour,
                fields.tm_min, fields.tm_sec);
  return text.size() <= kMaxLength ? text : "";
}

int KvsMonthFromName(std::string_view name) {
  const auto* month = std::find(kMonths.begin(), kMonths.end(), name);
  return month == kMonths.end() ? 0 : static_cast<int>(month - kMonths.begin()) + 1;
}

std::optional<std::string> KvsHttpDateToText(std::string_view date) {
  constexpr std::string_view kSeparators = " -";
  constexpr size_t kMaxFieldLength = 20;  // With the separators behind it.
  if (date.empty()) return "1970-01-01 00:01";
  if (const size_t comma = date.find(','); comma != kNone)
    date.remove_prefix(std::min(comma + 2, date.size()));

  std::array<std::string, 4> fields;
  date = KvsTrimSetLeft(date, kSeparators);
  for (std::string& field : fields) {
    const size_t before = date.size();
    field = KvsNextToken(date, kSeparators).value_or("");
    date = KvsTrimSetLeft(date, kSeparators);
    if (before - date.size() > kMaxFieldLength) return std::nullopt;
  }
  auto& [day, month, year, clock] = fields;
  if (year.size() == 2) year.insert(0, year.front() > '6' ? "19" : "20");
  return KvsFormat("%s-%02i-%02i %s", year.c_str(), KvsMonthFromName(month), KvsToInt(day), clock.c_str());
}

int64_t KvsElapsedMilliseconds() {
  const auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

}  // namespace quorvant
