// Searches the index and prints the first page: one line a document, with its URL, a tab and its title.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "engine/engine.h"

namespace quorvant {
namespace {

constexpr char kUsage[] = "Usage: search CONFIG QUERY [all|any|bool|phrase] [PAGE_SIZE]";

/// Any flag makes the loader read the ispell files.
constexpr int kLoadFlags = 1;

constexpr std::pair<std::string_view, KvsSearchMode> kModes[] = {
    {"all", kSearchAll}, {"any", kSearchAny}, {"bool", kSearchBool}, {"phrase", kSearchPhrase}};

int Fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

/// Applies an optional argument: a search mode or a page size.
bool ApplyOption(KvsWorker& worker, std::string_view option) {
  for (const auto& [name, mode] : kModes) {
    if (name != option) continue;
    worker.search_mode = mode;
    return true;
  }
  const auto [end, error] = std::from_chars(option.begin(), option.end(), worker.page_size);
  return error == std::errc() && end == option.end() && worker.page_size >= 0;
}

int Search(int argc, char** argv) {
  if (argc < 3 || argc > 5) return Fail(kUsage);
  KvsInitEngine();
  const KvsConfigPtr config(KvsCreateConfig());
  if (KvsReadConfigFile(*config, argv[1], 0, kLoadFlags) != 0) return Fail(config->error_text);
  KvsEnableLog(*config, /*to_stderr=*/true);

  const KvsWorkerPtr worker(KvsCreateWorker(*config, 0));
  worker->charset = config->LocalCharset;
  for (int i = 3; i < argc; ++i) {
    if (!ApplyOption(*worker, argv[i])) return Fail(kUsage);
  }
  if ((config->ispell_mode & kIspellFromSql) != 0 && KvsLoadSpellTables(*worker) != 0) {
    return Fail(KvsDbMessage(worker->db));
  }

  const KvsResultPtr result = KvsRunSearch(*worker, KvsLowered(argv[2], config->LocalCharset));
  if (!result) return Fail(KvsDbMessage(worker->db));
  std::printf("%d found\n", result->total);
  for (const KvsDocument& document : result->docs) {
    if (!document.url.empty()) std::printf("%s\t%s\n", document.url.c_str(), document.title.c_str());
  }
  return 0;
}

}  // namespace
}  // namespace quorvant

int main(int argc, char** argv) { return quorvant::Search(argc, argv); }
