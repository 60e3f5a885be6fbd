#include "engine/core/setup/directives.h"

#include <algorithm>

#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
#include "engine/core/records/log.h"
#include "engine/core/setup/actions.h"
#include "engine/core/setup/db_address.h"
#include "engine/core/url/filters.h"

namespace quorvant {
namespace {

using namespace actions;

// A setting of the whole configuration, or one of the server entries that follow.
template <typename Value>
Value& Setting(Line line, Value KvsConfig::*field) {
  return line.config.*field;
}
template <typename Value>
Value& Setting(Line line, Value KvsServer::*field) {
  return *line.config.server_template.*field;
}

template <auto kField, bool kFallback>
void YesNo(Line line) {
  Setting(line, kField) = WordOf(line).empty() ? kFallback : KvsStartsWithNoCase(WordOf(line), "yes");
}

template <auto kField, int32_t kFallback, int32_t kLeast = INT32_MIN>
void Number(Line line) {
  const int32_t number = KvsLeadingNumber(line.value).value_or(kFallback);
  Setting(line, kField) = number < kLeast ? kFallback : number;
}

template <auto kField, int32_t kFallback>
void Span(Line line) {
  const int32_t period = KvsParsePeriod(TextOf(line));
  Setting(line, kField) = period == kNoTime ? kFallback : period;
}

template <auto kField>
void Word(Line line) {
  Setting(line, kField) = WordOf(line);
}

template <auto kField>
void Text(Line line) {
  Setting(line, kField) = TextOf(line);
}

template <KvsFilterAction kAction>
void Filter(Line line) {
  KvsParseFilterArgs(line.config, line.text, kAction);
}

void DbMode(Line line) { KvsSetDbMode(line.config, TextOf(line)); }
void LocalCharset(Line line) { line.config.LocalCharset = KvsLookupCharset(TextOf(line)); }
void ProxyAuthBasic(Line line) { Setting(line, &KvsServer::ProxyAuthBasic) = KvsEncodeBase64(WordOf(line)); }
void StopwordTable(Line line) { AppendTableNames(line, line.config.StopwordTable, "StopwordTable"); }
void ServerTable(Line line) { AppendTableNames(line, line.config.ServerTable, "ServerTable"); }
void Server(Line line) { Register(line, kServerPrefix); }
void Realm(Line line) { Register(line, kServerWildcard); }
void MirrorRoot(Line line) { SetMirrorRoot(line, Setting(line, &KvsServer::MirrorRoot), "mirrors"); }
void MirrorHeadersRoot(Line line) {
  SetMirrorRoot(line, Setting(line, &KvsServer::MirrorHeadersRoot), "headers");
}

void SyslogFacility(Line line) {
  if (!WordOf(line).empty()) KvsSelectSyslogFacility(line.config, WordOf(line));
}

void DefaultLang(Line line) {
  if (!WordOf(line).empty())
    Setting(line, &KvsServer::DefaultLang) = WordOf(line).substr(0, kLanguageCodeLength);
}

struct Directive {
  std::string_view name;
  void (*run)(Line line);
  size_t gap = 0;  // So many characters behind the name are passed over, whatever they are.
};

constexpr Directive kDirectives[] = {
    // The first name that begins the line wins.
    {"DBAddr", DbAddr},
    {"VarDir", VarDir},
    {"DataDir", VarDir},
    {"DBMode", DbMode},
    {"LogdAddr", Text<&KvsConfig::LogdAddr>},
    {"LocalCharset", LocalCharset, 1},
    {"UseRemoteContentType", UseRemoteContentType},
    {"IspellMode", IspellMode},
    {"IspellUsePrefixes", IspellUsePrefixes},
    {"Disallow", Filter<kDisallow>},
    {"Allow", Filter<kAllow>},
    {"CheckOnly", Filter<kCheckOnly>},
    {"HrefOnly", Filter<kHrefOnly>},
    {"AddType", AddType},
    {"CharSet", Word<&KvsServer::CharSet>},
    {"ProxyAuthBasic", ProxyAuthBasic},
    {"Proxy", Word<&KvsServer::Proxy>},
    {"Category", Word<&KvsServer::Category>, 1},
    {"Tag", Word<&KvsServer::Tag>},
    {"HTTPHeader", HttpHeader, 1},
    {"SyslogFacility", SyslogFacility},
    {"AuthBasic", AuthBasic},
    {"HTDBList", Text<&KvsServer::HTDBList>},
    {"HTDBDoc", Text<&KvsServer::HTDBDoc>, 1},
    {"Mime", Mime},
    {"AliasProg", AliasProg},
    {"Alias", Alias},
    {"DefaultLang", DefaultLang},
    {"StopwordTable", StopwordTable},
    {"ServerTable", ServerTable},
    {"Server", Server},
    {"Realm", Realm},
    {"Follow", Follow},
    {"Robots", YesNo<&KvsServer::Robots, true>},
    {"DeleteBad", YesNo<&KvsServer::DeleteBad, false>},
    {"DeleteNoServer", YesNo<&KvsServer::DeleteNoServer, true>},
    {"ForceIISCharset1251", YesNo<&KvsConfig::ForceIISCharset1251, false>},
    {"UseCRC32UrlId", YesNo<&KvsConfig::UseCRC32UrlId, false>},
    {"Clones", YesNo<&KvsServer::Clones, true>},
    {"CheckMp3Tag", YesNo<&KvsServer::CheckMp3Tag, false>},
    {"IndexMP3TagOnly", YesNo<&KvsServer::IndexMP3TagOnly, false>},
    {"Index", YesNo<&KvsServer::Index, true>},
    {"Phrase", YesNo<&KvsConfig::Phrase, false>},
    {"CrossWords", YesNo<&KvsConfig::CrossWords, false>},
    {"MaxNetErrors", Number<&KvsServer::MaxNetErrors, 16>},
    {"NetErrorDelayTime", Span<&KvsServer::NetErrorDelayTime, kDay>},
    {"ReadTimeOut", Span<&KvsServer::ReadTimeOut, kDefaultReadTimeout>},
    {"DocTimeOut", Span<&KvsServer::DocTimeOut, kDefaultDocTimeout>},
    {"Period", Span<&KvsServer::Period, kWeek>},
    {"MaxHops", Number<&KvsServer::MaxHops, 0>},
    {"CrossWeight", Number<&KvsServer::CrossWeight, 32>},
    {"BodyWeight", Number<&KvsServer::BodyWeight, 1>},
    {"TitleWeight", Number<&KvsServer::TitleWeight, 2>},
    {"DescWeight", Number<&KvsServer::DescWeight, 2>},
    {"UrlWeight", Number<&KvsServer::UrlWeight, 0>},
    {"UrlHostWeight", Number<&KvsServer::UrlHostWeight, 0>},
    {"UrlPathWeight", Number<&KvsServer::UrlPathWeight, 0>},
    {"UrlFileWeight", Number<&KvsServer::UrlFileWeight, 0>},
    {"IspellCorrectFactor", Number<&KvsServer::IspellCorrectFactor, 1>},
    {"IspellIncorrectFactor", Number<&KvsServer::IspellIncorrectFactor, 1>},
    {"NumberFactor", Number<&KvsServer::NumberFactor, 1>},
    {"AlnumFactor", Number<&KvsServer::AlnumFactor, 1>},
    {"MinWordLength", Number<&KvsConfig::MinWordLength, 1>},
    {"MaxWordLength", Number<&KvsConfig::MaxWordLength, 32>},
    {"KeywordWeight", Number<&KvsServer::KeywordWeight, 2>},
    {"MaxDocSize", Number<&KvsConfig::MaxDocSize, kDefaultMaxDocSize, 1>},
    {"URL", Url},
    {"Affix", Affix},
    {"Spell", Spell},
    {"Include", Include},
    {"MirrorRoot", MirrorRoot},
    {"MirrorHeadersRoot", MirrorHeadersRoot},
    {"MirrorPeriod", Span<&KvsServer::MirrorPeriod, -1>},
    {"StopwordFile", StopwordFile},
};
static_assert(std::size(kDirectives) == 74);

}  // namespace

void KvsRunDirective(KvsDirectiveLine line) {
  for (const Directive& directive : kDirectives) {
    if (!KvsStartsWithNoCase(line.text, directive.name)) continue;
    line.value = line.text.substr(std::min(directive.name.size() + directive.gap, line.text.size()));
    return directive.run(line);
  }
  KvsRefuseLine(line, Echo(line));
}

void KvsRefuseLine(const KvsDirectiveLine& line, std::string_view reason) {
  KvsSetConfigError(line.config,
                    KvsFormat("Error in config file '%s' line %d: ", line.path, line.number).append(reason));
}

}  // namespace quorvant
