#include "engine/index/fetch/exec.h"

#include <cstdio>

#include "engine/core/base/child.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/records/log.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/file.h"

namespace quorvant {
namespace {

std::optional<std::string> TakeQuery(std::string& filename) {
  const size_t mark = filename.find('?');
  if (mark == filename.npos) return std::nullopt;
  std::string query = filename.substr(mark + 1);
  filename.resize(mark);
  return query;
}

}  // namespace

int KvsFetchExec(KvsWorker& worker, const KvsDocument& /*document*/, KvsUrl& url) {
  const std::optional<std::string> query = TakeQuery(url.filename);
  std::string shown = url.path + url.filename;
  // The URL names a file, so a bare name is not looked up in PATH.
  KvsCommand command = {{(url.path.empty() ? "./" : "") + shown}};
  KvsAnswer answer(worker);
  if (url.schema == "exec" && query) {
    command.arguments.push_back(*query);
    shown += ' ' + *query;
  } else if (url.schema == "cgi") {
    command.environment = {"QUERY_STRING=" + query.value_or(""), "REQUEST_METHOD=GET"};
    if (!url.filename.starts_with("nph-")) answer.Append("HTTP/1.0 200 OK\r\n");
  }
  command.output_limit = answer.room();

  KvsLogForWorker(worker, kLogDebug, "Starting program '%s'", shown.c_str());
  const KvsChildResult result = KvsRunChild(command);
  if (result.failure != KvsChildFailure::kNone) {
    const std::string reason = KvsSystemError(result.error);
    std::printf("error=%s\n", reason.c_str());
    return KvsAnswerWithText(
        worker, KvsFormat("HTTP/1.0 %d %s\r\n\r\n", KvsStatusOfError(result.error), reason.c_str()));
  }
  answer.Append(result.output);
  return answer.Finish();
}

}  // namespace quorvant
