#include "engine/index/fetch/ftp.h"

#include <algorithm>
#include <string>

#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/net/connection.h"
#include "engine/core/url/content_types.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/ftp_client.h"

namespace quorvant {
namespace {

constexpr std::string_view kLoginRefused = "HTTP/1.1 401 OK\r\n\r\n  ";
constexpr std::string_view kForbidden = "HTTP/1.1 403 OK\r\n\r\n";
constexpr std::string_view kNotModified = "HTTP/1.1 304 OK\r\n\r\n";
constexpr std::string_view kUnavailable = "HTTP/1.1 503 OK\r\n\r\n";

int FailureCode(const KvsConnection& control) { return control.error < 0 ? control.error : kNetError; }

/// The result of a command that failed. A server that hangs up has said nothing about the document. One that
/// refuses it for now (class 4) will have it again, but not one whose transfer the document buffer cut short:
/// the refusal that ends that transfer would come on every visit.
int AnswerFailure(KvsWorker& worker) {
  const KvsConnection& control = worker.ftp;
  if (control.error <= 0 || !control.connected) return FailureCode(control);
  const bool cut_short = control.data->buffer.size() >= worker.doc_buffer.size();
  return KvsAnswerWithText(worker,
                           control.error == kFtpTransientRefusal && !cut_short ? kUnavailable : kForbidden);
}

/// `directory` is the path as the server knows it, and `path` as the links are to begin.
int FetchDirectory(KvsWorker& worker, std::string_view path, std::string_view directory) {
  KvsConnection& control = worker.ftp;
  if (KvsFTPChangeDir(control, directory) < 0 ||
      KvsFTPList(control, *control.data, path, "", worker.doc_buffer.size()) < 0) {
    return AnswerFailure(worker);
  }
  KvsAnswer answer(worker);
  answer.Append("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><body>");
  answer.Append(control.data->buffer);
  answer.Append("</body></html>");
  return answer.Finish();
}

int AnswerWithFile(KvsWorker& worker, std::optional<std::string_view> type, int32_t modified,
                   std::string_view body) {
  KvsAnswer answer(worker);
  answer.Append("HTTP/1.1 200 OK\r\n");
  if (type) answer.Append("Content-Type: " + std::string(*type) + "\r\n");
  answer.Append("Last-Modified: " + KvsFormatHttpDate(std::max(modified, 0)) + "\r\n\r\n");
  answer.Append(body);
  return answer.Finish();
}

/// `name` is the file's path as the server knows it.
int FetchFile(KvsWorker& worker, const KvsFtpRequest& request, std::string_view name) {
  KvsConnection& control = worker.ftp;
  const int32_t modified = KvsFTPModTime(control, name);
  // Whatever the server replied, the file may be there: only its silence stops the fetch.
  if (control.error != 0 || !control.connected) return FailureCode(control);
  if (modified > 0 && modified == request.last_mod_time) return KvsAnswerWithText(worker, kNotModified);
  if (request.head) return AnswerWithFile(worker, "text/html", modified, "");
  if (KvsFTPRetrieve(control, *control.data, name, worker.doc_buffer.size()) < 0) {
    return AnswerFailure(worker);
  }
  return AnswerWithFile(worker, KvsFindContentType(*worker.config, request.filename), modified,
                        control.data->buffer);
}

bool IsLoggedIn(const KvsConnection& control, const KvsFtpRequest& request) {
  return control.connected && control.hostname == request.host && control.port == request.port &&
         control.user == request.user;
}

/// `name` is the path and the file name as the server knows them.
int Fetch(KvsWorker& worker, const KvsFtpRequest& request, std::string_view name) {
  KvsConnection& control = worker.ftp;
  for (bool may_repeat = true;; may_repeat = false) {
    if (!control.connected && KvsFTPConnect(*worker.config, control, request.host, request.port, request.user,
                                            request.password, control.timeout) < 0) {
      // A busy server (421 Too many users) refuses for now, and its documents must stay.
      return control.error == kFtpPermanentRefusal ? KvsAnswerWithText(worker, kLoginRefused)
                                                   : FailureCode(control);
    }
    const int result = request.filename.empty() ? FetchDirectory(worker, request.path, name)
                                                : FetchFile(worker, request, name);
    const bool server_hung_up = result == kNetError && !control.connected;
    if (!server_hung_up || !may_repeat) return result;
  }
}

}  // namespace

int KvsFetchFtp(KvsWorker& worker, const KvsFtpRequest& request) {
  const std::string name = KvsUnescapePath(std::string(request.path).append(request.filename));
  // No command can ask for it, so the server can have no such document, and is not to be troubled.
  if (!KvsFTPCanCarry(name)) return KvsAnswerWithText(worker, kForbidden);
  KvsConnection& control = worker.ftp;
  control.timeout = worker.read_timeout;
  if (!IsLoggedIn(control, request)) {
    // A former server that is slow to say goodbye must not use up this document's time.
    KvsSetDeadline(control, worker.read_timeout);
    KvsFTPQuit(control);
  }
  KvsSetDeadline(control, worker.doc_timeout);
  const int result = Fetch(worker, request, name);
  control.deadline = 0;
  for (KvsConnection* connection : {&control, control.data.get()}) std::string().swap(connection->buffer);
  return result;
}

}  // namespace quorvant
