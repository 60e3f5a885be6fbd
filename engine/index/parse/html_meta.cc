/*
 * Applies one meta tag to the scan, chosen by its name without regard to case. A refresh yields
 * its target for the caller to follow; the other known names change the charset, the stored fields
 * and their weights, the flags for indexing and following, or the language. Unknown names do
 * nothing. Links that came before the tag were judged by the former flags.
 */
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/charset/entities.h"
#include "engine/core/charset/tokenizer.h"
#include "engine/index/parse/html_scan.h"

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;

void TakeCharset(KvsHtmlScan& scan, std::string_view content) {
  constexpr std::string_view kKey = "charset=";
  const size_t key = content.find(kKey);
  // Only while the charset is still ASCII, so one that is already known outranks the tag.
  // "text/html; charset=koi8-r" passes on "koi8-r".
  if (scan.worker.charset == kCharsetAscii && key != kNone) {
    scan.worker.charset = KvsLookupCharset(content.substr(key + kKey.size()));
  }
}

std::string FieldText(const KvsHtmlScan& scan, std::string_view content, size_t limit) {
  std::string text(content);
  return KvsDecodeEntities(text, scan.a0_is_letter ? ' ' : kNoBreakSpace).substr(0, limit);
}

void TakeKeywords(KvsHtmlScan& scan, std::string_view content) {
  scan.document.keywords = FieldText(scan, content, kMaxKeywordsLength);
  // The text is stored even inside an excluded part; only its weight goes.
  if (scan.excluded) scan.keyword_weight = 0;
}

void TakeDescription(KvsHtmlScan& scan, std::string_view content) {
  scan.document.description = FieldText(scan, content, kMaxDescriptionLength);
  if (scan.excluded) scan.description_weight = 0;
}

void ObeyRobots(KvsHtmlScan& scan, std::string_view content) {
  if (!scan.server.Robots) return;
  // Caps ALL and FOLLOW: a page cannot turn on following that the server's setting rules out.
  const bool may_follow = scan.server.Follow != kFollowPage;
  const struct {
    std::string_view word;
    std::optional<bool> index, follow;
  } orders[] = {
      {"ALL", scan.server.Index, may_follow},
      {"NONE", false, false},
      {"NOINDEX", false, {}},
      {"NOFOLLOW", {}, false},
      {"INDEX", true, {}},
      {"FOLLOW", {}, may_follow},
  };
  while (const auto word = KvsNextWord(content, scan.worker.config->LocalCharset)) {
    for (const auto& order : orders) {
      if (!KvsEqualsNoCase(*word, order.word)) continue;
      // An order without a value for a flag leaves it alone, and later words win: "NONE, FOLLOW"
      // ends with no indexing, but with following if the server allows it.
      scan.index = order.index.value_or(scan.index);
      scan.follow = order.follow.value_or(scan.follow);
    }
  }
}

void TakeLanguage(KvsHtmlScan& scan, std::string_view content) {
  scan.open_tags.SetDocumentLanguage(content);
}

struct MetaTag {
  std::string_view name;
  void (*handle)(KvsHtmlScan& scan, std::string_view content);
};

constexpr MetaTag kMetaTags[] = {
    {"Content-Type", TakeCharset}, {"keywords", TakeKeywords}, {"description", TakeDescription},
    {"robots", ObeyRobots},        {"language", TakeLanguage}, {"content-language", TakeLanguage},
};

std::optional<std::string_view> RefreshTarget(std::string_view content) {
  constexpr std::string_view kKey = "URL=";
  const size_t key = KvsFindNoCase(content, kKey);
  if (key == kNone) return std::nullopt;
  // "5; URL=/next" gives "/next". With nothing behind the key the result is an empty link, not
  // none.
  return content.substr(key + kKey.size());
}

}  // namespace

std::optional<std::string_view> KvsHandleMetaTag(KvsHtmlScan& scan, std::string_view name,
                                                 std::string_view content) {
  if (KvsEqualsNoCase(name, "refresh")) return RefreshTarget(content);
  for (const MetaTag& meta : kMetaTags) {
    if (KvsEqualsNoCase(name, meta.name)) meta.handle(scan, content);
  }
  return std::nullopt;
}

}  // namespace quorvant
