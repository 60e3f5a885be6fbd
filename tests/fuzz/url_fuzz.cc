/*
 * Checks URL parsing, server lookup and the link list on any text. CheckLookup splits the text,
 * looks it up in the server table and requires a result that is no longer and keeps its host.
 * CheckQueue clears the list, queues the text and requires a bounded URL without control
 * characters. Both use one engine, whose server and filter rules are read once, on the first
 * input.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/base/text.h"
#include "engine/core/url/filters.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/server_table.h"
#include "engine/core/url/url.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Neither the parser nor the server table may move a URL to another host.
void CheckLookup(const KvsConfig& config, std::string_view text) {
  KvsUrl written;
  if (KvsSplitUrl(written, text) != kUrlParsed) return;
  Check(!written.path.starts_with('/') || written.path.find("/../") == std::string::npos);

  std::string normal(text);
  std::string alias;
  KvsLookupServer(config, normal, &alias);
  Check(normal.size() <= text.size() && alias.size() <= kMaxUrlLength);
  KvsUrl found;
  if (!written.schema.empty())
    Check(KvsSplitUrl(found, normal) == kUrlParsed && found.hostinfo == written.hostinfo);
  KvsCheckUrlFilters(config, normal, alias);
}

// Whatever is listed can go into a request line.
void CheckQueue(KvsConfig& config, std::string_view text) {
  KvsClearHrefList(config);
  if (KvsQueueHref(config, text, 0, 0, false, "", "") == 0) return;
  const std::string listed = config.hrefs.at(0).url;
  Check(!listed.empty() && listed.size() <= kMaxUrlLength);
  Check(std::none_of(listed.begin(), listed.end(), KvsIsControl));
  // Queuing the same text again must add nothing, as it is listed already.
  Check(KvsQueueHref(config, text, 0, 0, false, "", "") == 0);
}

}  // namespace
}  // namespace quorvant

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quorvant::TestEngine engine(R"(
Server http://h/dir/ file:/a/longer/prefix/
Server page http://h/page x:
Realm regex ^ftp://([a-z]*)(/.*)? x:$2$0$1$
Realm *.b?r
Disallow *a*b?c regex \.gif$)");
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  quorvant::CheckLookup(engine.config, text);
  quorvant::CheckQueue(engine.config, text);
  return 0;
}
