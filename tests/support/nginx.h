// A real web server.
#pragma once

#include <optional>
#include <string>

#include "tests/support/ports.h"

namespace quorvant {

class Nginx {
 public:
  /// Serves `root`. `settings` go into the server block, and `listen_options`, such as "ssl", behind its
  /// port.
  explicit Nginx(const std::string& root, const std::string& settings = "",
                 const std::string& listen_options = "");

  int port() const { return port_; }

  /// The http URL of `path`, which begins with a slash.
  std::string Url(const std::string& path = "/") const;

  /// A line a request: method, target, status, then the Authorization, Proxy-Authorization,
  /// If-Modified-Since and Range fields, with "-" for one that was not sent.
  std::string AccessLog() const { return files_.Read("access.log"); }

  void Stop() { process_.reset(); }

 private:
  TempDir files_;
  int port_ = FreePort();
  std::optional<Process> process_;
};

}  // namespace quorvant
