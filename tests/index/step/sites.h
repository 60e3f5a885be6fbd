// The two kinds of web site that the tests of the indexing step crawl.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/crawl.h"
#include "tests/support/nginx.h"
#include "tests/support/scripted_peer.h"

namespace quorvant {

inline std::string Link(const std::string& target) { return "<a href=\"" + target + "\">link</a> "; }

inline std::string Html(const std::string& body) { return "<html><body>" + body + "</body></html>"; }

/// Files behind nginx.
class Site {
 public:
  explicit Site(const std::string& settings = "") : server(root.path(), settings) {}

  /// Each write is dated a minute after the last, so that the server can tell that the file has changed.
  void Put(const std::string& name, const std::string& contents) {
    std::filesystem::last_write_time(root.Write(name, contents), clock_ += std::chrono::minutes(1));
  }

  std::string Url(const std::string& name = "") const { return server.Url('/' + name); }
  std::string ServerLine() const { return "Server " + Url() + '\n'; }

  TempDir root;
  Nginx server;

 private:
  std::filesystem::file_time_type clock_ =
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
};

inline std::string Ok(const std::string& body, const std::string& type = "text/html") {
  return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n" + body;
}

inline std::string Redirect(const std::string& location) {
  return "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\n\r\n";
}

/// Gives any bytes as the answer to a request target, and 404 to the rest. It also serves as a proxy.
class CannedSite {
 public:
  void Set(const std::string& target, const std::string& answer) {
    const std::lock_guard lock(mutex_);
    answers_[target] = answer;
  }

  /// Those that came since the last call.
  std::vector<std::string> Requests() {
    const std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
  }

  int Port() const { return peer_.port(); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }
  std::string Url(const std::string& name = "") const { return "http://" + Host() + '/' + name; }
  std::string ServerLine() const { return "Server " + Url() + '\n'; }

 private:
  void Serve(PeerConnection& client) {
    const std::string request = client.ReadRequest();
    const size_t start = request.find(' ') + 1;
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const auto found = answers_.find(request.substr(start, request.find(' ', start) - start));
    client.Send(found != answers_.end() ? found->second : "HTTP/1.0 404 Not Found\r\n\r\n");
  }

  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> requests_;
  ScriptedPeer peer_{[this](PeerConnection& client) { Serve(client); }};
};

/// A column for Crawl::Row: the hours until the row is due again.
inline const std::string kHoursToWait = "round((next_index_time-unix_timestamp())/3600)";

}  // namespace quorvant
