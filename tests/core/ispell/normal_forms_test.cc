/*
 * Looks up normal forms in a small set of words and rules: which rules apply, where the limits on
 * length and number lie, and how results are counted by language. Words and rules live in the
 * config, and IndexIspellData must run after they change. Each worker has its own current language
 * and counters, so that several threads can search one config.
 */
#include "engine/core/ispell/normal_forms.h"

#include <gmock/gmock.h>

#include <thread>

#include "tests/core/ispell/small_data.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class NormalForms : public testing::Test {
 protected:
  NormalForms() { AddSmallData(config_); }

  Texts Forms(std::string_view word) { return KvsListNormalForms(worker_, word); }

  Texts Counters() const {
    Texts texts;
    for (int i = 0; i < worker_.lang_used; ++i) {
      texts.push_back(worker_.lang_counts[i].lang + '=' + std::to_string(worker_.lang_counts[i].count));
    }
    return texts;
  }

  KvsConfig config_;
  // Built while config_ is still empty, so a lookup has to go to the config for its data.
  KvsWorker worker_{config_, 0};
};

TEST_F(NormalForms, NeedTheRulesFlagAndMask) {
  const std::pair<const char*, Texts> cases[] = {
      {"walk", {"walk"}},
      {"walking", {"walking", "walk"}},  // The flag is on the second entry of "walk".
      {"making", {"make"}},
      {"geh", {"gehen"}},    // A rule that adds nothing.
      {"remake", {"make"}},  // Once, though prefix rules are tried under both index bytes.
      {"remaking", {"make"}},
      {"talking", {}},  // No flag.
      {"makeing", {}},  // The masks do not match.
      {"rewalk", {}},
      {"ing", {}},
      {"re", {}},
      {"g", {}},
  };
  for (const auto& [word, forms] : cases) EXPECT_EQ(Forms(word), forms) << word;
}

TEST_F(NormalForms, KeepToTheirLimits) {
  const std::string longest(kMaxNormalizedLength, 'a');
  KvsAppendSpellWord(config_, longest, "", "en");
  KvsAppendSpellWord(config_, longest + 'a', "", "en");
  // Rule i strips "s" and puts back its number, so "walks" leads to walk0 up to walk599: more
  // roots than one lookup may return.
  for (int i = 0; i < 600; ++i) {
    KvsAppendSpellWord(config_, "walk" + std::to_string(i), "G", "en");
    KvsAppendAffixRule(config_, 'G', "en", ".", std::to_string(i), "s", kSuffixRule);
  }
  KvsAppendAffixRule(config_, 'G', "en", "[", "", "ed", kSuffixRule);
  IndexIspellData(config_);

  EXPECT_EQ(Forms("walks").size(), kMaxNormalForms);
  EXPECT_THAT(Forms("walked"), IsEmpty()) << "its mask does not compile";
  EXPECT_THAT(Forms(longest), IsEmpty());
  // Two limits apply. Raising the configured one lets `longest` through, but a word one letter
  // longer still exceeds kMaxNormalizedLength.
  config_.MaxWordLength = 100;
  EXPECT_THAT(Forms(longest), ElementsAre(longest));
  EXPECT_THAT(Forms(longest + 'a'), IsEmpty());
  config_.MinWordLength = 5;
  EXPECT_THAT(Forms("walk"), IsEmpty());
}

TEST_F(NormalForms, FollowTheCurrentLanguageAndTheCurrentData) {
  EXPECT_THAT(Forms("walk"), ElementsAre("walk"));
  KvsSelectLanguage(worker_, "DE");
  EXPECT_THAT(Forms("walk"), IsEmpty());
  KvsSelectLanguage(worker_, "fr");
  EXPECT_THAT(Forms("walk"), ElementsAre("walk")) << "a language without a dictionary searches all";

  // Looking the word up before it is added makes sure that a miss is not remembered once the index
  // is rebuilt.
  EXPECT_THAT(Forms("talking"), IsEmpty());
  KvsAppendSpellWord(config_, "talk", "G", "en");
  IndexIspellData(config_);
  EXPECT_THAT(Forms("talking"), ElementsAre("talk"));
  KvsReleaseIspellData(config_);
  EXPECT_THAT(Forms("talking"), IsEmpty());
}

TEST_F(NormalForms, CountForTheirLanguageEachTimeWithoutSelectingIt) {
  KvsSelectLanguage(worker_, "fr");
  for (const char* word : {"walking", "geh", "unknown", "walking"}) Forms(word);
  // "walking" has two forms and is looked up twice, which makes 4 for English; "geh" adds 1 for
  // German. French is listed only because it was selected.
  EXPECT_THAT(Counters(), ElementsAre("fr=0", "en=4", "de=1"));
  EXPECT_EQ(worker_.lang_current, 0);
  EXPECT_EQ(worker_.spell_lang, -1);
}

TEST_F(NormalForms, SelectingALanguageReusesItsCounterWhileThereAreSixteen) {
  // "EN-us" is stored as "en-", and the later "en" finds that entry again, so the index goes back
  // to 0.
  for (const char* lang : {"EN-us", "ru", "en"}) KvsSelectLanguage(worker_, lang);
  EXPECT_THAT(Counters(), ElementsAre("en-=0", "ru=0"));
  EXPECT_EQ(worker_.lang_current, 0);

  // Two counters exist, so "10" to "23" fill the sixteen. The six languages after them add none,
  // and the current index stays at the last one.
  for (int i = 10; i < 30; ++i) KvsSelectLanguage(worker_, std::to_string(i));
  EXPECT_EQ(worker_.lang_used, 16);
  EXPECT_EQ(worker_.lang_current, 15);
}

TEST_F(NormalForms, AreFoundBySeveralWorkersAtOnce) {
  // The threads are joined when this vector goes out of scope, which is before the fixture and its
  // config are destroyed.
  std::vector<std::jthread> threads;
  threads.reserve(4);
  for (int number = 1; number <= 4; ++number) {
    threads.emplace_back([this, number] {
      KvsWorker worker(config_, number);
      EXPECT_THAT(KvsListNormalForms(worker, "remaking"), ElementsAre("make"));
      EXPECT_THAT(KvsListNormalForms(worker, "geh"), ElementsAre("gehen"));
    });
  }
}

}  // namespace
}  // namespace quorvant
