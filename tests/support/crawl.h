// An indexer and a search on a database of their own, for tests that go from end to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {

class Crawl {
 public:
  /// Loads `text` as an indexer does, behind the line that names the database.
  explicit Crawl(std::string_view text);

  /// Indexes until nothing is due and returns the number of steps. The first call initialises the run.
  /// Throws when a step fails.
  int Run(int flags = 0);

  /// Makes every URL due, and runs again.
  int Revisit(int flags = 0);

  /// The URLs of the documents that a search finds, sorted.
  std::vector<std::string> Find(std::string_view query);

  /// Columns of the URL's row, joined by blanks; "no row" when it has none.
  std::string Row(const std::string& url, const std::string& columns = "status");

  /// The URLs of all rows, sorted.
  std::vector<std::string> Urls();

  TestDatabase database;
  TestEngine engine;

 private:
  bool initialised_ = false;
};

/// Crawl::Find for any worker.
std::vector<std::string> FindUrls(KvsWorker& worker, std::string_view query);

}  // namespace quorvant
