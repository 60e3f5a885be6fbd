/*
 * Compiles and runs expressions with the C library's regcomp and regexec. A match object holds a
 * compiled expression only if regcomp succeeded; otherwise its pointer stays null and matching
 * answers false.
 */
#include "engine/core/base/regex.h"

#include <regex.h>

namespace quorvant {

struct KvsRegex::Compiled {
  Compiled(const std::string& pattern, int flags) : status(regcomp(&expression, pattern.c_str(), flags)) {}
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  ~Compiled() {
    if (status == 0) regfree(&expression);
  }

  // Must stay declared before `status`: members are initialised in this order, and regcomp fills
  // this one while `status` is being set.
  regex_t expression{};
  int status;
};

KvsRegex::KvsRegex(const std::string& pattern, bool case_sensitive, std::string* error) {
  auto compiled = std::make_shared<Compiled>(pattern, REG_EXTENDED | (case_sensitive ? 0 : REG_ICASE));
  if (compiled->status == 0) {
    compiled_ = std::move(compiled);
  } else if (error != nullptr) {
    // The first call only measures, counting the final NUL, which pop_back then removes.
    error->resize(regerror(compiled->status, &compiled->expression, nullptr, 0));
    regerror(compiled->status, &compiled->expression, error->data(), error->size());
    error->pop_back();
  }
}

bool KvsRegex::Matches(std::string_view text, Groups* groups) const {
  if (!compiled_) return false;
  std::array<regmatch_t, std::tuple_size_v<Groups>> spans{};
  const size_t wanted = groups != nullptr ? spans.size() : 0;
  // The library sees a copy that ends in NUL, so matching stops at a NUL inside `text`. The
  // offsets are applied to `text` itself, so the groups stay valid as long as the caller's
  // characters do.
  if (regexec(&compiled_->expression, std::string(text).c_str(), wanted, spans.data(), 0) != 0) return false;
  for (size_t i = 0; i < wanted; ++i) {
    (*groups)[i] = spans[i].rm_so < 0 ? "" : text.substr(spans[i].rm_so, spans[i].rm_eo - spans[i].rm_so);
  }
  return true;
}

}  // namespace quorvant
