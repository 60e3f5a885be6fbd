/*
 * Feeds words to a worker under various settings and checks what its word lists hold. Collect cuts
 * a text into words and hands them over with a weight; Listed writes a list out with each intag in
 * hexadecimal. The low half of an intag joins the weights of a word. The high half is a count in
 * the plain list, and a position under "Phrase yes" and in the list of cross words.
 */
#include "engine/core/words/word_list.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "engine/core/base/text.h"
#include "engine/core/words/stopwords.h"
#include "tests/support/engine_fixture.h"

namespace quorvant {
namespace {

void Collect(TestEngine& engine, std::string_view text, int32_t weight) {
  // KvsNextToken moves the start of the local view forward and gives nothing at its end, which
  // ends the loop.
  while (const auto word = KvsNextToken(text, " ")) {
    KvsCollectWord(engine.worker, engine.config.servers.at(0), *word, weight, true);
  }
}

template <typename List>
std::string Listed(const List& words) {
  std::string text;
  for (const auto& entry : words) text += KvsFormat("%s=%X ", entry.word.c_str(), entry.intag);
  return text;
}

TEST(WordList, AppliesTheSettings) {
  const std::string a32(32, 'a');
  const struct {
    std::string settings, body, listed;
  } cases[] = {
      {"", "Web x WEB web", "web=40006 x=10002 "},
      {"Phrase yes\nMinWordLength 2", "Web x web", "web=10002 web=30002 web=40004 "},
      {"NumberFactor 0", "2001 mp3", "mp3=10002 web=10004 "},
      {"AlnumFactor 0", "2001 mp3", "2001=10002 web=10004 "},
      {"IspellIncorrectFactor 0", "unknown", ""},
      {"", a32 + "b", "web=10004 "},
      {"MaxWordLength 40", a32 + "b " + a32 + "c", a32 + "=20002 web=10004 "},
      {"LocalCharset koi8-r", "\xE1\xC1", "\xC1\xC1=10002 web=10004 "},
  };
  for (const auto& test : cases) {
    // Collect asks for the first server, so the configuration has to name one.
    TestEngine engine(test.settings + "\nServer http://h/");
    Collect(engine, test.body, 2);
    Collect(engine, "web", 4);
    EXPECT_EQ(Listed(engine.worker.words), test.listed) << test.settings;
  }
}

TEST(WordList, CountsRightThroughSortsAndFromDocumentToDocument) {
  TestEngine engine("Server http://h/");
  KvsWordList& words = engine.worker.words;
  for (const size_t distinct : {2000U, 300U}) {
    // 7 shares no factor with 2000 or 300, so the numbers come in mixed order and each exactly
    // three times: count 3 and weight 2 give 0x30002.
    for (size_t i = 0; i < 3 * distinct; ++i) Collect(engine, std::to_string(i * 7 % distinct), 2);
    ASSERT_EQ(words.size(), distinct);
    EXPECT_THAT(words, testing::Each(testing::Field(&KvsWord::intag, 0x30002)));
    // The sorted part grows in steps of 257 words: 1799 of 2000, then 257 of 300. Words behind it
    // must still be found, or they would be listed twice.
    ASSERT_EQ(engine.worker.word_sorted, distinct / 257 * 257);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.begin() + engine.worker.word_sorted,
                               [](const KvsWord& a, const KvsWord& b) { return a.word < b.word; }));
    KvsClearWords(engine.worker);
  }
}

TEST(WordList, AStopwordIsLeftOutButKeepsItsPositionAndCountsForItsLanguage) {
  TestEngine engine("CrossWords yes\nMaxWordLength 40\nServer http://h/");
  KvsAppendStopword(engine.config, {"the", "en"});
  KvsAppendStopword(engine.config, {"le", "fr"});
  // The order is set after the last append and before the first lookup.
  KvsOrderStopwords(engine.config);
  const std::string long_word(35, 'a');
  for (const std::string& word : {std::string("The"), long_word}) {
    Collect(engine, word, 2);
    KvsCollectCrossWord(engine.worker, engine.config.servers[0], {32, word, "http://h/a"}, true);
  }
  EXPECT_EQ(Listed(engine.worker.words), long_word.substr(0, 32) + "=10002 ");
  // The stopword took position 1, so the long word stands at 2, with weight 32 = 0x20. Cross words
  // keep its 35 letters, while the plain list above cuts it to 32.
  EXPECT_EQ(Listed(engine.worker.cross_words), long_word + "=20020 ");
  EXPECT_EQ(engine.worker.lang_counts[0].lang, "en");
  // "The" went to both lists, yet it counts once for its language and is logged once.
  EXPECT_EQ(engine.worker.lang_counts[0].count, 1);
  EXPECT_EQ(engine.Log(), "stop: 'the'-'en'\n");
}

}  // namespace
}  // namespace quorvant
