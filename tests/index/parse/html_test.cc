/*
 * Checks what the HTML parser draws from a page: tag attributes, the stored fields, the indexed
 * words, the language and the recoding between charsets. Most tests build a Page from the fixture,
 * scan one text and compare the document or the worker's word lists. In the word lists the number
 * after the colon is a sum of bits for the places where the word was seen: 2 for the body, 4 for
 * the title, 8 for the keywords and 16 for the description.
 */
#include "engine/core/charset/charset.h"
#include "engine/index/parse/html_tag.h"
#include "tests/index/parse/html_fixture.h"
#include "tests/support/utf8.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

TEST(HtmlTag, FillsItsSlots) {
  KvsHtmlTag tag;
  // Of two src attributes the later wins, and only the part of the language before the hyphen is
  // put in lower case. The tag ends at the first > even within quotes, so the last value is just
  // v.
  KvsParseTag(
      tag,
      "<A\nHREF = ' x \"y ' bare src=\"1\"src=2 Lang=RU-Su checked=on selected name=n type=t value=\"v>w\">");
  EXPECT_THAT(tag, FieldsAre("A", "x \"y", "2", std::nullopt, "v", "on", "n", "t", "ru-Su"));
  // The same tag is filled again, and the empty href shows that nothing stays from the first
  // parse. A charset attribute is turned into the older Content-Type form, and a quote that is
  // never closed runs to the end.
  KvsParseTag(tag, "</meta =x charset='koi8-r");
  EXPECT_EQ(tag.name, "/meta");
  EXPECT_EQ(tag.equiv, "Content-Type");
  EXPECT_EQ(tag.content, "charset=koi8-r");
  EXPECT_EQ(tag.href, std::nullopt);
}

TEST(Html, FillsTheFields) {
  Page page;
  page.document.title = "an earlier title";
  // A tag parts two words just as a blank does, and a run of no-break space, blank and tab shrinks
  // to one blank. Nothing after the closing body tag is taken.
  page.Scan(
      "<TITLE> Tom &amp;\n Jerry </TITLE><meta name=Keywords content='cat&lt;'><meta name=description "
      "content=chase>"
      "<body>One\xA0\t two<b>three</b><script>no</script><style>no</style></body>no");
  EXPECT_EQ(page.document.title, "Tom & Jerry");
  EXPECT_EQ(page.document.keywords, "cat<");
  EXPECT_EQ(page.document.description, "chase");
  EXPECT_EQ(page.document.txt, "One two three");
  EXPECT_EQ(page.Words(), "cat:8 chase:16 jerry:4 one:2 three:2 tom:4 two:2");
}

TEST(Html, CutsTheFields) {
  const std::string text(300, 'x');
  Page page;
  page.Scan("<title>a<b>" + text + "<b>c</title><meta name=keywords content=" + text +
            "><meta name=description content=" + text + "><body>a<b>" + text + "<b>last");
  // The title holds 127 bytes, 2 for the a and its blank and 125 of the long run, and the text
  // holds 254.
  EXPECT_EQ(page.document.title, "a " + text.substr(0, 125));
  EXPECT_EQ(page.document.txt, "a " + text.substr(0, 252));
  EXPECT_EQ(page.document.keywords.size(), 254);
  EXPECT_EQ(page.document.description.size(), 99);
  // The a has 6 because it stands in the title (4) and the body (2). The c lies past the cut of
  // the title and gives no word, whereas last is indexed although the stored text is already full.
  EXPECT_EQ(page.Words(), "a:6 last:2");
}

TEST(Html, TakesWordsOnlyWhereItMay) {
  using namespace std::string_literals;
  // The text ends at a zero byte, at a tag that never closes and at a comment that never closes.
  // Within a script, neither x<y nor the quoted body tag counts. Of conflicting robots words the
  // last one wins, and body text follows the state in force where it stands, yet a title is
  // dropped even by a noindex that comes after it.
  const std::pair<std::string, std::string_view> cases[] = {
      {"<title>t</title>no body", "t:4"},
      {"<body>a<!-- <b>x --> b<!-->c<!-- never ends", "a:2 b:2 c:2"},
      {"<body>a<b never ends", "a:2"},
      {"<body>a\0b"s, "a:2"},
      {"<body><script>if (x<y) z('<body>')</SCRIPT>a", "a:2"},
      {"<body><!--kvscomment-->x<!--/KvsComment-->a<noindex>y</noindex>b", "a:2 b:2"},
      {"<noindex><meta name=keywords content=k><meta name=description content=d></noindex>", ""},
      {"<title>t</title><meta name=robots content='NoIndex,follow'><body>x", ""},
      {"<meta name=robots content='none, index'><body>a", "a:2"},
      {"<body>a<meta name=robots content=none>x<meta name=robots content=all>b", "a:2 b:2"},
  };
  for (const auto& [html, words] : cases) EXPECT_EQ(Page().Scan(html).Words(), words) << html;

  const std::string html = "<title>t</title><meta name=robots content=none><body>a";
  EXPECT_EQ(Page("Robots no\nServer http://h/\n").Scan(html).Words(), "a:2 t:4");
  EXPECT_EQ(Page("Robots no\nHrefOnly *.html\nServer http://h/\n").Scan(html).Words(), "");
}

TEST(Html, LinkTextsAreCrossWordsAtTheirOwnPositions) {
  Page page("Phrase yes\nCrossWords yes\nServer http://h/\n");
  page.Scan("<a href=/head>no</a><body><a href=/x>Big Apple</a> pie <a href=http://other/>away</a>");
  // The upper half of each number is the word's position and the lower half its bits, so 0x20002
  // is the second word, in the body. Cross words keep the same positions with bit 0x20 instead.
  // The last link has no cross word, as its host has no server entry, and link text before the
  // body tag gives no word at all.
  EXPECT_THAT(page.worker.words, ElementsAre(FieldsAre(0x10002, "big"), FieldsAre(0x20002, "apple"),
                                             FieldsAre(0x30002, "pie"), FieldsAre(0x40002, "away")));
  EXPECT_THAT(page.worker.cross_words, ElementsAre(FieldsAre(0x10020, "big", "http://h/x", 0),
                                                   FieldsAre(0x20020, "apple", "http://h/x", 0)));
}

TEST(Html, TheFirstDeclaredCharsetIsNoted) {
  Page page;
  page.Scan("<meta charset=koi8-r><meta http-equiv=content-type content='text/html; charset=cp1251'>");
  EXPECT_EQ(page.worker.charset, kCharsetKoi8r);
}

TEST(Html, ALanguageEndsWithItsElement) {
  // Queueing the link at the end calls the lock callback, which sees the language in force there.
  const std::pair<const char*, const char*> cases[] = {
      {"<p lang=RU>", "ru"},
      {"<p lang=ru><div lang=de><br></DIV>", "ru"},
      {"<p lang=ru><b lang=de></br>", "en"},
      {"<p lang=ru><table lang=de></tab>", "ru"},
      {"<p lang=ru><meta name=language content=fr></p>", "fr"},
      {"<meta http-equiv=Content-Language content=fr></x><i lang=ru><b lang=de></b>", "ru"},
  };
  for (const auto& [html, expected] : cases) {
    Page page;
    std::string at_link;
    page.config.lock_func = [&](auto, auto) {
      at_link = page.worker.lang_counts[page.worker.lang_current].lang;
    };
    page.Scan(std::string(html) + "<img src=x>");
    EXPECT_EQ(at_link, expected) << html;
  }
  // The paragraph is never closed, and still the worker must be back at its first language after
  // the scan, or the next document would start in Russian.
  EXPECT_EQ(Page().Scan("<p lang=ru>").worker.lang_current, 0);
}

TEST(Html, RecodesOnceFromAnyCyrillicCharsetIntoAnyOther) {
  const std::string_view html =
      "<title>Наша&nbsp;старая рама</title><meta name=keywords content='мама&nbsp;мыла'>"
      "<body>Мама мыла&nbsp;раму<body>и читала газету";
  // The loops rely on the Cyrillic charsets having consecutive numbers that begin with KOI8-R. The
  // page names no charset, so the parser has to find the source charset from the text.
  for (int from = kCharsetKoi8r; KvsIsCyrillic(from); ++from) {
    for (int to = kCharsetKoi8r; KvsIsCyrillic(to); ++to) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      Page page("LocalCharset " + std::string(KvsGetCharsetName(to).value_or("")) + "\nServer http://h/\n");
      page.Scan(FromUtf8(html, from));
      EXPECT_EQ(ToUtf8(page.document.title, to), "Наша старая рама");
      EXPECT_EQ(ToUtf8(page.document.txt, to), "Мама мыла раму и читала газету");
      // The 10 is 8 for the keywords plus 2 for the body, so both places must recode to the same
      // bytes, with the capital of the body's word folded.
      EXPECT_THAT(ToUtf8(page.Words(), to), testing::HasSubstr("мама:10 мыла:10"));
    }
  }
}

TEST(Html, ARawNoBreakSpaceNeverBecomesALetter) {
  // In cp1251 the byte 0xA0 is a no-break space, but in cp866 it is a Cyrillic letter, so an
  // unconverted one would join the two words.
  Page page("LocalCharset cp866\nCharSet cp1251\nServer http://h/\n");
  page.Scan(FromUtf8("<body>Мама\u00A0мыла раму", kCharsetWindows1251));
  EXPECT_EQ(ToUtf8(page.document.txt, kCharsetCp866), "Мама мыла раму");
}

TEST(Html, OtherAlphabetsAreNotGuessedAt) {
  const std::string text = FromUtf8("Çağdaş Türkçe öğrenmek çok güzel", kCharsetIso8859_9);
  // With no charset declared, the bytes must come through unchanged.
  EXPECT_EQ(Page("LocalCharset latin5\nServer http://h/\n").Scan("<body>" + text).document.txt, text);

  // Here the source charset is configured. The two charsets place ś, ą and ź at different bytes,
  // so text left as it was would not match.
  Page polish("LocalCharset latin2\nCharSet cp1250\nServer http://h/\n");
  polish.Scan(FromUtf8("<body>śląsk<body>źródło", kCharsetWindows1250));
  EXPECT_EQ(ToUtf8(polish.document.txt, kCharsetIso8859_2), "śląsk źródło");
}

}  // namespace
}  // namespace quorvant
