/*
 * Cleans links and lists each URL once. The vector has a sorted front of href_sorted entries,
 * searched by halving, and an unsorted tail, searched one by one. New links join the tail, which
 * is merged into the front when it grows too long. Start URLs take the same path, with their
 * site's robots.txt tried first.
 */
#include "engine/core/url/href_list.h"

#include <algorithm>
#include <string>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/entities.h"
#include "engine/core/url/url.h"

namespace quorvant {
namespace {

// One link more than this behind the sorted ones, and the whole list is sorted.
constexpr size_t kMaxUnsorted = 256;

auto TailOf(KvsConfig& config) { return config.hrefs.begin() + static_cast<ptrdiff_t>(config.href_sorted); }

KvsHref* Find(KvsConfig& config, std::string_view url) {
  const auto tail = TailOf(config);
  auto found =
      std::partition_point(config.hrefs.begin(), tail, [&](const KvsHref& href) { return href.url < url; });
  // The search gives the first sorted URL that is not smaller, or the tail's start, which may be
  // the end of the list and must not be read. Without an exact hit the link can still be in the
  // tail.
  if (found == tail || found->url != url) {
    found = std::find_if(tail, config.hrefs.end(), [&](const KvsHref& href) { return href.url == url; });
  }
  return found == config.hrefs.end() ? nullptr : &*found;
}

void Sort(KvsConfig& config) {
  const auto before = [](const KvsHref& a, const KvsHref& b) { return KvsCompareHrefs(a, b) < 0; };
  // The front is in order already, so only the tail is sorted before the two are merged. Entries
  // change places, so href_next goes back to the start.
  std::sort(TailOf(config), config.hrefs.end(), before);
  std::inplace_merge(config.hrefs.begin(), TailOf(config), config.hrefs.end(), before);
  config.href_sorted = config.hrefs.size();
  config.href_next = 0;
}

bool HasControlByte(std::string_view text) { return std::any_of(text.begin(), text.end(), KvsIsControl); }

}  // namespace

std::optional<std::string> KvsCleanHref(std::string_view url) {
  std::string clean(KvsTrimSetRight(url, kWhiteSpace));
  // Blanks inside the URL stay, while tabs and line ends vanish: "a b", a tab and "c" become "a
  // bc".
  std::erase_if(clean, [](char c) { return c != ' ' && KvsIsWhiteSpace(c); });
  // An entity can spell a line end, which would go into a request with the URL.
  if (!KvsDecodeEntitiesWhole(clean) || clean.empty() || HasControlByte(clean)) return std::nullopt;
  // This comes after the entities, since one can spell part of an escape: "&#37;41" becomes "%41"
  // and then "A".
  return std::move(KvsDecodeUnreserved(clean));
}

int KvsQueueHref(KvsConfig& config, std::string_view url, int32_t referrer, int32_t hops, bool stored,
                 std::string_view tag, std::string_view category) {
  std::optional<std::string> clean = KvsCleanHref(url);
  return clean ? KvsListHref(config, std::move(*clean), referrer, hops, stored, tag, category) : 0;
}

int KvsListHref(KvsConfig& config, std::string url, int32_t referrer, int32_t hops, bool stored,
                std::string_view tag, std::string_view category) {
  if (url.empty() || url.size() > kMaxUrlLength) return 0;
  if (KvsHref* listed = Find(config, url)) {
    // The first listing keeps its referrer, hops, tag and category, even when the repeat has fewer
    // hops.
    listed->stored = listed->stored || stored;
    return 0;
  }
  config.hrefs.push_back({std::move(url), referrer, hops, stored, std::string(tag), std::string(category)});
  // Bounds the one-by-one search that each new link costs.
  if (config.hrefs.size() - config.href_sorted > kMaxUnsorted) Sort(config);
  return 1;
}

int KvsQueueStartUrl(KvsConfig& config, std::string_view url, bool robots_file, std::string_view tag,
                     std::string_view category) {
  std::optional<std::string> clean = KvsCleanHref(url);
  return clean ? KvsListStartUrl(config, std::move(*clean), robots_file, tag, category) : 0;
}

int KvsListStartUrl(KvsConfig& config, std::string url, bool robots_file, std::string_view tag,
                    std::string_view category) {
  if (url.size() > kMaxUrlLength) return 0;
  int listed = 0;
  KvsUrl parts;
  if (robots_file && KvsSplitUrl(parts, url) == kUrlParsed) {
    if (std::optional<std::string> robots = KvsRobotsFileOf(parts)) {
      listed += KvsListHref(config, std::move(*robots), 0, 0, false, tag, category);
    }
  }
  return listed + KvsListHref(config, std::move(url), 0, 0, false, tag, category);
}

// Must agree with the "<" in Find, or the search by halving would miss listed URLs.
int KvsCompareHrefs(const KvsHref& a, const KvsHref& b) { return a.url.compare(b.url); }

void KvsClearHrefList(KvsConfig& config) {
  config.hrefs.clear();
  // Both count positions in the list; a stale href_sorted would put the tail's start past the end.
  config.href_sorted = config.href_next = 0;
}

}  // namespace quorvant
