/*
 * Encodes the small data as a spell server's answer, damages copies of it at computed offsets and
 * checks what the client keeps of each. A local server sends the answer, which is either
 * downloaded into config_ or read as the normal forms of a single word. Because bytes are patched
 * in place, the offset constants, the small data and the encoder have to agree.
 */
#include "engine/core/ispell/spell_client.h"

#include <gmock/gmock.h>

#include "engine/core/ispell/normal_forms.h"
#include "tests/core/ispell/small_data.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/spell_server.h"

namespace quorvant {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// Where things lie in the answer for the small data, which have 4 rules, 6 words and 2 languages.
constexpr size_t kRules = 8;
constexpr size_t kRuleSize = 112;
// The language count fills bytes 0 to 3 and the rule count bytes 4 to 7, so after four rules of
// 112 bytes the word count lies at 8 + 448 = 456 and the words start at 460.
constexpr size_t kWordCount = kRules + 4 * kRuleSize;
constexpr size_t kWords = kWordCount + 4;
constexpr size_t kBlockSize = 2052;

SpellServer Answering(const std::string& answer, bool linger = false) {
  return SpellServer([answer](std::string_view) { return answer; }, linger);
}

class SpellClient : public testing::Test {
 protected:
  SpellClient() {
    AddSmallData(data_);
    answer_ = EncodeIspellData(data_);
  }

  // Overwrites as many bytes as it is given, so everything behind the patch keeps its offset.
  std::string Patched(size_t offset, const std::string& bytes) const {
    return std::string(answer_).replace(offset, bytes.size(), bytes);
  }

  KvsSpellFetch Fetch(const std::string& answer) {
    // The temporary server lives until the whole expression is done, and so through the fetch.
    return KvsFetchIspellData(config_, Answering(answer).host());
  }

  Texts Remote(const std::string& answer) {
    const SpellServer server = Answering(answer);
    config_.spell_host = server.host();
    return KvsListNormalFormsRemote(worker_, "word");
  }

  KvsConfig data_;
  std::string answer_;
  // Has to stay above worker_, which is built from it.
  KvsConfig config_;
  KvsWorker worker_{config_, 0};
};

TEST_F(SpellClient, DownloadReplacesTheDataAndIsUsableAsItCame) {
  // If the second round added to the first instead of replacing it, there would be twelve words.
  for (int round = 0; round < 2; ++round) ASSERT_EQ(Fetch(answer_), kSpellFetched);
  EXPECT_EQ(DescribeRules(config_), DescribeRules(data_));
  EXPECT_EQ(DescribeWords(config_), DescribeWords(data_));
  EXPECT_EQ(config_.ispell_lang_count, 2);
  EXPECT_THAT(KvsListNormalForms(worker_, "remaking"), ElementsAre("make"));
}

TEST_F(SpellClient, BadDownloadKeepsOnlyWhatArrivedWhole) {
  const size_t last_block = answer_.size() - kBlockSize;
  // The numbers tell what came whole before the damage: a cut 50 bytes into the third rule leaves
  // two rules. In the second-word case, 29 bytes are the first word, 24 ahead of its letters and
  // five for "gehen", and 26 more end inside the next. A block holds the first index for each
  // letter from byte 0 and the last from byte 1024, four bytes each. Six words end at index 5, so
  // 6 is refused, and the first language stays counted.
  const struct {
    const char* what;
    std::string answer;
    size_t rules, words;
    int languages;
  } cases[] = {
      {"nothing", "", 0, 0, 0},
      {"negative language count", Patched(0, WireInt(-1)), 0, 0, 0},
      {"huge rule count", Patched(4, WireInt(INT32_MAX)), 0, 0, 0},
      {"cut in a rule", answer_.substr(0, kRules + 2 * kRuleSize + 50), 2, 0, 0},
      {"unknown rule type", Patched(kRules + kRuleSize + 1, "x"), 1, 0, 0},
      {"endless mask", Patched(kRules + 5, std::string(33, 'a')), 0, 0, 0},
      {"wrong length of an affix", Patched(kRules + 104, WireInt(1000)), 0, 0, 0},
      {"huge word count", Patched(kWordCount, WireInt(INT32_MAX)), 4, 0, 0},
      {"negative word length", Patched(kWords + 20, WireInt(-5)), 4, 0, 0},
      {"cut in the second word", answer_.substr(0, kWords + 29 + 26), 4, 1, 0},
      {"cut in a block", answer_.substr(0, answer_.size() - 1), 4, 6, 1},
      {"range past the words", Patched(last_block + 1024 + size_t{4} * 'w', WireInt(6)), 4, 6, 1},
      {"range before the words", Patched(last_block + size_t{4} * 'w', WireInt(-2)), 4, 6, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // Empties config_, so that the sizes below show this answer alone.
    KvsReleaseIspellData(config_);
    EXPECT_EQ(Fetch(test.answer), kSpellBadAnswer);
    EXPECT_EQ(config_.affixes.size(), test.rules);
    EXPECT_EQ(config_.spells.size(), test.words);
    EXPECT_EQ(config_.ispell_lang_count, test.languages);
  }
}

TEST_F(SpellClient, IndexesSixteenLanguagesAndCompilesNoExplosiveMask) {
  std::string answer = Patched(0, WireInt(17));
  // A language has three blocks. Fifteen more copies of the last one's make 17 languages, of which
  // 16 are kept.
  for (int more = 0; more < 15; ++more) answer += answer_.substr(answer_.size() - 3 * kBlockSize);
  ASSERT_EQ(Fetch(answer), kSpellFetched);
  EXPECT_EQ(config_.ispell_lang_count, 16);

  ASSERT_EQ(Fetch(Patched(kRules + 5, "^a{9}{9}")), kSpellFetched);
  // The nested repeat asks for 9 * 9 = 81 letters. The rule stays, but without a compiled mask,
  // and the download still succeeds.
  EXPECT_FALSE(config_.affixes[0].regex);
}

TEST_F(SpellClient, TellsWhyAServerGaveNothing) {
  EXPECT_EQ(KvsFetchIspellData(config_, "no such host"), kSpellUnknownHost);
  EXPECT_EQ(KvsFetchIspellData(config_, Answering(WireInt(1), /*linger=*/true).host(), 1), kSpellBadAnswer);
  // This server is gone at the end of the statement, which leaves an address where nobody listens.
  const std::string gone = Answering("").host();
  EXPECT_EQ(KvsFetchIspellData(config_, gone), kSpellCannotConnect);

  TestEngine engine("IspellMode server " + gone);
  EXPECT_THAT(KvsListNormalFormsRemote(engine.worker, "walk"), IsEmpty());
}

TEST_F(SpellClient, AsksForOneWordAtATime) {
  // Stands outside the block because the server's handler writes to it, so it has to outlive the
  // server.
  Texts requests;
  {
    const SpellServer server([&requests](std::string_view request) {
      requests.emplace_back(request);
      return WireWord("cat") + WireWord("cats") + WireInt(0);
    });
    config_.spell_host = server.host();
    config_.MaxWordLength = 100;
    EXPECT_THAT(KvsListNormalFormsRemote(worker_, "cats"), ElementsAre("cat", "cats"));
    // A word of 57 letters is not sent even with MaxWordLength at 100, so the server sees a single
    // request.
    EXPECT_THAT(KvsListNormalFormsRemote(worker_, std::string(57, 'a')), IsEmpty());
  }
  // The s suffix keeps the zero bytes in the string. The four bytes before "cats" are its length,
  // low byte first.
  EXPECT_THAT(requests, ElementsAre("CLIL\0\x20\x04\0\0\0cats"s));
  EXPECT_EQ(worker_.lang_used, 0);
}

TEST_F(SpellClient, TakesNoFormsFromABadAnswerAndNoMoreThanItsLimit) {
  const std::string form = WireWord("cat");
  // A good form ahead of the damage is dropped as well, whether the end mark is missing, a length
  // is negative or fewer letters come than announced.
  for (const std::string& answer : {WireInt(0), form, form + WireInt(-1), form + WireInt(9) + "cut",
                                    WireWord(std::string(1024, 'a')) + WireInt(0)}) {
    EXPECT_THAT(Remote(answer), IsEmpty());
  }
  std::string many;
  for (int i = 0; i < 600; ++i) many += form;
  EXPECT_EQ(Remote(many + WireInt(0)).size(), kMaxNormalForms);
}

}  // namespace
}  // namespace quorvant
