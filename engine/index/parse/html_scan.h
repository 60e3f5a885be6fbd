// What the parts of the HTML parser share while they walk one document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/records/document.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"
#include "engine/index/parse/html_tag.h"
#include "engine/index/parse/links.h"
#include "engine/index/parse/open_tags.h"

namespace quorvant {

struct KvsHtmlScan {
  KvsWorker& worker;
  const KvsServer& server;
  KvsDocument& document;
  KvsLinkSource links;
  KvsOpenTags open_tags{worker};

  // The server's settings, which meta tags may change.
  bool index = server.Index;
  bool follow = server.Follow != kFollowPage;
  int32_t keyword_weight = server.KeywordWeight;
  int32_t description_weight = server.DescWeight;

  bool href_only = false;   ///< The filters want only the document's links.
  bool rules_only = false;  ///< It is a foreign robots.txt, whose links are never followed.

  // Its charset.
  int source_charset = 0;
  bool recoded = false;
  bool a0_is_letter = false;  ///< The text is in cp-866, where the byte A0 is no space.

  // Where the scan is.
  bool in_body = false;
  bool in_title = false;
  bool in_script = false;
  bool in_style = false;
  bool in_anchor = false;
  bool excluded = false;
  std::optional<std::string> link_url{};  ///< Of the last link accepted since an anchor opened or closed.

  std::string run{};  ///< The current text run; kept for its room.
};

/// Acts on an opening or closing tag.
void KvsHandleHtmlTag(KvsHtmlScan& scan, const KvsHtmlTag& tag);

/// Acts on a meta tag of that name. Gives the link that it holds, if any, as a view into `content`.
std::optional<std::string_view> KvsHandleMetaTag(KvsHtmlScan& scan, std::string_view name,
                                                 std::string_view content);

}  // namespace quorvant
