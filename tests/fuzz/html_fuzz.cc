/*
 * Scans any bytes as an HTML page fetched over HTTP and aborts when a result breaks its limits.
 * Scan sets up a fresh configuration, worker and document for each input. Require then checks the
 * lengths of the title and the excerpt, and that no link listed in the configuration has the
 * scheme exec, cgi, file or htdb.
 */
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/records/log.h"
#include "engine/index/parse/html.h"

namespace quorvant {
namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// Under "Follow world", where the least stands between a page and the link list.
void Scan(std::vector<char> html) {
  KvsConfig config;
  KvsEnableLog(config, false);
  // The input's length picks the charset, so inputs of different lengths reach different ones; the
  // remainder keeps the number below kCharsetCount.
  config.LocalCharset = static_cast<int32_t>(html.size() % kCharsetCount);
  config.CrossWords = true;
  KvsServer& world = config.servers.emplace_back();
  world.Follow = kFollowWorld;
  KvsWorker worker(config, 0);
  KvsSelectLanguage(worker, "");

  KvsDocument document;
  document.url = "http://h/a/page.html";
  document.body = html;
  KvsUrl url;
  KvsSplitUrl(url, document.url);
  KvsScanHtmlDocument(worker, world, url, document);

  Require(document.title.size() <= kMaxTitleLength && document.txt.size() <= kMaxExcerptLength);
  for (const KvsHref& href : config.hrefs) {
    for (const char* scheme : {"exec:", "cgi:", "file:", "htdb:"})
      Require(!KvsStartsWithNoCase(href.url, scheme));
  }
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvant::Scan({data, data + size});
  return 0;
}
