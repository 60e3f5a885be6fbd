// A real news server: sn, as scripts/packages unpacks it.
#pragma once

#include <optional>
#include <string>

#include "tests/support/ports.h"

namespace quorvant {

class NewsServer {
 public:
  /// The number of the first article of each group.
  static constexpr int kFirstArticle = 10;

  NewsServer();

  int port() const { return port_; }

  /// The URL of `name` under `scheme`, which is "news" or "nntp".
  std::string Url(const std::string& scheme, const std::string& name = "") const;

  void AddGroup(const std::string& group);

  /// `id` has no angle brackets. `body` is as on the wire, without its last line end.
  void Post(const std::string& group, const std::string& id, const std::string& subject,
            const std::string& body);

 private:
  /// A command of the shell that finds the server's programs and its spool.
  std::string Command(const std::string& command) const;

  TempDir spool_;
  TempDir scratch_;
  int port_ = FreePort();
  std::optional<Process> process_;
};

}  // namespace quorvant
