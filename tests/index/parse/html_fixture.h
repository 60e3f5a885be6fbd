// Runs the HTML parser on a text, under a configuration that is loaded from another.
#pragma once

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <string_view>

#include "engine/core/ispell/normal_forms.h"
#include "engine/core/url/server_table.h"
#include "engine/index/parse/html.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {

struct Page : TestEngine {
  // The url sits two directories deep, so relative links have something to climb out of.
  explicit Page(std::string_view settings = "Server http://h/\n",
                std::string_view url = "http://h/a/b/page.html")
      : TestEngine(settings) {
    document.url = url;
    // Links found on the page carry this id as their referrer and one hop more than the page, so 7
    // and 3.
    document.rec_id = 7;
    document.hops = 2;
  }

  Page& Scan(std::string html) {
    KvsUrl url;
    KvsSplitUrl(url, document.url);
    document.body = html;
    // Text that declares no language counts as English.
    KvsSelectLanguage(worker, "en");
    KvsScanHtmlDocument(worker, *KvsLookupServer(config, document.url), url, document);
    // The body is emptied before the html it was set from goes away.
    document.body = {};
    return *this;
  }

  /// Each as "word:bits", sorted, with a blank between.
  std::string Words() const {
    // Positions are dropped here, so a word that occurs twice with the same bits is listed once.
    std::set<std::string> sorted;
    for (const KvsWord& word : worker.words)
      sorted.insert(word.word + ':' + std::to_string(KvsIntagBits(word.intag)));
    std::string list;
    for (const std::string& word : sorted) list += (list.empty() ? "" : " ") + word;
    return list;
  }

  std::set<std::string> Links() const {
    std::set<std::string> urls;
    // The list belongs to the configuration, so the links of several scans on one Page add up.
    for (const KvsHref& href : config.hrefs) urls.insert(href.url);
    return urls;
  }

  KvsDocument document;
};

}  // namespace quorvant
