/*
 * Splits the text of one tag into a name and the known attributes, in a single pass from left to
 * right. The helpers take a piece off the front of the remaining text together with the white
 * space behind it, so the next step starts at a character that counts. Because most slots are
 * views, the text must outlive the tag's use.
 */
#include "engine/index/parse/html_tag.h"

#include <algorithm>

#include "engine/core/base/text.h"
#include "engine/core/records/codes.h"

namespace quorvant {
namespace {

using Value = std::string_view;

struct Attribute {
  std::string_view name;
  void (*store)(KvsHtmlTag& tag, Value value);
};

void StoreCharset(KvsHtmlTag& tag, Value value) {
  // Fills the same slots as a full Content-Type tag, so the meta handler needs one path for both.
  tag.equiv = "Content-Type";
  tag.content.emplace("charset=").append(value);
}

void StoreLang(KvsHtmlTag& tag, Value value) {
  const std::string code = KvsLowerAscii(value.substr(0, kLanguageCodeLength));
  // Continues from the length of `code`: for a value shorter than a language code, a fixed offset
  // would lie past the end and throw.
  tag.lang.emplace(code).append(value.substr(code.size()));
}

constexpr Attribute kAttributes[] = {
    {"href", [](KvsHtmlTag& tag, Value value) { tag.href = KvsTrimSet(value, kWhiteSpace); }},
    {"src", [](KvsHtmlTag& tag, Value value) { tag.src = KvsTrimSet(value, kWhiteSpace); }},
    {"content", [](KvsHtmlTag& tag, Value value) { tag.content = value; }},
    {"value", [](KvsHtmlTag& tag, Value value) { tag.value = value; }},
    {"selected", [](KvsHtmlTag& tag, Value value) { tag.selected = value; }},
    {"checked", [](KvsHtmlTag& tag, Value value) { tag.selected = value; }},
    {"name", [](KvsHtmlTag& tag, Value value) { tag.equiv = value; }},
    {"http-equiv", [](KvsHtmlTag& tag, Value value) { tag.equiv = value; }},
    {"type", [](KvsHtmlTag& tag, Value value) { tag.type = value; }},
    {"charset", StoreCharset},
    {"lang", StoreLang},
};

void SkipWhiteSpace(std::string_view& rest) {
  while (!rest.empty() && KvsIsWhiteSpace(rest.front())) rest.remove_prefix(1);
}

// Takes what comes before the next white space or `stop` off `rest`, and the white space behind it.
std::string_view TakeWord(std::string_view& rest, char stop = ' ') {
  size_t length = 0;
  while (length < rest.size() && rest[length] != stop && !KvsIsWhiteSpace(rest[length])) ++length;
  const std::string_view word = rest.substr(0, length);
  rest.remove_prefix(length);
  // With the space gone, "href = x" leaves "= x", so the caller finds the sign at the front.
  SkipWhiteSpace(rest);
  return word;
}

Value TakeValue(std::string_view& rest) {
  SkipWhiteSpace(rest);
  if (!rest.starts_with('"') && !rest.starts_with('\'')) return TakeWord(rest);
  // Without a closing quote the value runs to the end. For "a b" in quotes followed by c, `close`
  // is 4, the value is the three characters between, and "c" remains.
  const size_t close = std::min(rest.find(rest.front(), 1), rest.size());
  const Value value = rest.substr(1, close - 1);
  rest.remove_prefix(std::min(close + 1, rest.size()));
  SkipWhiteSpace(rest);
  return value;
}

}  // namespace

int KvsParseTag(KvsHtmlTag& tag, std::string_view text) {
  KvsFreeTag(tag);
  if (text.starts_with('<')) text.remove_prefix(1);
  text = text.substr(0, text.find('>'));  // Not even quotes hide it.

  // White space right behind the "<" gives an empty name.
  tag.name = TakeWord(text);
  while (!text.empty()) {
    const std::string_view name = TakeWord(text, '=');
    // The loop cannot stall: either the word took something, or the text begins with "=", which is
    // removed next.
    if (!text.starts_with('=')) continue;
    text.remove_prefix(1);
    const Value value = TakeValue(text);
    for (const Attribute& attribute : kAttributes) {
      if (KvsEqualsNoCase(name, attribute.name)) attribute.store(tag, value);
    }
  }
  return 0;
}

int KvsFreeTag(KvsHtmlTag& tag) {
  tag.name = {};
  tag.href = tag.src = tag.value = tag.selected = tag.equiv = tag.type = std::nullopt;
  tag.content.reset();
  tag.lang.reset();
  return 0;
}

}  // namespace quorvant
