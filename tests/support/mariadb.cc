/*
 * Sets up a MariaDB data directory, runs the server on it, and gives each TestDatabase a numbered
 * database and a connection of its own. Query() is the path for all statements: it connects when
 * needed, so a TestDatabase can go on after its server was killed and started again.
 * RecordStatements() and Statements() use the server's general log, from which the test's own
 * connection is excluded.
 */
#include "tests/support/mariadb.h"

#include <mysql.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "engine/core/base/text.h"

namespace quorvant {
namespace {

std::vector<std::string> CommandFor(const char* program, const TempDir& files,
                                    std::vector<std::string> options) {
  // These go before the caller's options because --no-defaults is only accepted as the first one.
  options.insert(options.begin(),
                 {program, "--no-defaults", "--datadir=" + files / "data", "--tmpdir=" + files.path(),
                  "--innodb-log-file-size=48M", "--skip-name-resolve"});
  // The server refuses to run as root unless it is told to by name.
  if (geteuid() == 0) options.emplace_back("--user=root");
  return options;
}

void AppendRows(MYSQL* handle, TestDatabase::Rows& rows) {
  const std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> result(mysql_store_result(handle),
                                                                mysql_free_result);
  // A statement without a result set, such as CREATE, has nothing to append.
  if (!result) return;
  while (MYSQL_ROW cells = mysql_fetch_row(result.get())) {
    // The lengths hold for the current row only, so they are fetched for each. They also keep
    // cells whole that contain zero bytes.
    const unsigned long* lengths = mysql_fetch_lengths(result.get());
    std::vector<std::string>& row = rows.emplace_back();
    for (unsigned i = 0; i < mysql_num_fields(result.get()); ++i) {
      row.push_back(cells[i] != nullptr ? std::string(cells[i], lengths[i]) : "NULL");
    }
  }
}

}  // namespace

MariaDbServer::MariaDbServer(bool durable, std::vector<std::string> options)
    : durable_(durable), options_(std::move(options)) {
  const RunResult install = RunProgram(
      CommandFor("mariadb-install-db", files_,
                 {"--auth-root-authentication-method=normal", "--skip-test-db", "--debug-no-sync"}));
  Require(install.status == 0, "Can't set MariaDB up: " + install.output + install.errors);
  Start();
}

MariaDbServer& MariaDbServer::Shared() {
  static MariaDbServer server;
  return server;
}

void MariaDbServer::Start() {
  // Logging to a table is what lets Statements() read the general log with a SELECT.
  std::vector<std::string> options = {"--socket=" + files_ / "socket", "--bind-address=127.0.0.1",
                                      KvsFormat("--port=%d", port_), "--log-output=TABLE",
                                      "--innodb-use-native-aio=0"};
  if (!durable_) {
    // With the value 2 the log is still written to the system at each commit, only not flushed to
    // the disk, so commits outlast a SIGKILL of the server but not a crash of the machine.
    options.insert(options.end(), {"--innodb-flush-log-at-trx-commit=2", "--innodb-file-per-table=0",
                                   "--innodb-flush-method=nosync", "--debug-no-sync"});
  }
  // The last value of a repeated option counts, so the caller's can replace those above.
  options.insert(options.end(), options_.begin(), options_.end());
  process_.emplace(CommandFor("mariadbd", files_, std::move(options)));
  // A server that has ended stops this wait early, and WaitForPort() then throws with its output.
  WaitUntil([&] {
    return !process_->Running() || process_->Errors().find("ready for connections") != std::string::npos;
  });
  WaitForPort(*process_, port_);
}

TestDatabase::TestDatabase(MariaDbServer& server) : server_(server), handle_(nullptr, mysql_close) {
  static int made = 0;
  const std::string name = KvsFormat("test%d", ++made);
  // name_ is still empty here, because Connect() would otherwise select a database that does not
  // exist yet. Once it is set, a new connection selects it by itself. The general log is switched
  // off in case an earlier test left it on.
  Query("SET GLOBAL general_log=0; CREATE DATABASE " + name + "; USE " + name);
  name_ = name;
  Query(std::string(KvsTrimSetRight(ReadFile(SourceFile("sql/schema.sql")), kWhiteSpace)));
}

std::string TestDatabase::Address(const std::string& type) const {
  return KvsFormat("%s://root@%s:%d/%s/", type.c_str(), kLoopback, port(), name_.c_str());
}

void TestDatabase::Connect() {
  handle_.reset(mysql_init(nullptr));
  // Runs on every new connection. sql_log_off keeps the statements of this one out of the general
  // log.
  mysql_options(handle_.get(), MYSQL_INIT_COMMAND, "SET NAMES binary, sql_log_off=1");
  if (mysql_real_connect(handle_.get(), kLoopback, "root", nullptr, name_.empty() ? nullptr : name_.c_str(),
                         port(), nullptr, CLIENT_MULTI_STATEMENTS) == nullptr) {
    throw std::runtime_error(std::string("Can't connect to MariaDB: ") + mysql_error(handle_.get()));
  }
}

TestDatabase::Rows TestDatabase::Query(const std::string& statements) {
  if (!handle_ || mysql_ping(handle_.get()) != 0) Connect();
  Rows rows;
  // Zero means that a result is at hand, -1 that there are no more, and a positive value that a
  // statement failed. The rows of all statements are gathered in one list.
  int status = mysql_real_query(handle_.get(), statements.data(), statements.size()) != 0 ? 1 : 0;
  for (; status == 0; status = mysql_next_result(handle_.get())) AppendRows(handle_.get(), rows);
  if (status > 0) throw std::runtime_error(statements.substr(0, 200) + ": " + mysql_error(handle_.get()));
  return rows;
}

std::vector<std::string> TestDatabase::Lines(const std::string& statement) {
  std::vector<std::string> lines;
  for (const std::vector<std::string>& row : Query(statement)) {
    std::string& line = lines.emplace_back(row.at(0));
    for (size_t i = 1; i < row.size(); ++i) line += ' ' + row[i];
  }
  return lines;
}

void TestDatabase::RecordStatements() { Query("TRUNCATE mysql.general_log; SET GLOBAL general_log=1"); }

std::vector<std::string> TestDatabase::Statements() {
  // The TRUNCATE makes the next call begin with an empty log, and it adds no rows to the lines
  // returned.
  return Lines(
      "SELECT argument FROM mysql.general_log WHERE command_type='Query' AND argument NOT LIKE 'SET NAMES%';"
      "TRUNCATE mysql.general_log");
}

}  // namespace quorvant
