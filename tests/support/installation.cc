/*
 * Builds a site in which some pages are answered by scripted peers behind nginx, and runs the
 * indexer and merge programs on it against a test database. A held request is counted and then
 * waits for open_, so a test can wait for a number of held requests, disturb the indexer, and call
 * Open() to let it finish. Searches run inside the test program itself, through TestEngine, with
 * the settings that the indexer also gets.
 */
#include "tests/support/installation.h"

#include "engine/core/base/text.h"
#include "engine/engine.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

// The held pages are 99, 199, 299 and so on, so a site of fewer than 100 pages has none.
constexpr int kGateDistance = 100;
constexpr int kAllResults = 10'000;

std::string PagePath(int page) { return KvsFormat("/page%04d.html", page); }

// Page 7, for example, has the title "plain" and the body "common common common odd ownh", since 7
// % 5 is 2 and the loop includes its bound.
std::string PageText(int page) {
  std::string text = "<title>" + std::string(page % 3 == 0 ? "common" : "plain") + "</title><body>";
  for (int i = 0; i <= page % 5; ++i) text += "common ";
  return text + (page % 2 == 0 ? "even " : "odd ") + GatedSite::OwnWord(page) + "</body>";
}

void RequireSuccess(const std::unique_ptr<Process>& process) {
  const int status = process->Wait();
  Require(status == 0, "A program failed: " + process->Errors());
}

}  // namespace

// StartGates() runs while the members are being initialised. It uses page_count_, open_, held_ and
// gates_, so these must stay declared before server_.
GatedSite::GatedSite(int page_count) : page_count_(page_count), server_(root_.path(), StartGates()) {
  std::string links = "<body>";
  for (int page = 0; page < page_count; ++page) {
    root_.Write(PagePath(page), PageText(page));
    links += "<a href=\"" + PagePath(page) + "\"></a>\n";
  }
  root_.Write("index.html", links);
}

std::string GatedSite::StartGates() {
  std::string locations;
  for (int page = kGateDistance - 1; page < page_count_; page += kGateDistance) {
    const ScriptedPeer& gate = gates_.emplace_back([this, page](PeerConnection& peer) {
      peer.ReadRequest();
      // Counted before the wait, so that WaitForHeldRequests() sees requests that are still held.
      // The count does not go down when they are released.
      ++held_;
      WaitUntil([this] { return open_.load(); });
      peer.Send("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + PageText(page));
    });
    // The exact location takes precedence over the file of the same name that the constructor
    // writes under root_.
    locations += KvsFormat("location = %s { proxy_pass http://%s:%d; }\n", PagePath(page).c_str(), kLoopback,
                           gate.port());
  }
  return locations;
}

// Digits become letters from 'a' for 0, so page 120 has "ownbca".
std::string GatedSite::OwnWord(int page) {
  std::string word = "own";
  for (const char digit : std::to_string(page)) word += static_cast<char>(digit - '0' + 'a');
  return word;
}

std::string GatedSite::Url(int page) const { return server_.Url(PagePath(page)); }

std::set<std::string> GatedSite::Urls() const {
  std::set<std::string> urls;
  for (int page = 0; page < page_count_; ++page) urls.insert(Url(page));
  return urls;
}

bool GatedSite::WaitForHeldRequests(int count) const {
  return WaitUntil([&] { return held_ >= count; });
}

Installation::Installation(const GatedSite& site, const std::string& mode, MariaDbServer& server)
    : database(server),
      search_settings_(database.DbAddr() + "DBMode " + mode + "\nVarDir " + directory.path() + '\n') {
  if (mode == "cache") collector.emplace(directory.path(), collector_port);
  // Only the indexer's file names the collector and the site; search_settings_ stays without them
  // for Search().
  directory.Write("index.conf", search_settings_ + (collector ? collector->LogdAddr() : "") +
                                    "Robots no\nServer " + site.server().Url() + '\n');
}

std::unique_ptr<Process> Installation::StartIndexer() const {
  return std::make_unique<Process>(std::vector{BuiltProgram("examples/index"), directory / "index.conf"});
}

std::unique_ptr<Process> Installation::StartMerge() const {
  return std::make_unique<Process>(std::vector{BuiltProgram("examples/merge"), directory.path()});
}

void Installation::Index() const { RequireSuccess(StartIndexer()); }

void Installation::Merge() {
  if (!collector) return;
  collector->Rotate();
  RequireSuccess(StartMerge());
}

std::set<std::string> Installation::IndexedUrls() {
  const std::vector<std::string> urls = database.Lines("SELECT url FROM url WHERE status=200 AND hops>0");
  return {urls.begin(), urls.end()};
}

std::map<std::string, int> Installation::Search(const std::string& query) const {
  TestEngine engine(search_settings_);
  // All results must fit on one page, because the size of the map is compared with the total
  // below.
  engine.worker.page_size = kAllResults;
  const KvsResultPtr result(KvsRunSearch(engine.worker, query));
  Require(result != nullptr, "The search failed");
  std::map<std::string, int> ratings;
  for (const KvsDocument& document : result->docs) ratings[document.url] = document.rating;
  // The map keeps one entry for a URL, so a URL that occurs twice leaves it smaller than the
  // total.
  Require(std::ssize(ratings) == result->total, "A document is found twice");
  return ratings;
}

std::set<std::string> Installation::Find(const std::string& query) const {
  std::set<std::string> urls;
  for (const auto& [url, rating] : Search(query)) urls.insert(url);
  return urls;
}

}  // namespace quorvant
