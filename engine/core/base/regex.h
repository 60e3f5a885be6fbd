// POSIX extended regular expressions.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace quorvant {

/// A compiled expression. It never changes, so copies share it and any thread may match with it.
class KvsRegex {
 public:
  /// The whole match and the first nine groups, as pieces of the text; empty for one that took no part.
  using Groups = std::array<std::string_view, 10>;

  /// An empty object, which matches nothing.
  KvsRegex() = default;

  /// Compiles `pattern`. On failure the object is empty and `error`, when given, has the library's message.
  KvsRegex(const std::string& pattern, bool case_sensitive, std::string* error = nullptr);

  explicit operator bool() const { return compiled_ != nullptr; }

  /// Whether the expression matches anywhere in `text`. On a match `groups`, when given, is filled.
  bool Matches(std::string_view text, Groups* groups = nullptr) const;

 private:
  struct Compiled;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace quorvant
