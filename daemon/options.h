// The daemon's command line.
#pragma once

#include <optional>
#include <string>

#include "engine/core/base/log_records.h"

namespace quorvant {

struct KvsDaemonOptions {
  std::string prefix = "./";         ///< The working directory, with a slash at its end.
  int port = kDefaultCollectorPort;  ///< From 1 to 65535.
};

/// None when the usage text is due.
std::optional<KvsDaemonOptions> KvsParseOptions(int argc, char** argv);

void KvsPrintUsage();

}  // namespace quorvant
