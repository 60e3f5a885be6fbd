#include "engine/index/fetch/answer.h"

#include <algorithm>
#include <string>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/url/content_types.h"
#include "engine/core/url/http_status.h"

namespace quorvant {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;

}  // namespace

bool KvsAnswer::Append(std::string_view bytes) {
  const size_t count = bytes.copy(Space().data(), room());
  size_ += count;
  return count == bytes.size();
}

bool KvsAnswer::AppendWhole(std::string_view bytes, size_t reserve) {
  return bytes.size() + reserve <= room() && Append(bytes);
}

bool KvsAnswer::AppendFile(int fd) {
  const ssize_t count = KvsReadFull(fd, Space());
  if (count > 0) Commit(static_cast<size_t>(count));
  return count >= 0;
}

void KvsAnswer::Commit(size_t count) { size_ += std::min(count, room()); }

int KvsAnswer::Finish() {
  if (!buffer_.empty()) buffer_[size_] = '\0';
  return static_cast<int>(size_);
}

int KvsAnswerWithText(KvsWorker& worker, std::string_view text) {
  KvsAnswer answer(worker);
  answer.Append(text);
  return answer.Finish();
}

int KvsAnswerWithStatus(KvsWorker& worker, int status) {
  return KvsAnswerWithText(worker, KvsFormat("HTTP/1.0 %d %s\r\n\r\n", status, KvsHttpStatusText(status)));
}

KvsLinkPage::KvsLinkPage(KvsWorker& worker, std::string_view opening, std::string_view closing)
    : answer_(worker), closing_(closing) {
  answer_.Append(opening);
}

bool KvsLinkPage::Add(std::string_view link) {
  full_ = full_ || !answer_.AppendWhole(link, closing_.size());
  return !full_;
}

int KvsLinkPage::Finish() {
  answer_.Append(closing_);
  return answer_.Finish();
}

std::string KvsContentTypeLine(const KvsConfig& config, std::string_view name) {
  const std::optional<std::string_view> type = KvsFindContentType(config, name);
  return type ? "Content-Type: " + std::string(*type) + "\r\n" : "";
}

std::string KvsLinkHost(std::string_view host, int port, int default_port) {
  return std::string(host) + (port == default_port ? "" : KvsFormat(":%d", port));
}

std::string KvsEscapeLinkName(std::string_view name) {
  return KvsPercentEncode(name, [](char c) {
    return KvsIsBlankOrControl(c) || KvsIsUrlSpecial(c) || static_cast<unsigned char>(c) >= kFirstNonAscii;
  });
}

bool KvsLeavesItsPath(const KvsUrl& url) {
  const bool ftp = KvsEqualsNoCase(url.schema, "ftp");
  if (!ftp && !KvsEqualsNoCase(url.schema, "http") && !KvsEqualsNoCase(url.schema, "https")) return false;
  const std::string whole = url.path + url.filename;
  std::string_view written = whole;
  if (!ftp) written = written.substr(0, written.find('?'));
  const std::string path = KvsUnescapePath(written);
  if (ftp && std::count(path.begin(), path.end(), '/') != std::count(written.begin(), written.end(), '/')) {
    return true;
  }
  std::string_view rest = path;
  while (const auto segment = KvsNextToken(rest, "/")) {
    if (*segment == "." || *segment == "..") return true;
  }
  return false;
}

std::string_view KvsRequestPath(std::string_view request) {
  std::string_view line = request.substr(0, request.find_first_of("\r\n"));
  KvsNextToken(line, " ");
  return KvsNextToken(line, " ").value_or("");
}

std::optional<std::string_view> KvsRequestModifiedSince(std::string_view request) {
  constexpr std::string_view kField = "If-Modified-Since: ";
  while (const auto line = KvsNextToken(request, "\r\n")) {
    if (KvsStartsWithNoCase(*line, kField)) return line->substr(kField.size());
  }
  return std::nullopt;
}

}  // namespace quorvant
