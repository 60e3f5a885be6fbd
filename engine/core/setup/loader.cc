#include "engine/core/setup/loader.h"

#include <algorithm>
#include <utility>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/records/log.h"
#include "engine/core/setup/directives.h"
#include "engine/core/url/server_table.h"

namespace quorvant {
namespace {

constexpr std::pair<std::string_view, KvsFollow> kFollowKeywords[] = {
    {"no", kFollowPage},   {"page", kFollowPage}, {"yes", kFollowPath},
    {"path", kFollowPath}, {"site", kFollowSite}, {"world", kFollowWorld},
};

void StartLoad(KvsConfig& config) {
  config.ForceIISCharset1251 = false;
  config.spells.clear();
  config.affixes.clear();
  KvsIndexDictionary(config);
  config.server_template.emplace();
  config.user_agent = KvsFormat("%s/%s", kRobotName, kEngineVersion);
  config.extra_headers.clear();
  config.MaxDocSize = kDefaultMaxDocSize;
  KvsSelectSyslogFacility(config, "");
  config.LocalCharset = 0;
}

// Adds the entry that takes every URL that no other does.
void RegisterLastEntry(KvsConfig& config, KvsServer& last, int flags) {
  // Any site that a page links to would be handed the password.
  if (KvsMayLeaveSite(last) || std::any_of(config.servers.begin(), config.servers.end(), KvsMayLeaveSite)) {
    last.AuthBasic = last.auth_user = last.auth_password = "";
  }
  KvsRegisterServer(config, last, flags, kServerPrefix | kServerMatch);
}

void FinishLoad(KvsConfig& config, int flags) {
  KvsServer& last = *config.server_template;
  if (last.Follow == kFollowWorld || !last.DeleteNoServer) RegisterLastEntry(config, last, flags);
  config.server_template.reset();
  if ((config.ispell_mode & kIspellFromSql) == 0 && !config.spells.empty()) {
    KvsIndexDictionary(config);
    KvsIndexAffixRules(config);
  }
}

void RunLines(KvsDirectiveLine line, std::string_view text) {
  std::string joined;
  while (const auto physical = KvsNextLine(text)) {
    ++line.number;
    const std::string_view piece = KvsTrimSetRight(KvsUntilNul(*physical), "\r\n ");
    if (piece.empty() || piece[0] == '#') continue;
    const bool continued = piece.ends_with('\\');
    joined += piece.substr(0, piece.size() - (continued ? 1 : 0));
    line.text = joined;
    if (joined.size() > kMaxLineLength) {
      KvsRefuseLine(line, "line too long");
    } else if (!continued) {
      KvsRunDirective(line);
      joined.clear();
    }
    if (line.config.error != 0) return;
  }
}

}  // namespace

int KvsReadConfigFile(KvsConfig& config, const std::string& path, int level, int flags) {
  config.error = 0;
  config.error_text.clear();
  if (level == 0) StartLoad(config);
  if (!config.server_template) config.server_template.emplace();

  const std::optional<std::string> text = KvsReadFile(path);
  if (!text) {
    return KvsSetConfigError(
        config, KvsFormat("Error: can't open config file '%s': %s", path.c_str(), KvsSystemError().c_str()));
  }
  RunLines({config, path.c_str(), level, flags}, *text);
  if (config.error != 0) return KvsSetConfigError(config, KvsMaskPasswords(config.error_text));
  if (level == 0) FinishLoad(config, flags);
  return 0;
}

int KvsParseFollowKeyword(std::string_view word) {
  for (const auto& [keyword, follow] : kFollowKeywords) {
    if (KvsEqualsNoCase(keyword, word)) return follow;
  }
  return -1;
}

}  // namespace quorvant
