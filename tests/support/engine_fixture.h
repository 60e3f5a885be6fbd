// A configuration that is loaded from a text, with one worker on it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/base/files.h"
#include "engine/core/records/config.h"
#include "engine/core/records/worker.h"

namespace quorvant {

class TestEngine {
 public:
  /// Initialises the library and loads `text` as a configuration file. Throws when loading fails.
  /// The log is on at its most detailed level and goes to a file.
  explicit TestEngine(std::string_view text = "", int flags = 0);

  /// All that has been logged so far.
  std::string Log() const;

  KvsConfig config;
  KvsWorker worker{config, 0};

 private:
  KvsPrivateDirectory directory_;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> log_;
};

}  // namespace quorvant
