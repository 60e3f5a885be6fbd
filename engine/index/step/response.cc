/*
 * Parts a fetched answer into header and body, then fills the step from the header lines.
 * KvsSplitAnswer has to run first, because KvsReadHeaderLines walks the `header` that it sets.
 * That header is a view into the worker's document buffer, so it holds only until the buffer is
 * refilled or resized. KvsReadHeaders wraps the walk as a stage and turns an encoded body into a
 * postponed URL.
 */
#include "engine/index/step/response.h"

#include <algorithm>
#include <span>

#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/content_types.h"
#include "engine/core/url/http_status.h"

namespace quorvant {
namespace {

constexpr std::string_view kStatusKey = "HTTP/";
constexpr size_t kVersionLength = 3;

void ReadStatusLine(KvsStep& step, std::string_view value) {
  // Skips the version: `HTTP/1.1 404 Not Found` arrives as `1.1 404 Not Found`, and the number is
  // read from ` 404 Not Found`. The std::min keeps substr from throwing on a value shorter than
  // three characters.
  step.status = KvsToInt(value.substr(std::min(kVersionLength, value.size())));
  step.status_line.assign(kStatusKey).append(value);
}

// Sets the same charset as ReadContentType does, so whichever line comes later in the header
// decides.
void ReadServer(KvsStep& step, std::string_view value) {
  const std::string_view name = KvsTrimSet(value, " ");
  if (step.config.ForceIISCharset1251 &&
      (KvsStartsWithNoCase(name, "Microsoft") || KvsStartsWithNoCase(name, "IIS"))) {
    step.worker.charset = kCharsetWindows1251;
  }
}

void ReadContentType(KvsStep& step, std::string_view value) {
  std::optional<std::string_view> type;
  // A type found by the configuration's own rules wins here, and then the line's value is not read
  // at all, nor its charset.
  if (!step.config.UseRemoteContentType) type = KvsFindContentType(step.config, step.document.url);
  if (!type) {
    value = KvsTrimSetLeft(value, " ");
    KvsTakeCharset(step.worker, value);
    type = KvsTrimSetRight(value, "; ");
  }
  step.doc_type = *type;
  // KvsProbeMp3 has already put the type of the MP3 file here, so the row keeps it while
  // `doc_type` becomes the text/html of the page made from the tag.
  if (step.stored_type.empty()) step.stored_type = *type;
}

void ReadSubject(KvsStep& step, std::string_view value) {
  step.document.title = step.subject_text = KvsDecodeMimeWords(value.substr(0, kMaxTitleLength));
}

void ReadFrom(KvsStep& step, std::string_view value) {
  step.from_text = KvsDecodeMimeWords(value.substr(0, kMaxKeywordsLength));
}

void ReadDate(KvsStep& step, std::string_view value) { step.last_mod = KvsParseHttpDate(value); }

struct HeaderKey {
  std::string_view name;
  void (*read)(KvsStep& step, std::string_view value);
};

// A name that ends in a blank matches only a line with that blank after the colon; `Content-Type:`
// and `Via:` match with or without one.
constexpr HeaderKey kHeaderKeys[] = {
    {kStatusKey, ReadStatusLine},
    {"Server: ", ReadServer},
    {"Content-Type:", ReadContentType},
    {"Location: ", [](auto& step, auto value) { step.location = value; }},
    {"Content-Length: ", [](auto& step, auto value) { step.doc_size = KvsToInt(value); }},
    {"Subject: ", ReadSubject},
    {"From: ", ReadFrom},
    {"Newsgroups: ",
     [](auto& step, auto value) { step.document.keywords = value.substr(0, kMaxKeywordsLength); }},
    {"Date: ", ReadDate},
    {"Last-Modified: ", ReadDate},
    {"Content-Language: ",
     [](auto& step, auto value) { step.content_lang = value.substr(0, kLanguageCodeLength); }},
    {"Via:", [](auto& step, auto) { step.passed_on = true; }},
};

}  // namespace

bool KvsSplitAnswer(KvsStep& step) {
  constexpr std::string_view kCrLfPair = "\r\n\r\n";
  constexpr std::string_view kLfPair = "\n\n";
  std::vector<char>& buffer = step.worker.doc_buffer;
  // Needs a `fetch_size` of at least 0 and a buffer at least one byte longer than that. The NUL
  // also ends `text`, so the search cannot run into bytes left behind the answer.
  buffer[step.fetch_size] = '\0';
  const std::string_view text = buffer.data();
  const size_t crlf = text.find(kCrLfPair);
  // Looks only ahead of the CRLF pair, so the earlier separator wins. For `A\n\nB\r\n\r\n`, `crlf`
  // is 4 and `lf` is 1: the header is `A` and the body starts at 3. A pair that is missing gives
  // npos, the largest value, which std::min passes over.
  const size_t lf = text.substr(0, crlf).find(kLfPair);
  if (crlf == text.npos && lf == text.npos) return false;

  step.header = text.substr(0, std::min(crlf, lf));
  const size_t body_start = step.header.size() + (lf < crlf ? kLfPair : kCrLfPair).size();
  step.document.body = std::span(buffer).first(step.fetch_size).subspan(body_start);
  return true;
}

bool KvsReadHeaderLines(KvsStep& step) {
  // Reset for each answer, or the charset of the worker's previous document would carry over to
  // one that names none.
  step.worker.charset = kCharsetAscii;
  step.doc_size = static_cast<int32_t>(step.document.body.size());
  std::string_view rest = step.header;
  while (const auto line = KvsNextToken(rest, "\r\n")) {
    if (KvsStartsWithNoCase(*line, "Content-Encoding: ")) return false;
    KvsLogForWorker(step.worker, kLogDebug, "%.*s", static_cast<int>(line->size()), line->data());
    for (const HeaderKey& key : kHeaderKeys) {
      if (KvsStartsWithNoCase(*line, key.name)) key.read(step, line->substr(key.name.size()));
    }
  }
  return true;
}

// Takes all that follows `charset=` as the name. `text/html; charset=koi8-r` returns `koi8-r` and
// leaves `text/html; `, whose trailing separators the caller has to trim. The name is a view into
// the caller's text.
std::optional<std::string_view> KvsTakeCharset(KvsWorker& worker, std::string_view& type) {
  constexpr std::string_view kParameter = "charset=";
  const size_t start = type.find(kParameter);
  if (start == type.npos) return std::nullopt;
  const std::string_view name = type.substr(start + kParameter.size());
  worker.charset = KvsLookupCharset(name);
  type = type.substr(0, start);
  return name;
}

KvsOutcome KvsReadHeaders(KvsStep& step) {
  KvsReportProgress(step.worker, "Parsing", step.document.url);
  if (!KvsReadHeaderLines(step)) {
    // The row gets 415 whatever status the peer sent, since the later stages do not see this
    // answer.
    return KvsPushBack(step, kHttpUnsupportedMediaType, step.server->NetErrorDelayTime);
  }
  KvsLogForWorker(step.worker, kLogExtra, "%s %s %d",
                  step.status_line.empty() ? "?" : step.status_line.c_str(),
                  step.doc_type ? step.doc_type->c_str() : "?", step.doc_size);
  return kGoOn;
}

}  // namespace quorvant
