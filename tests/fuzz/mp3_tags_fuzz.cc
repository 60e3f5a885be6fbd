// What the MP3 probe does with an answer: its header, then the tag in its body.
#include <cstdint>

#include "engine/index/fetch/http_header.h"
#include "engine/index/parse/mp3_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  const auto header = quorvant::KvsParseHttpHeader(answer);
  quorvant::KvsMp3TagToHtml(header ? header->body : answer);
  return 0;
}
