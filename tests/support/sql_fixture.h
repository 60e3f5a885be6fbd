// A test of storage: a worker on a database of its own, and a second connection to look into it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine_fixture.h"
#include "tests/support/mariadb.h"

namespace quorvant {

class SqlTest : public testing::Test {
 protected:
  using Texts = std::vector<std::string>;

  SqlTest() { worker.db.retry_pause = {}; }

  /// Runs a statement on the second connection. The cells of each row are joined by "|".
  Texts Rows(const std::string& statement);

  /// The statements that the engine sends during `operation`, with "TIME" for the current time.
  Texts Sent(const std::function<void()>& operation);

  TestDatabase database;
  TestEngine engine{database.DbAddr()};
  KvsConfig& config = engine.config;
  KvsWorker& worker = engine.worker;
};

}  // namespace quorvant
