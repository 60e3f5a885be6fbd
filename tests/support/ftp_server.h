// Real FTP servers, which serve a directory to anonymous users.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ports.h"
#include "tests/support/temp_dir.h"

namespace quorvant {

enum class FtpProgram { kVsftpd, kPyftpdlib };

std::ostream& operator<<(std::ostream& stream, FtpProgram program);

class FtpServer {
 public:
  /// With `idle_seconds` the server hangs up on a client that has been silent for so long. `more` is added to
  /// the settings of vsftpd, or run in the body of pyftpdlib's handler class, where it may define methods.
  explicit FtpServer(FtpProgram program, int idle_seconds = 300, const std::string& more = "");

  int port() const { return port_; }

  /// What is served.
  const TempDir& files() const { return files_; }

  /// The path under which the server knows `name`, a file of files() or a directory with its slash.
  std::string Path(const std::string& name = "") const { return root_ + name; }
  std::string Url(const std::string& name = "") const;

  /// pyftpdlib only: the command lines that it has been sent, in their order.
  std::vector<std::string> Commands() const;

  /// pyftpdlib only: from now on it answers the command `line` with `reply` and does nothing else, as a real
  /// server that is busy or failing; after a reply of 421 it hangs up.
  void Refuse(const std::string& line, const std::string& reply);

 private:
  TempDir files_;
  TempDir settings_;
  std::string root_ = "/";
  std::string refusals_;
  int port_ = FreePort();
  std::optional<Process> process_;
};

}  // namespace quorvant
