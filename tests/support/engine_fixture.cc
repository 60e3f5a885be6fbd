/*
 * Sets up an engine from a configuration text written to its own directory, with the log file and
 * debug level in place before loading so that messages from the load are kept.
 */
#include "tests/support/engine_fixture.h"

#include <stdexcept>

#include "engine/core/records/log.h"
#include "engine/core/setup/lifecycle.h"
#include "engine/core/setup/loader.h"

namespace quorvant {

TestEngine::TestEngine(std::string_view text, int flags)
    : log_(std::fopen((directory_.path() + "/log").c_str(), "we"), std::fclose) {
  KvsInitEngine();
  config.log_file = log_.get();
  KvsEnableLog(config, false);
  KvsChangeLogLevel(config, kLogDebug);
  const std::string path = directory_.path() + "/engine.conf";
  if (!KvsWriteFile(path, {text, "\n"}) || KvsReadConfigFile(config, path, 0, flags) != 0) {
    throw std::runtime_error("The configuration does not load: " + config.error_text);
  }
}

std::string TestEngine::Log() const {
  // Lines still in the stream's buffer would be missing from the file.
  std::fflush(log_.get());
  return KvsReadFile(directory_.path() + "/log").value();
}

}  // namespace quorvant
