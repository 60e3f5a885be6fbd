// A worker that is ready for a retriever, and the retriever's result as text.
#pragma once

#include <string>

#include "tests/support/engine_fixture.h"

namespace quorvant {

class RetrievalEngine : public TestEngine {
 public:
  explicit RetrievalEngine(std::string_view settings = "") : TestEngine(settings) {
    worker.doc_buffer.assign(config.MaxDocSize, '#');
  }

  /// The answer of that length, or a failure's code in digits. Throws when no NUL follows the answer.
  std::string Outcome(int result) const;
};

}  // namespace quorvant
