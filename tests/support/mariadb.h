// A real database server, and a database of its own for each test.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ports.h"

struct st_mysql;

namespace quorvant {

class MariaDbServer {
 public:
  /// Unless it is `durable`, it does not wait for the disk, which is all the same to a test that kills no
  /// machine. `options` are given to the server at each start, after its own.
  explicit MariaDbServer(bool durable = false, std::vector<std::string> options = {});

  /// The one that the tests of a program share. It starts on first use, which must be in the main thread.
  static MariaDbServer& Shared();

  int port() const { return port_; }

  /// Ends it with SIGKILL, and starts it again on the same data and port.
  void Kill() { process_.reset(); }
  void Start();

 private:
  TempDir files_;
  int port_ = FreePort();
  bool durable_;
  std::vector<std::string> options_;
  std::optional<Process> process_;
};

/// A new database with the tables of sql/schema.sql.
class TestDatabase {
 public:
  using Rows = std::vector<std::vector<std::string>>;

  explicit TestDatabase(MariaDbServer& server = MariaDbServer::Shared());

  const std::string& name() const { return name_; }
  int port() const { return server_.port(); }

  /// Its URL, and the whole configuration line that names it, for a dialect.
  std::string Address(const std::string& type = "mysql") const;
  std::string DbAddr(const std::string& type = "mysql") const { return "DBAddr " + Address(type) + '\n'; }

  /// Runs statements on a connection of the test's own, and throws when one fails. NULL reads as "NULL".
  Rows Query(const std::string& statements);

  /// The rows with their cells joined by blanks.
  std::vector<std::string> Lines(const std::string& statement);

  /// The only row, likewise.
  std::string Value(const std::string& statement) { return Lines(statement).at(0); }

  /// From now on, notes the statements that other connections send to the server.
  void RecordStatements();

  /// Those noted since the last call, but for the one with which the engine sets a connection up.
  std::vector<std::string> Statements();

 private:
  void Connect();

  MariaDbServer& server_;
  std::string name_;
  std::unique_ptr<st_mysql, void (*)(st_mysql*)> handle_;
};

}  // namespace quorvant
