// The whole system as separate programs: a generated site, a database, the collector, indexers and the merge.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tests/support/collector.h"
#include "tests/support/mariadb.h"
#include "tests/support/nginx.h"
#include "tests/support/scripted_peer.h"

namespace quorvant {

/// Pages that all differ, linked from the root. Every hundredth is held back until Open, so that an indexer
/// cannot finish before a test has done to it what it means to.
class GatedSite {
 public:
  explicit GatedSite(int page_count);
  ~GatedSite() { Open(); }

  /// The word that only this page has. Every page has the word "common".
  static std::string OwnWord(int page);

  std::string Url(int page) const;
  std::set<std::string> Urls() const;
  const Nginx& server() const { return server_; }

  void Open() { open_ = true; }
  bool WaitForHeldRequests(int count) const;

 private:
  /// Returns the settings with which the web server passes the held pages on to them.
  std::string StartGates();

  int page_count_;
  std::atomic<bool> open_ = false;
  std::atomic<int> held_ = 0;
  TempDir root_;
  std::list<ScriptedPeer> gates_;
  Nginx server_;
};

class Installation {
 public:
  /// `mode` is the DBMode. The collector runs, and Merge does anything, only for "cache".
  Installation(const GatedSite& site, const std::string& mode,
               MariaDbServer& server = MariaDbServer::Shared());

  std::unique_ptr<Process> StartIndexer() const;
  std::unique_ptr<Process> StartMerge() const;

  /// These run to their end, and throw when the program fails. Merge rotates the logs first.
  void Index() const;
  void Merge();

  /// The pages whose rows say that they are indexed.
  std::set<std::string> IndexedUrls();

  /// The rating of each URL that is found.
  std::map<std::string, int> Search(const std::string& query) const;
  std::set<std::string> Find(const std::string& query) const;

  TempDir directory;
  TestDatabase database;
  const int collector_port = FreePort();
  std::optional<Collector> collector;

 private:
  std::string search_settings_;
};

}  // namespace quorvant
