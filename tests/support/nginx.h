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

/// A certificate authority of a test's own, which the engine trusts while this lives: it is named by
/// SSL_CERT_FILE, which a configuration reads at its first HTTPS fetch.
class TestAuthority {
 public:
  TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;
  ~TestAuthority();

  /// The settings of an nginx server block with a certificate of this authority for `names`, such as
  /// "IP:127.0.0.1,DNS:localhost". Each call makes a new one.
  std::string ServerSettings(const std::string& names) const;

 private:
  TempDir files_;
};

}  // namespace quorvant
