#include "engine/index/fetch/file.h"

#include <sys/stat.h>

#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/url/content_types.h"
#include "engine/core/url/http_status.h"
#include "engine/index/fetch/answer.h"

namespace quorvant {
namespace {

int AnswerWithError(KvsWorker& worker) { return KvsAnswerWithStatus(worker, KvsStatusOfError(errno)); }

std::string LinkTo(const std::string& directory, const std::string& name) {
  std::string target = KvsEscapeLinkName(name);
  struct stat status {};
  if (stat((directory + name).c_str(), &status) == 0 && S_ISDIR(status.st_mode)) target += '/';
  return KvsFormat("<A HREF=\"%s\">%s</A>\n", target.c_str(), target.c_str());
}

int AnswerWithDirectory(KvsWorker& worker, const std::string& written, const std::string& local) {
  if (!written.ends_with('/')) {
    return KvsAnswerWithText(worker,
                             KvsFormat("HTTP/1.0 %d %s\r\nLocation: file:%s/\r\n\r\n", kHttpMovedPermanently,
                                       KvsHttpStatusText(kHttpMovedPermanently), written.c_str()));
  }
  const auto names = KvsListDirectory(local);
  if (!names) return AnswerWithError(worker);
  KvsLinkPage page(worker, "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<HTML><BODY>\n");
  for (const std::string& name : *names) {
    if (!page.Add(LinkTo(local, name))) break;
  }
  return page.Finish();
}

int AnswerWithFile(KvsWorker& worker, const std::string& written, const std::string& local, time_t modified) {
  // Should the file have become a FIFO meanwhile, the worker does not wait for a writer.
  const KvsFd file = KvsOpenFile(local, O_RDONLY | O_NONBLOCK);
  if (!file) return AnswerWithError(worker);
  KvsAnswer answer(worker);
  answer.Append("HTTP/1.0 200 OK\r\n" + KvsContentTypeLine(*worker.config, written) +
                "Last-Modified: " + KvsFormatHttpDate(modified) + "\r\n\r\n");
  return answer.AppendFile(file.get()) ? answer.Finish() : AnswerWithError(worker);
}

}  // namespace

int KvsFetchFile(KvsWorker& worker, std::string_view request) {
  const std::string written(KvsRequestPath(request));
  const std::string local = KvsUnescapePath(written);
  // The server table and the filters have passed the path as it was written, not what it decodes to.
  if (KvsHasDotDot(local) || local.find('\0') != local.npos)
    return KvsAnswerWithStatus(worker, kHttpForbidden);

  struct stat status {};
  if (stat(local.c_str(), &status) != 0) return AnswerWithError(worker);
  if (S_ISDIR(status.st_mode)) return AnswerWithDirectory(worker, written, local);
  if (!S_ISREG(status.st_mode)) return KvsAnswerWithStatus(worker, kHttpForbidden);
  const int32_t since = KvsParseHttpDate(KvsRequestModifiedSince(request).value_or(""));
  if (since != kNoTime && status.st_mtime <= since) return KvsAnswerWithStatus(worker, kHttpNotModified);
  return AnswerWithFile(worker, written, local, status.st_mtime);
}

int KvsStatusOfError(int error) {
  if (error == ENOENT) return kHttpNotFound;
  return error == EACCES ? kHttpForbidden : kHttpServerError;
}

bool KvsHasDotDot(std::string_view path) {
  while (const auto segment = KvsNextToken(path, "/")) {
    if (*segment == "..") return true;
  }
  return false;
}

}  // namespace quorvant
