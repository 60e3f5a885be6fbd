/*
 * Keeps a stack of open elements, each with the language that was current before it opened.
 * Closing one pops entries up to its match and selects the language of each in turn. All changes
 * of language here go through one method, which also forgets the last restoring.
 */
#include "engine/index/parse/open_tags.h"

#include <algorithm>

#include "engine/core/base/text.h"
#include "engine/core/ispell/normal_forms.h"

namespace quorvant {

void KvsOpenTags::Open(std::string_view name, const std::optional<std::string>& lang) {
  stack_.push_back({KeyOf(name), CurrentLanguage()});
  if (lang) Select(*lang);
}

void KvsOpenTags::Close(std::string_view name) {
  const Key key = KeyOf(name);
  while (!stack_.empty()) {
    if (Pop() == key) return;
  }
}

void KvsOpenTags::CloseAll() {
  while (!stack_.empty()) Pop();
}

void KvsOpenTags::SetDocumentLanguage(std::string_view lang) {
  Select(lang);
  document_language_ = CurrentLanguage();
  overridden_ = stack_.size();
}

KvsOpenTags::Key KvsOpenTags::KeyOf(std::string_view name) {
  Key key{};
  for (size_t i = 0; i < key.size() && i < name.size(); ++i) key[i] = KvsLowerAscii(name[i]);
  return key;
}

KvsOpenTags::Language KvsOpenTags::CurrentLanguage() const {
  Language language{};
  worker_.lang_counts[worker_.lang_current].lang.copy(language.data(), language.size());
  return language;
}

void KvsOpenTags::Select(std::string_view lang) {
  KvsSelectLanguage(worker_, lang);
  restored_.reset();
}

KvsOpenTags::Key KvsOpenTags::Pop() {
  const KvsOpenTag tag = stack_.back();
  const Language language = stack_.size() <= overridden_ ? document_language_ : tag.outer_language;
  stack_.pop_back();
  // Shrinks with the stack: if three were covered and one closes, an element opened next is third
  // again but must restore its own outer language.
  overridden_ = std::min(overridden_, stack_.size());
  if (restored_ != language) {
    Select(KvsUntilNul({language.data(), language.size()}));
    // Set after the selection, which clears it.
    restored_ = language;
  }
  return tag.key;
}

}  // namespace quorvant
