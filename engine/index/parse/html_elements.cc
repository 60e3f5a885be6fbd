/*
 * Turns each parsed tag into changes of the shared scan state. An opening tag goes onto the stack
 * of open tags and a closing one takes entries off it, which settles the current language; then
 * the handler of the element runs, if the table has one. Handlers switch flags, offer links for
 * queueing, or recode the text at the first body tag. Elements outside the table touch only the
 * stack.
 */
#include <algorithm>
#include <span>
#include <utility>

#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/charset/entities.h"
#include "engine/index/parse/html_scan.h"

namespace quorvant {
namespace {

// A refused link leaves `link_url` as it was, so an image turned down inside an anchor keeps the
// anchor's URL, while an accepted one replaces it.
void Follow(KvsHtmlScan& scan, std::optional<std::string_view> link) {
  if (!link || !scan.follow || scan.rules_only) return;
  if (auto url = KvsFollowLink(scan.links, *link)) scan.link_url = std::move(url);
}

// Recodes the whole document, and the fields that were taken from it so far.
void Recode(KvsHtmlScan& scan) {
  const int local = scan.worker.config->LocalCharset;
  const bool a0_becomes_letter = local == kCharsetCp866 && !scan.a0_is_letter;
  KvsDocument& document = scan.document;
  const std::span<char> texts[] = {document.body, document.title, document.description, document.keywords};
  for (const std::span<char> text : texts) {
    // Has to come before the recoding: afterwards a byte A0 may be a cp-866 letter, and replacing
    // it would damage words.
    if (a0_becomes_letter) std::replace(text.begin(), text.end(), kNoBreakSpace, ' ');
    KvsRecodeText(text, scan.source_charset, local);
  }
  scan.a0_is_letter |= a0_becomes_letter;
  scan.recoded = true;
}

void OnAnchor(KvsHtmlScan& scan, const KvsHtmlTag& tag, bool open) {
  scan.in_anchor = open;
  // Cleared first, so that a closing tag, or an anchor whose link is refused, does not keep the
  // URL of the anchor before.
  scan.link_url.reset();
  Follow(scan, tag.href);
}

void OnBody(KvsHtmlScan& scan, const KvsHtmlTag& /*tag*/, bool open) {
  scan.in_body = open;
  if (open && !scan.recoded) Recode(scan);
}

void OnMeta(KvsHtmlScan& scan, const KvsHtmlTag& tag, bool open) {
  if (open && tag.equiv && tag.content) Follow(scan, KvsHandleMetaTag(scan, *tag.equiv, *tag.content));
}

void OnBase(KvsHtmlScan& scan, const KvsHtmlTag& tag, bool /*open*/) {
  if (tag.href) KvsSetLinkBase(scan.links, *tag.href);
}

template <bool KvsHtmlScan::*Flag>
void Track(KvsHtmlScan& scan, const KvsHtmlTag& /*tag*/, bool open) {
  scan.*Flag = open;
}

template <std::optional<std::string_view> KvsHtmlTag::*Slot>
void FollowSlot(KvsHtmlScan& scan, const KvsHtmlTag& tag, bool /*open*/) {
  Follow(scan, tag.*Slot);
}

struct Element {
  std::string_view name;
  void (*handle)(KvsHtmlScan& scan, const KvsHtmlTag& tag, bool open);
};

constexpr Element kElements[] = {
    {"a", OnAnchor},
    {"title", Track<&KvsHtmlScan::in_title>},
    {"body", OnBody},
    {"meta", OnMeta},
    {"img", FollowSlot<&KvsHtmlTag::src>},
    {"link", FollowSlot<&KvsHtmlTag::href>},
    {"frame", FollowSlot<&KvsHtmlTag::src>},
    {"script", Track<&KvsHtmlScan::in_script>},
    {"style", Track<&KvsHtmlScan::in_style>},
    {"area", FollowSlot<&KvsHtmlTag::href>},
    {"noindex", Track<&KvsHtmlScan::excluded>},
    {"base", OnBase},
};

}  // namespace

void KvsHandleHtmlTag(KvsHtmlScan& scan, const KvsHtmlTag& tag) {
  const bool open = !tag.name.starts_with('/');
  const std::string_view name = open ? tag.name : tag.name.substr(1);
  if (open) {
    // Precedes the handler, so that a language meta tag finds its own entry on the stack and
    // covers it too.
    scan.open_tags.Open(name, tag.lang);
  } else {
    scan.open_tags.Close(name);
  }
  for (const Element& element : kElements) {
    if (KvsEqualsNoCase(name, element.name)) return element.handle(scan, tag, open);
  }
}

}  // namespace quorvant
