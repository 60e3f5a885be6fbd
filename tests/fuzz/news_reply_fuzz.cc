// Whatever a news server sends, to each kind of fetch and into buffers small and large.
#include <cstdint>
#include <cstdlib>

#include "engine/core/base/text.h"
#include "engine/index/fetch/news.h"
#include "tests/support/socket_pair.h"

namespace quorvant {
namespace {

void Check(std::string_view input, KvsNewsScheme scheme, std::string_view request, size_t buffer_size) {
  KvsConfig config;
  KvsWorker worker(config, 0);
  worker.doc_buffer.resize(buffer_size);
  KvsConnection connection;
  const KvsFd server = ConnectToRecording(connection, input);
  const int length = KvsReadNews(worker, connection, scheme, request);
  if (length == kNetError) return;
  if (length < 0 || length >= std::ssize(worker.doc_buffer) || worker.doc_buffer[length] != '\0')
    std::abort();

  // The status line is ours, and the server cannot add another.
  const std::string_view answer(worker.doc_buffer.data(), length);
  std::string_view header = answer.substr(0, std::min(answer.find("\r\n\r\n"), answer.find("\n\n")));
  KvsNextToken(header, "\r\n");
  while (const auto line = KvsNextToken(header, "\r\n")) {
    if (KvsStartsWithNoCase(*line, "HTTP/")) std::abort();
  }
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  using namespace quorvant;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  for (const size_t buffer_size : {size % 100 + 1, size_t{4096}}) {
    for (const char* request : {"GET /", "GET /group", "GET /id@host"}) {
      Check(input, KvsNewsScheme::kNews, request, buffer_size);
    }
    Check(input, KvsNewsScheme::kNntp, "GET /group", buffer_size);
  }
  return 0;
}
