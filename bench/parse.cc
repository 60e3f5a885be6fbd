// The cost of parsing HTML, on the pages of python3.11-doc.
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "bench/report.h"
#include "engine/core/base/files.h"
#include "engine/core/charset/tokenizer.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/records/log.h"
#include "engine/core/words/word_list.h"
#include "engine/index/parse/html.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

constexpr char kSite[] = "/usr/share/doc/python3.11/html";
constexpr int kRuns = 3;
constexpr double kBound = 2.5;  // A little above what was measured, to show a slowdown.

// Held in memory for the whole benchmark, so reading the disk stays outside the timed work.
struct Page {
  std::string url;
  std::string html;
};

std::vector<Page> ReadSite() {
  std::vector<Page> pages;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSite)) {
    if (entry.path().extension() != ".html") continue;
    pages.push_back({"http://h/" + entry.path().lexically_relative(kSite).string(),
                     KvsReadFile(entry.path().string()).value_or("")});
  }
  return pages;
}

// Needs a Server line in the engine's configuration, since it takes the front entry of the server
// list. The words and cross words are cleared after each page, so that no page pays for those of
// the pages before it.
void ScanPage(TestEngine& engine, Page& page) {
  KvsDocument document;
  document.url = page.url;
  document.body = page.html;
  KvsUrl url;
  KvsSplitUrl(url, page.url);
  KvsSelectLanguage(engine.worker, "");
  KvsScanHtmlDocument(engine.worker, engine.config.servers.front(), url, document);
  KvsClearWords(engine.worker);
  KvsClearCrossWords(engine.worker);
}

// The least that an indexer can do: count the words, markup and all, in a hash table.
size_t CountWords(std::string_view text) {
  // The keys are views into the page's text, which must outlive the table.
  std::unordered_map<std::string_view, int> counts;
  while (const auto word = KvsNextWord(text, 0)) ++counts[*word];
  return counts.size();
}

}  // namespace
}  // namespace quorvant

int main() {
  using namespace quorvant;
  std::vector<Page> pages = ReadSite();
  const auto time = [&](auto work) {
    // One run passes over all the pages, and the fastest of kRuns such passes counts.
    return BestOf(kRuns, [&] { return Seconds([&] { std::for_each(pages.begin(), pages.end(), work); }); });
  };
  TestEngine engine("Server http://h/\n");
  KvsChangeLogLevel(engine.config, kLogError);
  ReportRatio("HTML scan with words and links / counting words in a hash table",
              time([&](Page& page) { ScanPage(engine, page); }),
              time([](Page& page) { CountWords(page.html); }), kBound);
}
