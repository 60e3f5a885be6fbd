// The tags of an HTML document that are still open, kept so that a language ends with its element.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/records/worker.h"

namespace quorvant {

/// Changes the worker's current language as tags open and close. Each call takes constant time on average.
class KvsOpenTags {
 public:
  explicit KvsOpenTags(KvsWorker& worker) : worker_(worker) {}

  /// Opens an element, which may have a language of its own.
  void Open(std::string_view name, const std::optional<std::string>& lang);

  /// Closes the innermost element whose name begins with the same two characters, and all inside it; every
  /// element when there is none such.
  void Close(std::string_view name);
  void CloseAll();

  /// Selects a language that outlasts all the elements that are open now.
  void SetDocumentLanguage(std::string_view lang);

 private:
  using Key = std::array<char, 2>;
  using Language = std::array<char, 3>;  ///< Both are padded with NUL.

  struct KvsOpenTag {
    Key key;
    Language outer_language;
  };

  static Key KeyOf(std::string_view name);
  Language CurrentLanguage() const;
  void Select(std::string_view lang);
  Key Pop();

  KvsWorker& worker_;
  std::vector<KvsOpenTag> stack_;
  size_t overridden_ = 0;  ///< So many outer tags restore `document_language_` in place of their own.
  Language document_language_{};
  std::optional<Language> restored_;  ///< The last selection, if it was a restoring: no need to repeat it.
};

}  // namespace quorvant
