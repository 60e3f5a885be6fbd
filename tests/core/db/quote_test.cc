/*
 * Checks quoting in two steps: the escaped text by itself, against fixed strings and the client
 * library, and then whole literals that are stored on a live server and read back. The second step
 * runs through server modes that treat backslashes differently.
 */
#include "engine/core/db/quote.h"

#include <gtest/gtest.h>
#include <mysql.h>

#include <string>

#include "engine/core/db/db.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

// The zero byte is included. The counter is an int because a char cannot reach 256.
std::string EveryByte() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

TEST(Quoting, FollowsTheDatabaseType) {
  for (const KvsDbType type : {kDbUnknown, kDbMsql, kDbPgsql, kDbSolid}) {
    EXPECT_EQ(KvsQuoteSqlText(type, "a'b\\c\"\n"), "a\\'b\\\\c\"\n") << type;
  }
  for (const KvsDbType type : {kDbOracle, kDbIbase, kDbMssql, kDbSapdb}) {
    EXPECT_EQ(KvsQuoteSqlText(type, "a'b\\c\"\n"), "a''b\\c\"\n") << type;
  }
}

TEST(Quoting, AgreesWithTheClientLibraryForMysql) {
  ASSERT_EQ(mysql_library_init(0, nullptr, nullptr), 0);
  const std::string text = EveryByte();
  // Escaping at most doubles the text and adds a terminator: 2 * 256 + 1 = 513 bytes. The returned
  // length leaves out the terminator.
  std::string expected(2 * text.size() + 1, '\0');
  expected.resize(mysql_escape_string(expected.data(), text.data(), text.size()));
  EXPECT_EQ(KvsQuoteSqlText(kDbMysql, text), expected);
}

using Literals = SqlTest;

TEST_F(Literals, HostileTextComesBackUnchangedWhateverTheServersDefault) {
  const std::string texts[] = {"x\\' or 1=1 -- ", "ends in \\", "''",       "\xBF' or 1=1 #",
                               "\xD0\\'",         "pad  ",      EveryByte()};
  // DEFAULT comes last, so the server is left in its default mode.
  for (const std::string server_mode : {"'NO_BACKSLASH_ESCAPES'", "''", "DEFAULT"}) {
    Rows("SET GLOBAL sql_mode=" + server_mode);
    for (const KvsDbType type : {kDbMysql, kDbPgsql, kDbOracle}) {
      config.db_type = type;
      // A new global mode reaches only sessions opened later, so the worker has to connect again.
      KvsDbDisconnect(worker.db);
      for (const std::string& text : texts) {
        const std::string literal = KvsSqlLiteral(type, text);
        KvsDbExecute(worker, "DELETE FROM qtrack");
        // The second row exposes a literal that breaks out of its quotes: with `or 1=1` in force
        // both rows would match, not one.
        KvsDbExecute(worker, "INSERT INTO qtrack VALUES ('other',0,0),(" + literal + ",0,0)");
        const KvsDbResult rows = KvsDbQuery(worker, "SELECT qwords FROM qtrack WHERE qwords=" + literal);
        EXPECT_EQ(rows.size(), 1U) << server_mode << ' ' << type << ' ' << KvsDbMessage(worker.db);
        EXPECT_EQ(KvsDbCell(rows, 0, 0), text);
      }
    }
  }
}

}  // namespace
}  // namespace quorvant
