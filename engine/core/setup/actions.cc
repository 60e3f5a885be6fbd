#include "engine/core/setup/actions.h"

#include <vector>

#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/spell_client.h"
#include "engine/core/records/log.h"
#include "engine/core/setup/db_address.h"
#include "engine/core/setup/loader.h"
#include "engine/core/url/aliases.h"
#include "engine/core/url/content_types.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/pattern.h"
#include "engine/core/url/server_table.h"
#include "engine/core/url/url.h"
#include "engine/core/words/stopwords.h"

namespace quorvant::actions {
namespace {

constexpr int kDeepestIncludingLevel = 4;
constexpr size_t kMaxVarDirLength = 1023;
constexpr size_t kMimeArguments = 3;

constexpr KvsOption kTypeOptions[] = {
    {"regex", kTypeRegex, 0}, {"regexp", kTypeRegex, 0}, {"string", 0, kTypeRegex},
    {"case", kTypeCase, 0},   {"nocase", 0, kTypeCase},
};

constexpr KvsOption kServerOptions[] = {
    {"nocase", 0, kServerCase},
    {"case", kServerCase, 0},
    {"match", kServerMatch, 0},
    {"nomatch", 0, kServerMatch},
    {"string", kServerWildcard, kServerKindMask},
    {"regex", kServerRegex, kServerKindMask},
};

// The value of a directive that may be written as an assignment.
std::string_view AssignedText(Line line) { return KvsTrimSet(line.value, "= \t\r\n"); }

void SetIspellFlag(Line line, KvsIspellFlag flag, bool on) {
  line.config.ispell_mode = on ? line.config.ispell_mode | flag : line.config.ispell_mode & ~flag;
}

void RefuseValue(Line line) {
  KvsSetConfigError(line.config, KvsFormat("Error in config file '%s' line %d:%s", line.path, line.number,
                                           Echo(line).c_str()));
}

void Complain(Line line, const std::string& reason) {
  KvsSetConfigError(line.config, KvsFormat("'%s' line %d: %s", line.path, line.number, reason.c_str()));
}

// The first two words of the value. Without them the line is refused.
std::optional<std::pair<std::string_view, std::string_view>> TwoWords(Line line) {
  std::string_view rest = line.value;
  const auto first = KvsNextToken(rest, kWhiteSpace);
  const auto second = KvsNextToken(rest, kWhiteSpace);
  if (first && second) return std::pair(*first, *second);
  RefuseValue(line);
  return std::nullopt;
}

// A row made of a URL that names no host would fail at every visit. A prefix that writes no host part at all,
// such as "http://", stands for the whole scheme and starts nothing; one that writes a port or a login alone
// has left its host out.
bool RefusesHostless(Line line, const std::string& url, bool is_prefix) {
  KvsUrl parts;
  if (!KvsNamesNoHost(parts, KvsCleanHref(url).value_or(url))) return false;
  if (is_prefix && parts.hostinfo.empty()) return false;
  Complain(line, "URL names no host: '" + url + "'");
  return true;
}

template <typename Read>
void LoadIspellFile(Line line, const char* complaint, Read read) {
  if (line.flags == 0 || (line.config.ispell_mode & kIspellFromSql) != 0) return;
  const auto words = TwoWords(line);
  if (!words) return;
  const std::string path = FileName(words->second);
  if (read(words->first, path) != 0) KvsSetConfigError(line.config, complaint + path);
}

}  // namespace

std::string_view WordOf(Line line) {
  std::string_view rest = line.value;
  return KvsNextToken(rest, kWhiteSpace).value_or("");
}

std::string_view TextOf(Line line) { return KvsTrimSet(line.value, kWhiteSpace); }

std::string FileName(std::string_view name) {
  return (name.starts_with('/') ? "" : "./") + std::string(name);
}

std::string Echo(Line line) {
  // A line is echoed because something is wrong with it, so neither its name nor its value need be well
  // formed: it may be a misspelt directive, or an indented comment that holds one.
  std::string text(line.text);
  size_t colon = text.find(':');
  size_t end = text.size();
  const auto mentions = [&](std::string_view word) { return KvsFindNoCase(text, word) < colon; };
  if (!mentions("Auth")) {
    if (!mentions("DB")) return text;
    end = text.rfind('@');
    if (const size_t second = text.find(':', colon + 1); second < end) colon = second;
    if (end == text.npos || text.compare(colon + 1, 2, "//") == 0) return text;
  }
  return colon < end ? text.replace(colon + 1, end - colon - 1, kPasswordMask) : text;
}

void DbAddr(Line line) {
  if (KvsParseDbAddress(line.config, TextOf(line)) == kUrlParsed) return;
  KvsSetConfigError(line.config, KvsFormat("Bad DBAddr in config file '%s' line %d:%s", line.path,
                                           line.number, Echo(line).c_str()));
}

void VarDir(Line line) {
  if (TextOf(line).size() >= kMaxVarDirLength) return KvsRefuseLine(line, "directory name too long");
  line.config.VarDir = std::string(TextOf(line)) + '/';
}

void UseRemoteContentType(Line line) {
  line.config.UseRemoteContentType = !KvsStartsWithNoCase(AssignedText(line), "no");
}

void IspellMode(Line line) {
  constexpr std::string_view kServer = "server";
  const std::string_view mode = AssignedText(line);
  SetIspellFlag(line, kIspellFromSql, KvsStartsWithNoCase(mode, "db"));
  if (!KvsStartsWithNoCase(mode, kServer)) return;
  SetIspellFlag(line, kIspellFromServer, true);
  line.config.spell_host = KvsTrimSet(mode.substr(kServer.size()), kWhiteSpace);
  KvsFetchIspellData(line.config, line.config.spell_host);  // Without it, words are indexed as they stand.
}

void IspellUsePrefixes(Line line) {
  SetIspellFlag(line, kIspellPrefixes, KvsStartsWithNoCase(AssignedText(line), "yes"));
}

void AddType(Line line) {
  std::string_view rest = line.value;
  std::optional<std::string> mime;
  int flags = 0;
  while (auto argument = KvsNextConfigArg(rest)) {
    if (KvsApplyOption(kTypeOptions, *argument, flags)) continue;
    if (!mime) {
      mime = std::move(argument);
    } else if (KvsAppendTypeRule(line.config, *mime, *argument, flags) != 0) {
      return;
    }
  }
}

void HttpHeader(Line line) {
  constexpr std::string_view kUserAgent = "User-Agent: ";
  const std::string_view header = TextOf(line);
  if (header.starts_with(kUserAgent)) {
    line.config.user_agent = header.substr(kUserAgent.size());
  } else if (!header.empty()) {
    std::string headers = line.config.extra_headers + std::string(header) + "\r\n";
    if (headers.size() > kMaxLineLength) return KvsRefuseLine(line, "too many HTTPHeader commands");
    line.config.extra_headers = std::move(headers);
  }
}

void AuthBasic(Line line) {
  KvsServer& server = *line.config.server_template;
  const std::string_view credentials = WordOf(line);
  const size_t colon = credentials.find(':');
  server.AuthBasic = KvsEncodeBase64(credentials);
  server.auth_user = colon == credentials.npos ? "" : credentials.substr(0, colon);
  server.auth_password = colon == credentials.npos ? "" : credentials.substr(colon + 1);
}

void Mime(Line line) {
  std::string_view rest = line.value;
  std::vector<std::string> arguments;
  while (auto argument = KvsNextConfigArg(rest)) arguments.push_back(std::move(*argument));
  if (arguments.size() == kMimeArguments) {
    KvsAppendParser(line.config, arguments[0], arguments[1], arguments[2]);
  } else {
    KvsSetConfigError(line.config,
                      KvsFormat("Error in config file '%s' line %d too %s arguments for Mime command\n",
                                line.path, line.number, arguments.size() < kMimeArguments ? "few" : "many"));
  }
}

void AliasProg(Line line) {
  std::string_view rest = line.value;
  if (auto command = KvsNextConfigArg(rest)) line.config.AliasProg = std::move(command);
}

void Alias(Line line) {
  if (const auto words = TwoWords(line)) KvsAppendAlias(line.config, words->first, words->second);
}

void Follow(Line line) {
  const std::string_view word = WordOf(line);
  if (word.empty()) return;
  const int follow = KvsParseFollowKeyword(word);
  if (follow < 0) return Complain(line, "Unknown follow type: " + std::string(word));
  line.config.server_template->Follow = follow;
}

void Url(Line line) {
  if ((line.flags & kFlagQueueStartUrls) == 0) return;
  const std::string written(WordOf(line));
  if (RefusesHostless(line, written, false)) return;
  // The entry is looked up by the URL as it is listed.
  std::optional<std::string> url = KvsCleanHref(written);
  if (!url) return;
  if (const KvsServer* server = KvsLookupServer(line.config, *url)) {
    KvsListStartUrl(line.config, std::move(*url), server->Robots, server->Tag, server->Category);
  }
}

void Affix(Line line) {
  LoadIspellFile(line, "Can't load affix :", [&](std::string_view lang, const std::string& path) {
    return KvsReadAffixFile(line.config, lang, path);
  });
}

void Spell(Line line) {
  LoadIspellFile(line, "Can't load dictionary :", [&](std::string_view lang, const std::string& path) {
    return KvsReadDictionaryFile(line.config, lang, path);
  });
}

void Include(Line line) {
  if (line.level > kDeepestIncludingLevel || WordOf(line).empty()) return;
  KvsReadConfigFile(line.config, FileName(WordOf(line)), line.level + 1, line.flags);
}

void StopwordFile(Line line) {
  if (WordOf(line).empty()) return RefuseValue(line);
  KvsReadStopwordFile(line.config, FileName(WordOf(line)));
}

void AppendTableNames(Line line, std::string& names, const char* directive) {
  const std::string added = ' ' + std::string(TextOf(line));
  if (names.size() + added.size() >= kMaxLineLength)
    return KvsRefuseLine(line, KvsFormat("too many %s commands", directive));
  names += added;
}

void Register(Line line, KvsServerFlag kind) {
  KvsServer server = *line.config.server_template;  // The line's options apply to it alone.
  int match_flags = kind | kServerMatch;
  std::string_view rest = line.text;
  KvsNextToken(rest, kWhiteSpace);  // The directive's name.
  while (const auto word = KvsNextToken(rest, kWhiteSpace)) {
    if (KvsApplyOption(kServerOptions, *word, match_flags)) continue;
    if (const int follow = KvsParseFollowKeyword(*word); follow >= 0) {
      server.Follow = follow;
    } else if (server.alias.empty()) {
      (server.url.empty() ? server.url : server.alias) = *word;
    } else {
      return Complain(line, "too many argiments: '" + std::string(*word) + "'");
    }
  }
  const bool is_prefix = (match_flags & kServerKindMask) == kServerPrefix;
  if (is_prefix && RefusesHostless(line, server.url, true)) return;
  if (KvsRegisterServer(line.config, server, line.flags, match_flags) != 0)
    Complain(line, line.config.error_text);
}

void SetMirrorRoot(Line line, std::string& root, std::string_view fallback) {
  root = FileName(WordOf(line).empty() ? fallback : WordOf(line));
  int32_t& period = line.config.server_template->MirrorPeriod;
  if (period < 0) period = 0;
}

}  // namespace quorvant::actions
