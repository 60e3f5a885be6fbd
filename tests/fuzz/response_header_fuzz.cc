/*
 * Feeds one answer to two header readers and aborts if either loses track of it. ReadAsTheStepDoes
 * puts it into the worker's buffer, splits it and reads the header lines, then checks that the
 * header begins the answer, the body ends it and two of the fields keep their limits.
 * ReadAsTheMp3ProbeDoes checks that the header and body lengths add up to the whole.
 */
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/records/log.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/http_header.h"
#include "engine/index/step/response.h"

namespace quorvant {
namespace {

void ReadAsTheStepDoes(std::string_view answer) {
  KvsConfig config;
  config.ForceIISCharset1251 = true;
  KvsEnableLog(config, false);
  KvsWorker worker(config, 0);
  // The extra byte is for the terminating NUL; without it the answer would lose its end and the
  // comparison with the body would fail.
  worker.doc_buffer.resize(answer.size() + 1);
  KvsStep step(worker, {}, 0);
  step.fetch_size = KvsAnswerWithText(worker, answer);
  if (!KvsSplitAnswer(step)) return;
  KvsReadHeaderLines(step);
  if (!answer.starts_with(step.header) || !answer.ends_with(KvsBodyText(step)) ||
      step.subject_text.size() > kMaxTitleLength || step.content_lang.size() > kLanguageCodeLength) {
    std::abort();
  }
}

void ReadAsTheMp3ProbeDoes(std::string_view answer) {
  const auto header = KvsParseHttpHeader(answer);
  if (header && header->header_length + header->body.size() != answer.size()) std::abort();
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view answer(reinterpret_cast<const char*>(data), size);
  quorvant::ReadAsTheStepDoes(answer);
  quorvant::ReadAsTheMp3ProbeDoes(answer);
  return 0;
}
