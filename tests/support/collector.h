// The real log collector.
#pragma once

#include <functional>
#include <string>

#include "tests/support/ports.h"

namespace quorvant {

class Collector {
 public:
  /// Starts it in `directory`, where it makes "raw" if need be, and waits until it listens. Port 0 is a free
  /// one.
  explicit Collector(const std::string& directory, int port = 0, const std::function<void()>& prepare = {});

  int port() const { return port_; }
  Process& process() { return process_; }

  /// The configuration line that names it.
  std::string LogdAddr() const;

  /// Waits until `text` stands `count` times in its log.
  bool WaitForLine(const std::string& text, size_t count = 1);

  /// Waits until every client has left, has the logs rotated, and waits for that.
  void Rotate();

  /// Sends SIGTERM and returns the exit status.
  int Stop();

 private:
  size_t Count(const std::string& text) const;

  int port_;
  Process process_;
};

}  // namespace quorvant
