/*
 * Runs addresses and mode words through two parsers and compares what they report. The address
 * cases start from a fresh config, so a field that a refused address leaves unset shows in the
 * result.
 */
#include "engine/core/setup/db_address.h"

#include <gmock/gmock.h>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

TEST(DbAddress, FillsTheDatabaseFieldsOrNone) {
  const struct {
    std::string text;
    KvsUrlResult result;
    const char* fields;
  } cases[] = {
      {"pgsql://user:a:b@host/db/more/", kUrlParsed, "3 user a:b host 0 db"},
      {"MySQL5://user@host:3307/db/", kUrlParsed, "2 user - host 3307 db"},
      {"ibase://host/var/db/x.gdb", kUrlParsed, "7  - host 0 /var/db/x.gdb"},
      {"mssql://host/", kUrlParsed, "10  - host 0 /"},
      {"", kUrlParsed, "0  -  0 "},
      {"mysql:host/db/", kUrlMalformed, "0 - - - 0 -"},
      {"mysql://" + std::string(119, 'h'), kUrlTooLong, "0 - - - 0 -"},
  };
  for (const auto& test : cases) {
    KvsConfig config;
    EXPECT_EQ(KvsParseDbAddress(config, test.text), test.result) << test.text;
    // A field that was not set prints as "-", while one set to an empty string prints as nothing.
    // So "7  - host" has two blanks: the user is empty and the password is absent.
    EXPECT_EQ(KvsFormat("%d %s %s %s %d %s", config.db_type, config.db_user.value_or("-").c_str(),
                        config.db_password.value_or("-").c_str(), config.db_host.value_or("-").c_str(),
                        config.db_port, config.db_name.value_or("-").c_str()),
              test.fields);
  }
}

TEST(DbAddress, TheKeywordThatBeginsAWordGivesTheMode) {
  // "cach" falls one letter short of a keyword and gives 0, while a longer word such as "cached"
  // still counts.
  const std::pair<const char*, int> cases[] = {{"multi-crc", 4}, {"CRC-multi", 4}, {"crc", 2},
                                               {"multiple", 1},  {"word2url", 3},  {"cached", 5},
                                               {"cach", 0}};
  for (const auto& [word, mode] : cases) EXPECT_EQ(KvsParseDbMode(word), mode) << word;
}

}  // namespace
}  // namespace quorvant
