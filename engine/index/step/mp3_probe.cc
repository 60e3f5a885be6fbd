#include "engine/index/step/mp3_probe.h"

#include <string>
#include <string_view>

#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/http.h"
#include "engine/index/fetch/http_header.h"
#include "engine/index/parse/mp3_tags.h"

namespace quorvant {
namespace {

constexpr std::string_view kHeadRange = "0-256";  // A version 2 tag opens the file.
constexpr std::string_view kTailRange = "-128";   // A version 1 tag closes it.
constexpr size_t kMaxTagPageLength = 400;

/// `header` without the line end that makes its last line an empty one.
std::string_view WithoutEmptyLine(std::string_view header) {
  header.remove_suffix(header.ends_with("\r\n") ? 2 : 1);
  return header;
}

int FetchRange(KvsStep& step, const KvsPeer& peer, std::string_view range) {
  std::string request(WithoutEmptyLine(step.request_text));
  request.append("Range: bytes=").append(range).append("\r\n\r\n");
  return KvsFetchHttp(step.worker, request, peer.host, peer.port);
}

/// Keeps the header in the document buffer, and adds the type and the body of the page.
int AnswerWithPage(KvsStep& step, const KvsHttpHeader& header, std::string_view page) {
  step.mp3_used = true;
  step.mp3_total = header.range_total;
  step.stored_type = header.content_type;
  KvsAnswer answer(step.worker);
  answer.Commit(WithoutEmptyLine({step.worker.doc_buffer.data(), header.header_length}).size());
  answer.Append("Content-Type: text/html\r\n\r\n");
  answer.Append(page.substr(0, kMaxTagPageLength));
  return answer.Finish();
}

}  // namespace

std::optional<int> KvsProbeMp3(KvsStep& step, const KvsPeer& peer) {
  for (const std::string_view range : {kHeadRange, kTailRange}) {
    const int size = FetchRange(step, peer, range);
    if (size == kNetError) break;
    if (size < 0) return size;
    const auto header = KvsParseHttpHeader({step.worker.doc_buffer.data(), static_cast<size_t>(size)});
    if (!header) return size;
    if (header->status == kClassOk) break;
    if (header->status != kClassPartial) return size;

    const KvsMp3Text tag = KvsMp3TagToHtml(header->body);
    if (tag.content == KvsMp3Content::kTag || range == kTailRange)
      return AnswerWithPage(step, *header, tag.html);
    if (tag.content == KvsMp3Content::kOther) break;
  }
  return std::nullopt;
}

}  // namespace quorvant
