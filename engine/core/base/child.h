// The one way in which the engine runs another program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant {

struct KvsCommand {
  /// The program, then its arguments. A name without a slash is looked up in PATH.
  std::vector<std::string> arguments = {};
  /// "NAME=value" entries that the child gets on top of this process's environment, which is not changed.
  std::vector<std::string> environment = {};
  /// The child's standard input; none gives it an empty one. The child need not read it.
  std::optional<std::string_view> input = {};
  /// How much of the child's standard output is collected before the pipe is closed on it. None leaves the
  /// child this process's own standard output.
  std::optional<size_t> output_limit = {};
};

enum class KvsChildFailure { kNone, kInputPipe, kOutputPipe, kStart };

struct KvsChildResult {
  KvsChildFailure failure = KvsChildFailure::kNone;
  int error = 0;  ///< The system's error number behind `failure`.
  std::string output = {};
};

/// The arguments that run `script` in the system's command processor. `parameters` become its positional
/// parameters: they reach it as data, whatever they hold.
std::vector<std::string> KvsShellArguments(std::string script, std::vector<std::string> parameters = {});

/// Runs the command and waits for it; its exit status is not examined. The child inherits no descriptor
/// but the three standard ones. Safe from several threads, and never raises SIGPIPE in the caller.
KvsChildResult KvsRunChild(const KvsCommand& command);

}  // namespace quorvant
