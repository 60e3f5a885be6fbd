/*
 * Renders table rows and the engine's statements as plain lines that a test can compare.
 */
#include "tests/support/sql_fixture.h"

#include <ctime>

namespace quorvant {

SqlTest::Texts SqlTest::Rows(const std::string& statement) {
  Texts lines;
  for (const Texts& cells : database.Query(statement)) {
    std::string& line = lines.emplace_back();
    for (const std::string& cell : cells) line += cell + '|';
    // Drops the bar behind the last cell: "a|b|" becomes "a|b".
    line.pop_back();
  }
  return lines;
}

SqlTest::Texts SqlTest::Sent(const std::function<void()>& operation) {
  database.RecordStatements();
  const std::time_t start = std::time(nullptr);
  operation();
  Texts statements = database.Statements();
  // The operation may span several seconds, and a statement may hold any of them. From 1000 to
  // 1002, the numbers 1002, 1001 and 1000 are all replaced.
  for (std::time_t second = std::time(nullptr); second >= start; --second) {
    const std::string digits = std::to_string(second);
    for (std::string& statement : statements) {
      for (size_t at = 0; (at = statement.find(digits, at)) != std::string::npos;)
        statement.replace(at, digits.size(), "TIME");
    }
  }
  return statements;
}

}  // namespace quorvant
