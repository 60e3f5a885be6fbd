/*
 * Walks through an HTML document once and fills the excerpt, the title and the word lists. The
 * loop in ScanDocument cuts the text into runs, comments and tags, and KvsHtmlScan carries the
 * state between them, such as whether the place is in the title, a script or an anchor. The filter
 * result and the charset must be set before the walk, since the handling of text depends on them.
 * The words of the title, keywords and description are added after it, when these fields are
 * complete.
 */
#include "engine/index/parse/html.h"

#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/charset/entities.h"
#include "engine/core/charset/guesser.h"
#include "engine/core/url/filters.h"
#include "engine/index/parse/html_scan.h"
#include "engine/index/parse/text_words.h"

namespace quorvant {
namespace {

constexpr size_t kNone = std::string_view::npos;
constexpr std::string_view kWhiteSpaceAndA0 = " \t\r\n\xA0";

// Takes all up to and including the first `end` off `rest`; everything when there is none.
std::string_view TakeThrough(std::string_view& rest, std::string_view end) {
  // With "<b>x" and the end ">", "<b>" is returned and "x" stays. An unclosed comment or tag thus
  // takes the rest of the document, and the loop in ScanDocument still ends.
  const size_t found = rest.find(end);
  const std::string_view taken = found == kNone ? rest : rest.substr(0, found + end.size());
  rest.remove_prefix(taken.size());
  return taken;
}

// The marks count only when they are the whole comment, without blanks inside. ScanText drops the
// text between them, while ScanDocument goes on passing the tags there to their handler.
void ScanComment(KvsHtmlScan& scan, std::string_view& rest) {
  const std::string_view comment = TakeThrough(rest, "-->");
  if (KvsEqualsNoCase(comment, "<!--KvsComment-->")) scan.excluded = true;
  if (KvsEqualsNoCase(comment, "<!--/KvsComment-->")) scan.excluded = false;
}

bool HasRoom(const std::string& field, size_t limit) { return field.size() + 1 < limit; }

// Adds a blank and as much of `run` as fits. The place of the blank is set aside even in an empty field.
void Extend(std::string& field, std::string_view run, size_t limit) {
  // This also keeps the subtraction below from wrapping. With a limit of 10 and a field of 6, room
  // is 3, and the blank and 3 characters fill the field to 10.
  if (!HasRoom(field, limit)) return;
  const size_t room = limit - 1 - field.size();
  if (!field.empty()) field += ' ';
  field += run.substr(0, room);
}

void CollectWords(KvsHtmlScan& scan, std::string_view text) {
  // Words inside a link are recorded together with its target, the others for the document alone.
  if (scan.in_anchor && scan.link_url) {
    KvsAddAnchorWords(scan.worker, scan.server, *scan.link_url, text, scan.server.BodyWeight, true);
  } else {
    KvsAddTextWords(scan.worker, scan.server, text, scan.server.BodyWeight, true);
  }
}

void ScanText(KvsHtmlScan& scan, std::string_view& rest) {
  // In a script a "<" may be an operator, so just the closing tag ends the run there.
  const std::string_view raw =
      rest.substr(0, scan.in_script ? KvsFindNoCase(rest, "</script>") : rest.find('<'));
  // Taken off before any return, or the loop in ScanDocument would meet the same text forever.
  rest.remove_prefix(raw.size());
  if (scan.excluded) return;

  const bool visible = scan.in_body && !scan.in_script && !scan.in_style;
  if (!visible && !scan.in_title) return;
  std::string& run = KvsDecodeEntities(scan.run.assign(raw), ' ');

  // Most of a document comes when the excerpt is full, and words alone need no squeezing.
  if (scan.in_title || HasRoom(scan.document.txt, kMaxExcerptLength)) {
    // In cp866 the byte A0 is a letter, and treating it as a blank would tear words apart.
    KvsSqueezeBlanks(run, scan.a0_is_letter ? kWhiteSpace : kWhiteSpaceAndA0);
    if (visible) Extend(scan.document.txt, run, kMaxExcerptLength);
    if (scan.in_title) Extend(scan.document.title, run, kMaxTitleLength);
  }
  // Title words are left to CollectFieldWords, which gives them their own weight; adding them here
  // would count them twice.
  if (!scan.in_title && scan.index && !scan.href_only) CollectWords(scan, run);
}

void ScanDocument(KvsHtmlScan& scan, std::string_view rest) {
  KvsHtmlTag tag;
  while (!rest.empty()) {
    if (rest.front() != '<') {
      ScanText(scan, rest);
    } else if (rest.starts_with("<!--")) {
      // Tested before tags, because a comment may contain ">": as a tag, "<!-- a > b -->" would
      // end too early and leave " b -->" as text.
      ScanComment(scan, rest);
    } else {
      KvsParseTag(tag, TakeThrough(rest, ">"));
      KvsHandleHtmlTag(scan, tag);
    }
  }
}

void CollectFieldWords(KvsHtmlScan& scan) {
  KvsAddTextWords(scan.worker, scan.server, scan.document.title, scan.server.TitleWeight, true);
  KvsAddTextWords(scan.worker, scan.server, scan.document.keywords, scan.keyword_weight, true);
  KvsAddTextWords(scan.worker, scan.server, scan.document.description, scan.description_weight, true);
}

// The title comes before the body tag that recodes, so its charset has to be known from the start.
void FindCharset(KvsHtmlScan& scan, std::string_view text) {
  const int local = scan.worker.config->LocalCharset;
  scan.source_charset = KvsGuessSourceCharset(text, KvsLookupCharset(scan.server.CharSet), local);
  scan.a0_is_letter = scan.source_charset == kCharsetCp866;
}

}  // namespace

int KvsScanHtmlDocument(KvsWorker& worker, const KvsServer& server, const KvsUrl& url,
                        KvsDocument& document) {
  // Extend appends, so text left from an earlier use of the record would stay in front of the new.
  for (std::string* field : {&document.txt, &document.keywords, &document.description, &document.title}) {
    field->clear();
  }
  KvsHtmlScan scan{worker, server, document, {worker, server, document, url, url}};
  std::string reason;
  scan.href_only = KvsCheckUrlFilters(*worker.config, document.url, reason) == kHrefOnly;
  scan.rules_only = KvsIsForeignRobotsFile(server, url);

  const std::string_view text = KvsUntilNul({document.body.data(), document.body.size()});
  FindCharset(scan, text);
  ScanDocument(scan, text);
  if (scan.index && !scan.href_only) CollectFieldWords(scan);
  scan.open_tags.CloseAll();
  return 0;
}

}  // namespace quorvant
