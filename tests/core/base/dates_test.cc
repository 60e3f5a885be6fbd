#include "engine/core/base/dates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quorvant {
namespace {

constexpr int32_t kSunday = 784111777;  // 1994-11-06 08:49:37

struct Case {
  const char* text;
  int32_t expected;
};

TEST(Dates, ReadsTheThreeHttpForms) {
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kSunday}, {" \tSunday, 06-Nov-94 08:49:37 PST", kSunday},
      {"Sun Nov  6 08:49:37 1994", kSunday},      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Tue, 29-Feb-00 00:00:00 GMT", 951782400}, {"Thu, 31 Dec 2037 23:59:61 GMT", 2145916801},
  };
  for (const Case& c : cases) EXPECT_EQ(KvsParseHttpDate(c.text), c.expected) << c.text;
}

TEST(Dates, RefusesWhatIsNoDate) {
  for (const char* text :
       {"", "Sun,", "x 31 Dec 1969 23:00:00 GMT", "x 01 Jan 2038 00:00:00 GMT", "x 31 Apr 1998 00:00:00 GMT",
        "x 29 Feb 1999 00:00:00 GMT", "x 00 Jan 1999 00:00:00 GMT", "x 06 nov 1994 08:49:37 GMT",
        "x 06 Nox 1994 08:49:37 GMT", "x 06 Nov 1994 24:00:00 GMT", "x 06 Nov 1994 08:60:00 GMT",
        "x 06 Nov 1994 08:49:62 GMT", "x 06 Nov 1994 08:49:37"}) {
    EXPECT_EQ(KvsParseHttpDate(text), -1) << text;
  }
}

TEST(Dates, FormattingRoundTripsOverTheWholeRange) {
  EXPECT_EQ(KvsFormatHttpDate(kSunday), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(KvsFormatHttpDate(0), "");
  EXPECT_EQ(KvsFormatHttpDate(INT64_MAX), "");
  for (int64_t time = 1; time < 2145916800; time += 1000003) {
    ASSERT_EQ(KvsParseHttpDate(KvsFormatHttpDate(time)), time);
  }
}

TEST(Dates, ReadsMdtmReplies) {
  const Case cases[] = {
      {"213 19941106084937\r\n", kSunday}, {"213 19941037084937", kSunday}, {"213 19941306084937", -1},
      {"213 19940006084937", -1},          {"213 1994110608493", -1},       {"21", -1},
      {"213 20371299999999", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KvsParseMdtmReply(c.text), c.expected) << c.text;
}

TEST(Dates, ReadsPeriods) {
  const Case cases[] = {
      {" +3600 ", 3600},   {"1d12h", 129600},
      {"1h 30 M", 5400},   {"2m1s", 5184001},
      {"68y", 2144448000}, {"1d-1h", 82800},
      {"-5", -5},          {"", -1},
      {"1d5", -1},         {"5x", -1},
      {"1d ", -1},         {"69y", -1},
      {"68y1y", -1},       {"2147483647", INT32_MAX},
      {"2147483648", -1},  {"4294967297s", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(KvsParsePeriod(c.text), c.expected) << c.text;
}

TEST(Dates, PatternsKnowEachClassAndEndAfter256Positions) {
  EXPECT_TRUE(KvsMatchDatePattern("1Aaf :", "#@$&~:"));
  for (const char* text : {"xAaf :", "1aaf :", "1AAf :", "1Aag :", "1Aafx:", "1Aaf ", "1Aaf :x"}) {
    EXPECT_FALSE(KvsMatchDatePattern(text, "#@$&~:")) << text;
  }
  EXPECT_FALSE(KvsMatchDatePattern(std::string(300, '1'), std::string(300, '#')));
}

TEST(Dates, RewritesHttpDatesForSql) {
  EXPECT_EQ(KvsHttpDateToText("Sun, 06 Nov 1994 08:49:37 GMT"), "1994-11-06 08:49:37");
  EXPECT_EQ(KvsHttpDateToText("Sunday, 06-Nov-94 08:49:37 GMT"), "1994-11-06 08:49:37");
  EXPECT_EQ(KvsHttpDateToText("6 Foo 69"), "2069-00-06 ");
  EXPECT_EQ(KvsHttpDateToText(""), "1970-01-01 00:01");
  EXPECT_EQ(KvsHttpDateToText("x,"), "-00-00 ");
  EXPECT_EQ(KvsHttpDateToText("06 " + std::string(20, 'N') + " 1994"), std::nullopt);
}

TEST(Dates, TheClockCountsMilliseconds) {
  const int64_t start = KvsElapsedMilliseconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GE(KvsElapsedMilliseconds() - start, 5);
}

}  // namespace
}  // namespace quorvant
