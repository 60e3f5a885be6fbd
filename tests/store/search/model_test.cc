// Random documents and queries in every SQL storage mode, against a model that keeps the texts in memory.
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "engine/core/words/word_list.h"
#include "engine/store/sql/url_table.h"
#include "tests/store/search/search_fixture.h"

namespace quorvant {
namespace {

constexpr char kStopword[] = "the";
// The long words have 12, 13 and 17 characters. "cat" begins "cats", so a match by prefix would
// find texts that the model does not expect.
const Texts kVocabulary = {"a",    "to",    kStopword,      "cat",           "dog",
                           "cats", "horse", "twelve012345", "thirteen01234", "seventeen01234567"};

struct Occurrence {
  std::string word;
  int32_t section;
};
using Text = std::vector<Occurrence>;

bool Has(const Text& text, const std::string& word) {
  return std::any_of(text.begin(), text.end(), [&](const Occurrence& other) { return other.word == word; });
}

/// Whether all `words` stand in one run: a stretch of them, from any of them on, into which at most one other
/// word has come.
bool HasRun(const Text& text, const Texts& words) {
  const auto asked = [&](size_t position) {
    return std::find(words.begin(), words.end(), text[position].word) != words.end();
  };
  for (size_t start = 0; start < text.size(); ++start) {
    if (!asked(start)) continue;
    std::set<std::string> run;
    // The room grows with each new word of the run. For cat and dog, "cat x dog" passes, as dog is
    // 2 from the start and one word allows 2; "cat x x dog" stops before dog at 3. Repeats use up
    // room too, but a later start can still succeed.
    for (size_t position = start; position < text.size() && position - start <= run.size() + 1; ++position) {
      if (asked(position)) run.insert(text[position].word);
      if (run.size() == words.size()) return true;
    }
  }
  return false;
}

/// Distinct words, the sum of their sections and the sum of their occurrences: the ranking without positions.
std::tuple<int, int, int> Merit(const Text& text, const Texts& words) {
  int distinct = 0, weight = 0, count = 0;
  for (const std::string& word : words) {
    int sections = 0;
    for (const Occurrence& occurrence : text) {
      if (occurrence.word != word) continue;
      // A section counts once for each word, so a word in sections 2, 2 and 4 weighs 6. A word
      // that the query names twice is counted twice in all three sums.
      sections |= occurrence.section;
      ++count;
    }
    distinct += sections != 0;
    weight += sections;
  }
  return {distinct, weight, count};
}

struct Question {
  std::string query;
  Texts words;                               ///< Without the stopword.
  std::function<bool(const Text&)> accepts;  ///< None when nothing but the stopword is asked.
};

class Model : public SearchTest, public testing::WithParamInterface<std::tuple<KvsDbMode, bool>> {
 protected:
  Model() {
    std::tie(config.DBMode, config.Phrase) = GetParam();
    config.StopwordTable = " stopword";
    Rows("INSERT INTO stopword (word) VALUES ('the')");
    // At most forty texts are stored, so one page holds every result and Ask can compare them
    // whole.
    worker.page_size = 1000;
  }

  size_t Below(size_t limit) { return random_() % limit; }

  void StoreRandomText(int32_t id) {
    Text& text = texts_[id] = Text(1 + Below(12));
    // Words and a position left over from the text before would otherwise be stored with this one.
    KvsClearWords(worker);
    worker.word_position = 0;
    for (Occurrence& occurrence : text) {
      occurrence = {kVocabulary[Below(kVocabulary.size())], 2 << Below(3)};
      KvsCollectWord(worker, KvsServer(), occurrence.word, occurrence.section, /*check_stop=*/true);
    }
    StoreList(id);
  }

  Question RandomList(KvsSearchMode mode) {
    Question question;
    Texts chosen = kVocabulary;
    std::shuffle(chosen.begin(), chosen.end(), random_);
    chosen.resize(1 + Below(3));
    for (const std::string& word : chosen) question.query += word + ' ';
    std::erase(chosen, kStopword);
    question.words = chosen;
    // The words and the setting are copied, because the function outlives this call. Without
    // positions a phrase only needs all its words, wherever they stand.
    question.accepts = [chosen, mode, phrase = config.Phrase](const Text& text) {
      if (mode == kSearchPhrase && phrase) return HasRun(text, chosen);
      return mode == kSearchAny || std::get<0>(Merit(text, chosen)) == std::ssize(chosen);
    };
    return question;
  }

  Question RandomExpression(int depth) {
    if (depth == 0 || Below(4) == 0) {
      const std::string word = kVocabulary[Below(kVocabulary.size())];
      if (word == kStopword) return {word, {}, nullptr};
      return {word, {word}, [word](const Text& text) { return Has(text, word); }};
    }
    Question left = RandomExpression(depth - 1);
    if (Below(4) == 0) {
      // Words under a minus stay in the list and count for the rating: a text with both words is
      // accepted by (-cat | dog) and rated 2.
      return {'-' + left.query, left.words, left.accepts ? std::not_fn(left.accepts) : left.accepts};
    }
    const Question right = RandomExpression(depth - 1);
    const bool both = Below(2) == 0;
    left.query = '(' + left.query + (both ? " & " : " | ") + right.query + ')';
    left.words.insert(left.words.end(), right.words.begin(), right.words.end());
    // A side made of stopwords alone falls away with its operator, so (the & cat) and (-the | cat)
    // both ask for cat.
    if (!left.accepts) return {left.query, left.words, right.accepts};
    if (!right.accepts) return left;
    return {left.query, left.words, [=](const Text& text) {
              return both ? left.accepts(text) && right.accepts(text)
                          : left.accepts(text) || right.accepts(text);
            }};
  }

  void Ask(const Question& question) {
    SCOPED_TRACE(testing::Message() << "mode " << worker.search_mode << ": " << question.query);
    std::map<int32_t, int> expected;
    for (const auto& [id, text] : texts_) {
      const int distinct = std::get<0>(Merit(text, question.words));
      // At least one word must occur, so -cat alone finds nothing, though it accepts texts without
      // cat. An unset function comes only with an empty word list, where distinct is 0, and so is
      // never called.
      if (distinct > 0 && question.accepts(text)) expected[id] = distinct;
    }
    const KvsResult result = Search(question.query);
    std::map<int32_t, int> found;
    for (const KvsDocument& document : result.docs) found[document.rec_id] = document.rating;
    // Has to stop the check on a difference: the comparison below uses operator[], which would add
    // an empty text for an unknown id.
    ASSERT_EQ(found, expected);
    EXPECT_EQ(result.total, std::ssize(expected));
    const auto better = [&](const KvsDocument& a, const KvsDocument& b) {
      return Merit(texts_[a.rec_id], question.words) > Merit(texts_[b.rec_id], question.words);
    };
    // Equal merits may come in any order. With positions the score goes by runs, which Merit does
    // not know.
    EXPECT_TRUE(config.Phrase || std::is_sorted(result.docs.begin(), result.docs.end(), better));
  }

  void AskInEveryMode(int rounds) {
    for (int round = 0; round < rounds; ++round) {
      for (const KvsSearchMode mode : {kSearchAll, kSearchAny, kSearchBool, kSearchPhrase}) {
        worker.search_mode = mode;
        Ask(mode == kSearchBool ? RandomExpression(3) : RandomList(mode));
      }
    }
  }

  // Seeded by the storage mode alone, so a failure can be repeated, and both settings of Phrase
  // draw the same texts.
  std::mt19937 random_{static_cast<unsigned>(std::get<0>(GetParam()))};
  std::map<int32_t, Text> texts_;
};

TEST_P(Model, AgreesAfterStoringReplacingRemovingAndWiping) {
  constexpr int32_t kStep = 100'000'000;  // Spreads the ids over both signs, as checksums are.
  // The ids run from -1,999,999,999 to 1,900,000,001, which fits 32 bits, and the added 1 keeps 0
  // out.
  for (int32_t i = -20; i < 20; ++i) StoreRandomText(i * kStep + 1);
  AskInEveryMode(20);

  // Replaces ten texts and removes the ten that follow them, in the database and the model alike,
  // which leaves thirty.
  for (int32_t i = -20; i < 20; i += 4) {
    StoreRandomText(i * kStep + 1);
    ASSERT_EQ(KvsRemoveUrl(worker, (i + 1) * kStep + 1), kDone);
    texts_.erase((i + 1) * kStep + 1);
  }
  AskInEveryMode(20);

  // The model is emptied along with the database, so every question must now find nothing.
  ASSERT_EQ(KvsWipeDatabase(worker), kDone);
  texts_.clear();
  AskInEveryMode(3);
}

INSTANTIATE_TEST_SUITE_P(SqlModes, Model,
                         testing::Combine(testing::Values(kModeSingle, kModeMulti, kModeCrc, kModeWord2Url,
                                                          kModeCrcMulti),
                                          testing::Bool()));

}  // namespace
}  // namespace quorvant
