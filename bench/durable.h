// The database server of the benchmarks.
#pragma once

#include "tests/support/mariadb.h"

namespace quorvant {

/// MariaDB as it comes: every commit waits for the disk. Starts on first use, in the main thread.
inline MariaDbServer& DurableServer() {
  static MariaDbServer server(/*durable=*/true);
  return server;
}

}  // namespace quorvant
