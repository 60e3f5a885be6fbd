/*
 * Queues links in a config and checks how they are cleaned, when they are refused and how repeats
 * are found. A return of 1 means that a new link was listed, 0 that it was refused or already
 * known. The list has a sorted front part and an unsorted tail, so the last test grows it past two
 * sorts and then looks for repeats in both.
 */
#include "engine/core/url/href_list.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace quorvant {
namespace {

int Queue(KvsConfig& config, std::string_view url) { return KvsQueueHref(config, url, 0, 0, false, "", ""); }

TEST(HrefList, CleansALinkOrRefusesIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/a\tb\r\nc d \n", "http://h/abc d"},
      {"http://h/?a=1&amp;b=2", "http://h/?a=1&b=2"},
      {std::string(126, 'x'), std::string(126, 'x')},
      // The limit is on the link as it is listed.
      {std::string(126, 'x') + ' ', std::string(126, 'x')},
      {"%61" + std::string(125, 'x'), 'a' + std::string(125, 'x')},
      {std::string(127, 'x'), ""},
      {"", ""},
      {" \r\n", ""},
      {"http://h/&#13;&#10;Cookie: x", ""},
      {"http://h/\x01", ""},
      {"http://h/a&#0;b", ""},
      {"http://h/a&#000;", ""},
      {"http://h/a&#;", ""},
      {"http://h/&#0", "http://h/&#0"},
      {"http://h/&amp;#0;", "http://h/&#0;"},
      {"http://h/%70ub/%2e%2e/&#37;6e%2F", "http://h/pub/%2e%2e/n%2F"},
      {"http://h/&#37;2e&#37;2E/", "http://h/%2e%2E/"},
  };
  for (const auto& [written, listed] : cases) {
    KvsConfig config;
    // An empty `listed` stands for a refusal.
    EXPECT_EQ(Queue(config, written), listed.empty() ? 0 : 1) << written;
    EXPECT_EQ(config.hrefs.empty() ? "" : config.hrefs[0].url, listed);
  }
}

TEST(HrefList, ARepeatedLinkCanOnlyBecomeStored) {
  KvsConfig config;
  EXPECT_EQ(KvsQueueHref(config, "a&b", 1, 2, false, "tag", "01"), 1);
  EXPECT_EQ(KvsQueueHref(config, "a&amp;b", 3, 4, true, "other", "02"), 0);
  EXPECT_EQ(Queue(config, "a&b"), 0);
  // A repeat may turn the stored flag on, and a later one without it does not turn it off again.
  // The other fields keep their first values.
  EXPECT_THAT(config.hrefs, testing::ElementsAre(testing::FieldsAre("a&b", 1, 2, true, "tag", "01")));
}

TEST(HrefList, SortsEvery257LinksAndStillKnowsThemAll) {
  constexpr size_t kLinks = 600;
  // 7919 shares no factor with 1000, so the 600 numbers differ and come in scrambled order. The
  // byte 0xE0 sorts behind ASCII in std::string, which a comparison of signed chars would get
  // wrong.
  const auto link = [](size_t i) { return std::to_string(i * 7919 % 1000) + (i % 2 == 0 ? "\xE0" : "0a"); };
  KvsConfig config;
  for (size_t count = 1; count <= kLinks; ++count) {
    // Pretends that the earlier links have been handled, so that a reset by the sort becomes
    // visible.
    config.href_next = count - 1;
    ASSERT_EQ(Queue(config, link(count)), 1);
    // The mark stays at the last multiple of 257: 0 up to 256 links, then 257, then 514.
    ASSERT_EQ(config.href_sorted, count - count % 257);
    // A sort moves links that are not stored yet in front of the mark.
    ASSERT_EQ(config.href_next, count % 257 == 0 ? 0 : count - 1);
  }
  EXPECT_TRUE(std::is_sorted(config.hrefs.begin(), config.hrefs.begin() + 514,
                             [](const KvsHref& a, const KvsHref& b) { return a.url < b.url; }));
  // Covers the 514 sorted links and the 86 in the tail behind them.
  for (size_t i = 1; i <= kLinks; ++i) ASSERT_EQ(Queue(config, link(i)), 0);

  KvsClearHrefList(config);
  EXPECT_EQ(config.href_next, 0U);
  EXPECT_EQ(Queue(config, link(1)), 1);
}

}  // namespace
}  // namespace quorvant
