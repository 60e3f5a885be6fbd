// The stage that turns a body into robots rules, or into a checksum, words and links.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "engine/core/base/crc32.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/charset/guesser.h"
#include "engine/core/db/db.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/robot_rules.h"
#include "engine/core/url/server_table.h"
#include "engine/index/fetch/mirror.h"
#include "engine/index/parse/converter.h"
#include "engine/index/parse/html.h"
#include "engine/index/parse/robots_text.h"
#include "engine/index/parse/text_words.h"
#include "engine/index/step/response.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/robots_table.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

constexpr char kPlainText[] = "text/plain";
constexpr size_t kPlainExcerptLength = 253;

void WriteMirror(KvsStep& step) {
  // Neither the answer to HEAD nor the page made of an MP3 tag is the document.
  if (step.server->MirrorPeriod < 0 || step.mirror_taken || step.filter_action == kCheckOnly ||
      step.mp3_used) {
    return;
  }
  const std::string_view body = KvsBodyText(step).substr(0, std::max(step.doc_size, 0));
  std::string message;
  if (KvsWriteMirror(*step.server, step.fetch_url, step.header, body, message) != 0) {
    KvsLogForWorker(step.worker, kLogDebug, "%s", message.c_str());
  }
}

/// Runs the external parser for `type`, if there is one, and returns the type that the body has afterwards.
std::string_view Convert(KvsStep& step, std::string_view type) {
  KvsWorker& worker = step.worker;
  std::span<char>& body = step.document.body;
  const std::span<char> room = std::span(worker.doc_buffer).subspan(body.data() - worker.doc_buffer.data());
  size_t index = 0;
  const auto converted = KvsFindParser(worker, type, index, room, body.size(), step.document.url);
  if (!converted) return type;

  body = *converted;
  const std::string& to_type = step.config.parsers[index].to_type;
  KvsLogForWorker(worker, kLogDebug, "Parser-Content-Type: %s",
                  to_type.empty() ? "unknown" : to_type.c_str());
  if (to_type.empty()) return kPlainText;
  type = to_type;
  if (const auto charset = KvsTakeCharset(worker, type)) {
    std::fprintf(stderr, "to_charset='%s'\n", std::string(*charset).c_str());
  }
  return type;
}

/// Whether no body has been stored in the row yet: it then holds no checksum, no size and no date. The
/// checksum of an empty body is 0 as well, and must not pass for a stored one.
bool HasNoStoredBody(const KvsDocument& document) {
  return document.crc32 == 0 && document.docsize == 0 && document.last_mod_time == 0;
}

/// How a body gives words.
enum class Reading { kNoWords, kText, kHtml };

/// Whether a visit to `url`, whose body is read as this step's is, stores the words of that body, as far as
/// its server entry and the filters tell: its row does not. A URL that no entry takes any more keeps its
/// words until its next visit removes it.
bool StoresBodyWords(const KvsStep& step, std::string url, Reading reading) {
  if (reading == Reading::kNoWords) return true;  // Its copy has none to lose.
  const KvsServer* server = KvsLookupServer(step.config, url, nullptr);
  if (server == nullptr) return true;
  if (!server->Index || server->BodyWeight == 0) return false;
  if (reading == Reading::kText) return !server->IndexMP3TagOnly;
  std::string reason;
  // Only a page made of an MP3 tag has the checksum of another such page.
  return (!server->IndexMP3TagOnly || step.mp3_used) &&
         KvsCheckUrlFilters(step.config, url, reason) != kHrefOnly;
}

KvsStatus TakeChecksum(KvsStep& step, Reading reading) {
  if (step.filter_action == kCheckOnly) return kDone;
  step.body_crc = static_cast<int32_t>(KvsComputeCrc32(KvsBodyText(step)));
  step.changed = step.body_crc != step.document.crc32 || KvsIsMarkedCopy(step.document) ||
                 HasNoStoredBody(step.document);
  if (!step.server->Clones) return kDone;
  // Only a document whose words were stored can stand for its copies, which keep none. One of another type
  // was read otherwise, and may hold none of the words and have followed none of the links that this one
  // gives. The document's own row counts whatever it holds: it is no copy of itself.
  const auto counts = [&](int32_t rec_id, std::string_view url) {
    return rec_id == step.document.rec_id || StoresBodyWords(step, std::string(url), reading);
  };
  const int32_t original =
      KvsFindOriginal(step.worker, step.body_crc, step.doc_size, step.stored_type, counts);
  if (original != step.document.rec_id) step.duplicate_of = original;
  return KvsDbFailed(step.worker.db) ? kFailed : kDone;
}

/// Whether to parse a body that the server entry `wants` or not.
bool IsWorthParsing(const KvsStep& step, bool wants) {
  return step.force || (wants && step.changed && step.duplicate_of == 0);
}

KvsStatus DigestRobotsText(KvsStep& step) {
  {
    const KvsResourceLock lock(step.config, kResourceRobots);
    if (KvsReadRobotsText(step.worker, *step.server, KvsBodyText(step), KvsRobotsKey(step.doc_url)) !=
        kDone) {
      return kFailed;
    }
  }
  return KvsReadRobotRules(step.worker);
}

int SourceCharset(KvsStep& step) {
  const int assumed = KvsLookupCharset(step.server->CharSet);
  const int local = step.config.LocalCharset;
  int32_t& declared = step.worker.charset;
  if (declared == local) return KvsGuessSourceCharset(KvsBodyText(step), assumed, local);
  if (declared == kCharsetAscii) declared = assumed;
  return declared;
}

KvsStatus DigestText(KvsStep& step) {
  const KvsServer& server = *step.server;
  KvsRecodeText(step.document.body, SourceCharset(step), step.config.LocalCharset);
  if (TakeChecksum(step, Reading::kText) != kDone) return kFailed;
  if (IsWorthParsing(step, server.Index) && !server.IndexMP3TagOnly) {
    step.document.txt = KvsUntilNul(KvsBodyText(step).substr(0, kPlainExcerptLength));
    KvsAddTextWords(step.worker, server, KvsBodyText(step), server.BodyWeight, true);
  }
  return kDone;
}

KvsStatus DigestHtml(KvsStep& step) {
  const KvsServer& server = *step.server;
  if (TakeChecksum(step, Reading::kHtml) != kDone) return kFailed;
  if (IsWorthParsing(step, server.Index || server.Follow != kFollowPage)) {
    step.worker.lang_used = 0;
    KvsSelectLanguage(step.worker, server.DefaultLang);
    KvsScanHtmlDocument(step.worker, server, step.doc_url, step.document);
  }
  return kDone;
}

struct BodyType {
  std::string_view name;
  KvsStatus (*digest)(KvsStep& step);
};

constexpr BodyType kBodyTypes[] = {  // The first name that begins the content type wins.
    {kPlainText, DigestText},
    {"text/tab-separated-values", DigestText},
    {"text/css", DigestText},
    {"text/html", DigestHtml}};

KvsStatus DigestByType(KvsStep& step, std::string_view type) {
  if (step.rules_file && KvsStartsWithNoCase(type, kPlainText)) return DigestRobotsText(step);
  if (step.rules_only) return kDone;
  for (const BodyType& known : kBodyTypes) {
    if (KvsStartsWithNoCase(type, known.name)) return known.digest(step);
  }
  return TakeChecksum(step, Reading::kNoWords);
}

void AddUrlWords(KvsStep& step) {
  const KvsServer& server = *step.server;
  const KvsUrl& url = step.doc_url;
  if (step.filter_action == kDisallow) return;
  if (url.filename == kRobotsFile && !step.mp3_used && server.IndexMP3TagOnly) return;
  if (server.UrlWeight != 0) {
    KvsAddTextWords(step.worker, server, KvsUnescapeUrl(step.document.url), server.UrlWeight, true);
    return;
  }
  KvsAddTextWords(step.worker, server, url.hostname, server.UrlHostWeight, true);
  KvsAddTextWords(step.worker, server, KvsUnescapeUrl(url.path), server.UrlPathWeight, true);
  KvsAddTextWords(step.worker, server, KvsUnescapeUrl(url.filename), server.UrlFileWeight, true);
}

}  // namespace

KvsOutcome KvsDigestBody(KvsStep& step) {
  WriteMirror(step);
  const std::string received_type = step.doc_type.value_or("");
  if (DigestByType(step, Convert(step, received_type)) != kDone) return kFailed;
  AddUrlWords(step);
  return kGoOn;
}

}  // namespace quorvant
