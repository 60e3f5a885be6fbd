// Child processes of a test, and waiting for what they do.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorvant {

/// The path of a program of this build, such as "bin/quorvant" or "examples/index".
std::string BuiltProgram(const std::string& name);

/// The path of a file of the source tree.
std::string SourceFile(const std::string& name);

/// Polls `condition` until it holds; false when the time is up first.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(60));

/// A program in a process group of its own, which is killed when the object, or the thread that made it,
/// goes.
class Process {
 public:
  /// The program is looked up in PATH and in the system's sbin. `prepare` runs in the child before it starts.
  explicit Process(std::vector<std::string> arguments, const std::function<void()>& prepare = {});
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t id() const { return id_; }
  void Signal(int number);
  bool Running();

  /// The exit status, or 128 plus the signal that ended it. Throws when it has not ended in time.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120));

  /// What it has written to each stream so far.
  std::string Output() const { return files_.Read("output"); }
  std::string Errors() const { return files_.Read("errors"); }

  /// Its largest resident size so far, in MiB; 0 once it has ended.
  double PeakMemory() const;

 private:
  TempDir files_;
  pid_t id_ = 0;
  std::optional<int> status_;
};

struct RunResult {
  int status;
  std::string output;
  std::string errors;
};

/// Runs a program to its end.
RunResult RunProgram(std::vector<std::string> arguments,
                     std::chrono::seconds limit = std::chrono::seconds(600));

/// Runs a command of the shell that has to succeed, and returns its standard output.
std::string Shell(const std::string& command);

}  // namespace quorvant
