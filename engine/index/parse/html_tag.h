// One HTML tag, split into its name and the attributes that the engine knows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

/// The views point into the text that was parsed. Entities are not decoded.
struct KvsHtmlTag {
  std::string_view name;                 ///< As written; a closing tag's begins with "/".
  std::optional<std::string_view> href;  ///< Trimmed.
  std::optional<std::string_view> src;   ///< Trimmed.
  std::optional<std::string> content;    ///< The attribute charset=X gives "charset=X".
  std::optional<std::string_view> value;
  std::optional<std::string_view> selected;  ///< Also from "checked".
  std::optional<std::string_view> equiv;     ///< From "name" or "http-equiv"; "Content-Type" from "charset".
  std::optional<std::string_view> type;
  std::optional<std::string> lang;  ///< Its first two characters are in lower case.
};

/// Fills `tag` from `text`, which runs from "<" to the first ">" or to the end of the document. Attributes
/// without a value are ignored, and of two for one slot the later wins. Returns 0.
int KvsParseTag(KvsHtmlTag& tag, std::string_view text);

/// Empties every slot. Returns 0.
int KvsFreeTag(KvsHtmlTag& tag);

}  // namespace quorvant
