/*
 * Turns a retriever's result code and the worker's document buffer into one string that a test can
 * compare.
 */
#include "tests/support/retrieval.h"

#include "tests/support/temp_dir.h"

namespace quorvant {

std::string RetrievalEngine::Outcome(int result) const {
  if (result < 0) return std::to_string(result);
  Require(worker.doc_buffer.at(result) == '\0', "No NUL behind the answer");
  return {worker.doc_buffer.data(), static_cast<size_t>(result)};
}

}  // namespace quorvant
