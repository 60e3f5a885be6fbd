#include "engine/index/fetch/news.h"

#include <optional>
#include <string>

#include "engine/core/base/text.h"
#include "engine/core/url/http_status.h"
#include "engine/index/fetch/answer.h"

namespace quorvant {
namespace {

constexpr int kNntpPort = 119;
constexpr int kMessageIdField = 4;  // Behind number, subject, author and date.

enum Reply : int {
  kGroupSelected = 211,
  kListFollows = 215,
  kArticleFollows = 220,
  kArticleExists = 223,
  kOverviewFollows = 224,
};

/// Commands and lines. After the first failure, which stays in the connection's `error`, nothing more is
/// sent or read, so that a fetch needs to check only once, at its end.
class Dialogue {
 public:
  /// Of a line that is longer than `line_limit`, at least so much is kept.
  Dialogue(KvsConnection& server, size_t line_limit) : server_(server), line_limit_(line_limit) {}

  /// The last line read, with its line end.
  std::string_view line() const { return line_; }

  bool ReadLine() {
    line_.clear();
    while (server_.error == 0) {
      if (KvsReadLine(server_, server_.timeout) < 0) break;
      if (line_.size() <= line_limit_) line_ += server_.buffer;
      if (server_.buffer.ends_with('\n')) return true;
    }
    if (server_.error == 0) server_.error = kNetError;
    return false;
  }

  /// The code of the reply, 0 when none came.
  int Ask(const std::string& command) {
    if (server_.error == 0) KvsSendString(server_, command + "\r\n");
    return ReadLine() ? KvsToInt(line_) : 0;
  }

  /// The next line of the data that a reply announced; none at its closing period.
  std::optional<std::string_view> NextDataLine() {
    if (!ReadLine() || line_ == ".\r\n" || line_ == ".\n") return std::nullopt;
    return line().substr(line_.starts_with("..") ? 1 : 0);
  }

 private:
  KvsConnection& server_;
  size_t line_limit_;
  std::string line_;
};

struct NewsFetch {
  KvsWorker& worker;
  Dialogue dialogue;
  KvsNewsScheme scheme;
  std::string root;  ///< The server's URL, with the slash.
  bool conditional;
};

void AddLink(KvsLinkPage& page, const std::string& prefix, std::string_view name) {
  if (!name.empty()) page.Add("<A HREF=\"" + prefix + std::string(name) + "\"></A>\n");
}

std::string_view Before(std::string_view text, std::string_view delimiters) {
  return text.substr(0, text.find_first_of(delimiters));
}

/// Empty for a field that is empty or missing.
std::string_view OverviewField(std::string_view line, int index) {
  for (; index > 0; --index) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return "";
    line.remove_prefix(tab + 1);
  }
  return Before(line, "\t\r\n");
}

int FetchGroupList(NewsFetch& fetch) {
  KvsLinkPage page(fetch.worker);
  if (fetch.dialogue.Ask("list") != kListFollows) return page.Finish();
  while (const auto line = fetch.dialogue.NextDataLine()) AddLink(page, fetch.root, Before(*line, " \r\n"));
  return page.Finish();
}

int FetchOverview(NewsFetch& fetch, const std::string& group) {
  if (fetch.dialogue.Ask("group " + group) != kGroupSelected)
    return KvsAnswerWithStatus(fetch.worker, kHttpNotFound);
  struct {
    int code, count, first, last;
  } reply{};
  std::string_view words = fetch.dialogue.line();
  for (int* number : {&reply.code, &reply.count, &reply.first, &reply.last}) {
    *number = KvsToInt(KvsNextToken(words, kWhiteSpace).value_or(""));
  }

  KvsLinkPage page(fetch.worker);
  if (fetch.dialogue.Ask(KvsFormat("xover %d-%d", reply.first, reply.last)) != kOverviewFollows) {
    return page.Finish();
  }
  while (const auto line = fetch.dialogue.NextDataLine()) {
    if (fetch.scheme == KvsNewsScheme::kNntp) {
      AddLink(page, fetch.root + group + '/', OverviewField(*line, 0));
    } else if (const std::string_view id = OverviewField(*line, kMessageIdField); id.starts_with('<')) {
      AddLink(page, fetch.root, Before(id.substr(1), ">"));
    }
  }
  return page.Finish();
}

/// The reader of an answer splits its header at a lone CR too.
bool PassesForStatusLine(std::string_view line) {
  return KvsStartsWithNoCase(line, "HTTP/") || KvsFindNoCase(line, "\rHTTP/") != std::string_view::npos;
}

/// Copies the header and the empty line behind it, for which room is kept: without it the body's lines
/// would pass for header lines. Returns whether a body follows.
bool CopyArticleHeader(Dialogue& dialogue, KvsAnswer& answer) {
  constexpr std::string_view kDefaultType = "Content-Type: text/plain\r\n";
  constexpr std::string_view kEmptyLine = "\r\n";
  bool typed = false;
  std::optional<std::string_view> line;
  while ((line = dialogue.NextDataLine()) && line != kEmptyLine && line != "\n") {
    if (PassesForStatusLine(*line)) continue;
    const bool with_type = typed || KvsStartsWithNoCase(*line, "Content-Type:");
    if (answer.AppendWhole(*line, kEmptyLine.size() + (with_type ? 0 : kDefaultType.size())))
      typed = with_type;
  }
  if (!typed) answer.AppendWhole(kDefaultType, kEmptyLine.size());
  // LF, CR, LF would not count as an empty line.
  answer.Append(answer.text().ends_with(kEmptyLine) ? line.value_or(kEmptyLine) : "\n");
  return line.has_value();
}

/// `article` is a message id in angle brackets, or a number in the current group.
int FetchArticle(NewsFetch& fetch, const std::string& article) {
  if (fetch.conditional) {
    const bool exists = fetch.dialogue.Ask("stat " + article) == kArticleExists;
    return KvsAnswerWithStatus(fetch.worker, exists ? kHttpNotModified : kHttpNotFound);
  }
  if (fetch.dialogue.Ask("article " + article) != kArticleFollows) {
    return KvsAnswerWithStatus(fetch.worker, kHttpNotFound);
  }
  KvsAnswer answer(fetch.worker);
  answer.Append("HTTP/1.0 200 OK\r\n");
  if (CopyArticleHeader(fetch.dialogue, answer)) {
    while (const auto line = fetch.dialogue.NextDataLine()) answer.AppendWhole(*line);
  }
  return answer.Finish();
}

int FetchPath(NewsFetch& fetch, std::string path) {
  if (path.starts_with('/')) path.erase(0, 1);
  if (fetch.scheme == KvsNewsScheme::kNews && path.find('@') != std::string::npos) {
    return FetchArticle(fetch, '<' + path + '>');
  }
  if (path.ends_with('/')) path.pop_back();
  if (path.empty() || path == "/") return FetchGroupList(fetch);
  const size_t slash = path.find('/');
  if (fetch.scheme == KvsNewsScheme::kNews || slash == std::string::npos) return FetchOverview(fetch, path);
  fetch.dialogue.Ask("group " + path.substr(0, slash));
  return FetchArticle(fetch, path.substr(slash + 1));
}

int Fetch(KvsWorker& worker, KvsNewsScheme scheme, std::string_view request, std::string_view host,
          int port) {
  KvsConnection server = KvsOpenHttpSocket(worker, host, port, worker.read_timeout);
  return server.socket ? KvsReadNews(worker, server, scheme, request) : server.error;
}

}  // namespace

int KvsFetchNews(KvsWorker& worker, std::string_view request, std::string_view host, int port) {
  return Fetch(worker, KvsNewsScheme::kNews, request, host, port);
}

int KvsFetchNntp(KvsWorker& worker, std::string_view request, std::string_view host, int port) {
  return Fetch(worker, KvsNewsScheme::kNntp, request, host, port);
}

int KvsReadNews(KvsWorker& worker, KvsConnection& server, KvsNewsScheme scheme, std::string_view request) {
  const std::string prefix = scheme == KvsNewsScheme::kNews ? "news://" : "nntp://";
  NewsFetch fetch{.worker = worker,
                  .dialogue = Dialogue(server, worker.doc_buffer.size()),
                  .scheme = scheme,
                  .root = prefix + KvsLinkHost(server.hostname, server.port, kNntpPort) + '/',
                  .conditional = KvsRequestModifiedSince(request).has_value()};
  fetch.dialogue.ReadLine();  // The greeting.
  fetch.dialogue.Ask("mode reader");
  const int length = FetchPath(fetch, std::string(KvsUntilNul(KvsRequestPath(request))));
  if (server.error != 0) return server.error;
  KvsSendString(server, "quit\r\n");
  return length;
}

}  // namespace quorvant
