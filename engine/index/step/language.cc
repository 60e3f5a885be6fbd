/*
 * Picks a document's language from the worker's word counts per language: it sorts them, logs
 * their shares, and takes the front one if its count is large enough.
 */
#include "engine/index/step/language.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/base/text.h"
#include "engine/core/records/log.h"

namespace quorvant {
namespace {

/// So many words of a language may be chance.
constexpr int32_t kChanceWords = 5;

// As a signed char, a byte from 0x80 up is negative and fails the test, as do a blank and the NUL
// of an empty code.
bool HasLanguage(const KvsLangCount& counter) { return static_cast<signed char>(counter.lang[0]) > ' '; }

void LogShares(const KvsWorker& worker, int32_t total) {
  std::string text = KvsFormat("total: %d", total);
  for (const auto& [count, lang] : worker.lang_counts) {
    const auto percent = static_cast<int>(int64_t{count} * 100 / total);
    if (count > 0) text += KvsFormat(" %s:%d (%d%%)", lang.c_str(), count, percent);
  }
  KvsLogForWorker(worker, kLogDebug, "language: %s", text.c_str());
}

}  // namespace

int KvsCompareLangCounts(const KvsLangCount& a, const KvsLangCount& b) {
  if (a.lang.empty() && b.lang.empty()) return 0;
  if (!HasLanguage(a)) return 1;
  if (!HasLanguage(b)) return -1;
  return b.count - a.count;
}

std::string KvsChooseLanguage(KvsWorker& worker, const KvsServer& server) {
  auto& counters = worker.lang_counts;
  std::sort(counters.begin(), counters.end(),
            [](const KvsLangCount& a, const KvsLangCount& b) { return KvsCompareLangCounts(a, b) < 0; });
  int32_t total = 0;
  for (const KvsLangCount& counter : counters) total += counter.count;
  // This also covers an empty list, so the division in LogShares and the call of front() are valid
  // below.
  if (total == 0) return "";
  LogShares(worker, total);
  const KvsLangCount& first = counters.front();
  // With 6 words the first language wins; with 5 the default does.
  return (first.count > kChanceWords ? first.lang : server.DefaultLang).substr(0, kLanguageCodeLength);
}

}  // namespace quorvant
