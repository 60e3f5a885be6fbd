#include "engine/core/words/stopwords.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/db/db.h"

namespace quorvant {
namespace {

constexpr char kDefaultFile[] = "./stopwords.txt";
constexpr std::string_view kFieldSeparators = "\t\r\n";

KvsStopEntry MakeEntry(std::string_view word, std::string_view lang) {
  return {std::string(word), std::string(lang.substr(0, kLanguageCodeLength))};
}

void Sort(std::vector<KvsStopEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const KvsStopEntry& a, const KvsStopEntry& b) { return KvsCompareStopEntries(a, b) < 0; });
}

// What appending each entry and sorting would give, without a search of the list for each.
void AddAll(KvsConfig& config, std::vector<KvsStopEntry> entries) {
  const std::unique_lock guard(config.stopword_guard);
  std::move(config.stopwords.begin(), config.stopwords.end(), std::back_inserter(entries));
  Sort(entries);
  config.stopwords.clear();
  for (KvsStopEntry& entry : entries) {
    if (!config.stopwords.empty() && config.stopwords.back().word == entry.word) {
      config.stopwords.back().lang.clear();
    } else {
      config.stopwords.push_back(std::move(entry));
    }
  }
  config.have_stopwords = !config.stopwords.empty();
}

}  // namespace

int KvsReadStopwordFile(KvsConfig& config, const std::optional<std::string>& path) {
  const std::string name = path.value_or(kDefaultFile);
  const std::optional<std::string> text = KvsReadFile(name);
  if (!text) {
    return KvsSetConfigError(
        config, KvsFormat("Can't open stopwords file '%s' (%s)", name.c_str(), KvsSystemError().c_str()));
  }
  std::vector<KvsStopEntry> entries;
  std::string_view rest = *text;
  while (auto line = KvsNextLine(rest)) {
    if (const auto word = KvsNextToken(*line, kFieldSeparators)) {
      entries.push_back(MakeEntry(*word, KvsNextToken(*line, kFieldSeparators).value_or("")));
    }
  }
  AddAll(config, std::move(entries));
  return 0;
}

KvsStatus KvsReadStopwordTable(KvsWorker& worker, std::string_view table) {
  const auto rows = KvsDbQuery(worker, "SELECT word,lang FROM " + std::string(table));
  if (KvsDbFailed(worker.db)) return kFailed;
  std::vector<KvsStopEntry> entries;
  for (const auto& row : rows) entries.push_back(MakeEntry(row[0], row[1]));
  AddAll(*worker.config, std::move(entries));
  return kDone;
}

int KvsAppendStopword(KvsConfig& config, const KvsStopEntry& entry) {
  const std::unique_lock guard(config.stopword_guard);
  for (KvsStopEntry& listed : config.stopwords) {
    if (listed.word != entry.word) continue;
    listed.lang.clear();
    return 0;
  }
  config.stopwords.push_back(MakeEntry(entry.word, entry.lang));
  config.have_stopwords = true;
  return 1;
}

void KvsOrderStopwords(KvsConfig& config) {
  const std::unique_lock guard(config.stopword_guard);
  Sort(config.stopwords);
}

std::optional<KvsStopEntry> KvsLookupStopword(const KvsConfig& config, std::string_view word) {
  if (!config.have_stopwords) return std::nullopt;
  const std::shared_lock guard(config.stopword_guard);
  const auto found = std::partition_point(config.stopwords.begin(), config.stopwords.end(),
                                          [&](const KvsStopEntry& entry) { return entry.word < word; });
  if (found == config.stopwords.end() || found->word != word) return std::nullopt;
  return *found;
}

int KvsCompareStopEntries(const KvsStopEntry& a, const KvsStopEntry& b) { return a.word.compare(b.word); }

void KvsClearStopwords(KvsConfig& config) {
  const std::unique_lock guard(config.stopword_guard);
  config.stopwords.clear();
  config.have_stopwords = false;
}

}  // namespace quorvant
