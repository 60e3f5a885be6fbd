/*
 * Loads small configurations that use the directives and compares the resulting config and server
 * entries with expected values. The settings stand in front of the Server line, because an entry
 * takes the settings in force when its line is read. Helpers flatten the numbers, weights,
 * switches and strings of an entry into one value, so a mismatch shows the whole group. One text
 * serves twice: with its values, and again followed by bare directive names, which shows what a
 * missing value does. The rest covers values out of range, when spelling data is loaded, and the
 * sample configuration.
 */
#include <gmock/gmock.h>

#include "engine/core/charset/charset.h"
#include "engine/core/setup/loader.h"
#include "engine/core/url/content_types.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/spell_server.h"
#include "tests/support/temp_dir.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;

// Gives every directive that needs no file a value that is neither its default nor its fall-back.
constexpr char kEverySetting[] = R"(
DBAddr pgsql://me:secret@db:5/index/
VarDir /overridden
DataDir /var/index
DBMode cache
LogdAddr collector:7
LocalCharset=koi8-r
UseRemoteContentType = No
IspellMode files
IspellUsePrefixes = yes
Disallow a
Allow b
CheckOnly c
HrefOnly d
AddType text/x e
CharSet cp1251 ignored
ProxyAuthBasic p:q
Proxy proxy:8
Category=0A
Tag t
HTTPHeader A: b
HTTPHeader User-Agent: Agent 7
HTTPHeader user-agent: c
SyslogFacility mail
AuthBasic u:v:w
HTDBList SELECT id FROM t
HTDBDoc=SELECT '$1'
Mime a/b "c/d; charset=koi8" 'convert $1'
AliasProg "rewrite $1" ignored
Alias from to
DefaultLang english
StopwordTable one
StopwordTable two three
ServerTable sites
Follow site
Robots true
DeleteBad YES
DeleteNoServer no
ForceIISCharset1251 yes
UseCRC32UrlId yes
Clones 1
CheckMp3Tag yes
IndexMP3TagOnly yesterday
Index no
Phrase yes
CrossWords yes
MaxNetErrors 101
NetErrorDelayTime 1d12h
ReadTimeOut 2M
DocTimeOut 103
Period 1y
MaxHops 104abc
CrossWeight 105
BodyWeight 106
TitleWeight 107
DescWeight 108
UrlWeight 109
UrlHostWeight 110
UrlPathWeight 111
UrlFileWeight 112
IspellCorrectFactor 113
IspellIncorrectFactor 114
NumberFactor 115
AlnumFactor 116
KeywordWeight 117
MinWordLength 3
MaxWordLength 20
MaxDocSize 4096
MirrorPeriod 1h
MirrorRoot copies
MirrorHeadersRoot /heads
)";

std::vector<int> Numbers(const KvsServer& s) {
  return {s.MaxNetErrors, s.NetErrorDelayTime, s.ReadTimeOut, s.DocTimeOut,
          s.Period,       s.MaxHops,           s.MirrorPeriod};
}

std::vector<int> Weights(const KvsServer& s) {
  return {s.CrossWeight,   s.BodyWeight,    s.TitleWeight,   s.DescWeight,          s.UrlWeight,
          s.UrlHostWeight, s.UrlPathWeight, s.UrlFileWeight, s.IspellCorrectFactor, s.IspellIncorrectFactor,
          s.NumberFactor,  s.AlnumFactor,   s.KeywordWeight};
}

// The switches that are on by default, a blank, and those that are off.
std::string Switches(const KvsConfig& c, const KvsServer& s) {
  std::string text;
  for (const bool on :
       {s.Robots, s.DeleteNoServer, s.Clones, s.Index, c.UseRemoteContentType, s.DeleteBad, s.CheckMp3Tag,
        s.IndexMP3TagOnly, c.ForceIISCharset1251, c.UseCRC32UrlId, c.Phrase, c.CrossWords}) {
    text += on ? 'y' : 'n';
  }
  // Position 5 is the border between the switches that default to on and those that default to
  // off, so it has to move if the first group grows.
  return text.insert(5, " ");
}

std::vector<std::string> Texts(const KvsServer& s) {
  return {s.CharSet,          s.ProxyAuthBasic, s.Proxy,    s.Category, s.Tag,         s.AuthBasic,
          s.auth_user,        s.auth_password,  s.HTDBList, s.HTDBDoc,  s.DefaultLang, s.MirrorRoot,
          s.MirrorHeadersRoot};
}

TEST(Directives, OneFileUsesThemAll) {
  const TempDir files;
  // The Realm comes before the URL line, since a URL that no entry takes is not queued. The nested
  // Write calls create the stopword file before the file that includes it. The flag is needed too:
  // without flags the Affix and Spell files would be skipped.
  const TestEngine engine(std::string(kEverySetting) + "Server http://h/\nRealm ftp://*\nURL ftp://f/" +
                              "\nAffix en " + files.Write("affixes", "suffixes\nflag *S:\n  . > S\n") +
                              "\nSpell en " + files.Write("words", "pear/S\napple/S\n") + "\nInclude " +
                              files.Write("more", "StopwordFile " + files.Write("stop", "the\ten\n")),
                          kFlagQueueStartUrls);
  const KvsConfig& config = engine.config;
  const KvsServer& server = config.servers.at(0);
  // 1d12h is 86400 + 43200 = 129600 seconds, 2M is two minutes and 1y is 365 days. "104abc" counts
  // as 104, as the text behind the digits is dropped.
  EXPECT_THAT(Numbers(server), ElementsAre(101, 129600, 120, 103, 31536000, 104, 3600));
  EXPECT_THAT(Weights(server), ElementsAre(105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117));
  // "YES" and even "yesterday" turn a switch on. "true" and "1" do not, so Robots and Clones end
  // up off.
  EXPECT_EQ(Switches(config, server), "nnnnn yyyyyyy");
  // Credentials are kept in Base64, and those of AuthBasic also in plain parts split at the first
  // colon, so "u:v:w" gives the user "u" and the password "v:w". The proxy has lost its port, and
  // "english" is shortened to "en".
  EXPECT_THAT(Texts(server), ElementsAre("cp1251", "cDpx", "proxy", "0A", "t", "dTp2Onc=", "u", "v:w",
                                         "SELECT id FROM t", "SELECT '$1'", "en", "./copies", "/heads"));
  EXPECT_EQ(server.Follow, kFollowSite);
  EXPECT_EQ(config.servers.at(1).match_flags, kServerWildcard | kServerMatch);
  EXPECT_EQ(config.hrefs.back().url, "ftp://f/");

  // DataDir writes the same field as VarDir, so the later line wins, and a slash is added to its
  // end.
  EXPECT_THAT(std::tie(config.db_name, config.VarDir, config.DBMode, config.LogdAddr),
              FieldsAre("index", "/var/index/", kModeCache, "collector:7"));
  EXPECT_THAT(std::tie(config.LocalCharset, config.MinWordLength, config.MaxWordLength, config.MaxDocSize),
              FieldsAre(kCharsetKoi8r, 3, 20, 4096));
  // The spelling "User-Agent" replaces the agent name, while "user-agent" joins the extra headers
  // like an ordinary one.
  EXPECT_THAT(std::tie(config.user_agent, config.extra_headers, config.syslog_facility, config.AliasProg),
              FieldsAre("Agent 7", "A: b\r\nuser-agent: c\r\n", 16, "rewrite $1"));
  EXPECT_THAT(std::tie(config.StopwordTable, config.ServerTable), FieldsAre(" one two three", " sites"));
  EXPECT_EQ(config.filters.size(), 4U);
  EXPECT_EQ(KvsFindContentType(config, "e"), "text/x");
  EXPECT_THAT(config.parsers, ElementsAre(FieldsAre("a/b", "c/d; charset=koi8", "convert $1")));
  EXPECT_THAT(config.aliases, ElementsAre(FieldsAre("from", "to")));
  EXPECT_THAT(config.stopwords, ElementsAre(FieldsAre("the", "en")));
  // The file lists pear first; the loaded list is in sorted order.
  EXPECT_THAT(config.spells, ElementsAre(FieldsAre("apple", "S", "en"), FieldsAre("pear", "S", "en")));
  EXPECT_EQ(config.affixes.size(), 1U);
  EXPECT_EQ(config.ispell_mode, kIspellPrefixes);
}

TEST(Directives, WithoutAValueEachTakesItsFallBack) {
  std::string text = kEverySetting;
  // KvsNextLine takes one line off `rest` at a time and yields nothing once the text is used up,
  // which ends the loop.
  for (std::string_view rest = kEverySetting; const auto line = KvsNextLine(rest);) {
    // A blank or "=" may separate name and value, so "LocalCharset=koi8-r" has to give
    // "LocalCharset".
    const std::string name(line->substr(0, line->find_first_of(" =")));
    // Mime and Alias stay out because a line without their arguments is an error and would stop
    // the load. The other names go behind the full settings, so a fall-back has a value to
    // replace.
    if (name != "Mime" && name != "Alias") text += name + '\n';
  }
  const TestEngine engine(text + "Server");
  const KvsConfig& config = engine.config;
  const KvsServer& server = config.servers.at(0);
  // The roots come behind the period, and switch the mirror on again.
  EXPECT_THAT(Numbers(server), ElementsAre(16, 86400, 30, 90, 604800, 0, 0));
  EXPECT_THAT(Weights(server), ElementsAre(32, 1, 2, 2, 0, 0, 0, 0, 1, 1, 1, 1, 2));
  EXPECT_EQ(Switches(config, server), "yyyyy nnnnnnn");
  EXPECT_THAT(Texts(server),
              ElementsAre("", "", "", "", "", "", "", "", "", "", "en", "./mirrors", "./headers"));
  EXPECT_THAT(std::tie(config.LocalCharset, config.MinWordLength, config.MaxWordLength, config.MaxDocSize),
              FieldsAre(0, 1, 32, 1048576));
  EXPECT_THAT(std::tie(config.VarDir, config.DBMode, config.LogdAddr, config.ispell_mode),
              FieldsAre("/", kModeSingle, "", 0));
  // A bare line leaves the headers, the facility and the alias program alone, so the values from
  // the first half stay.
  EXPECT_THAT(std::tie(server.Follow, config.extra_headers, config.syslog_facility, config.AliasProg),
              FieldsAre(kFollowSite, "A: b\r\nuser-agent: c\r\n", 16, "rewrite $1"));
}

TEST(Directives, AValueOutOfRangeIsNoValue) {
  // 100y would be 3153600000 seconds, more than an int holds, and "5x" has an unknown unit.
  // MirrorPeriod stands behind MirrorRoot here, so the root line cannot replace its -1 with 0.
  const TestEngine engine("MaxDocSize 0\nPeriod 100y\nReadTimeOut soon\nMirrorRoot\nMirrorPeriod 5x\nServer");
  EXPECT_EQ(engine.config.MaxDocSize, 1048576);
  EXPECT_THAT(Numbers(engine.config.servers.at(0)), ElementsAre(16, 86400, 30, 90, 604800, 256, -1));
}

TEST(Directives, IspellFilesAreNotReadWithoutFlagsOrBesideTables) {
  // The first line names a file that does not exist and the second lacks its arguments, so acting
  // on either one makes the load fail.
  const std::string broken = "Affix en missing\nSpell\n";
  EXPECT_NO_THROW(TestEngine{broken});
  // With the tables chosen, even this flag does not make the loader open the files.
  EXPECT_EQ(TestEngine("IspellMode DB\n" + broken, kFlagForce).config.ispell_mode, kIspellFromSql);
  EXPECT_ANY_THROW(TestEngine(broken, kFlagForce));
}

TEST(Directives, IspellModeDownloadsFromAServerAtOnce) {
  const TempDir files;
  // The source needs the flag, as without it the Spell line would be skipped and there would be
  // nothing to serve.
  TestEngine source("Spell en " + files.Write("words", "apple\n"), kFlagForce);
  const SpellServer server(source.config);
  // No flag is passed here: the word arrives while the line itself is read. The second IspellMode
  // replaces the first.
  const TestEngine engine("IspellMode db\nIspellMode = server " + server.host());
  EXPECT_EQ(engine.config.ispell_mode, kIspellFromServer);
  EXPECT_EQ(engine.config.spell_host, server.host());
  EXPECT_EQ(engine.config.spells.size(), 1U);
  EXPECT_EQ(engine.config.ispell_lang_count, 1);
}

TEST(Directives, TheSampleLoadsAndShowsTheDefaults) {
  KvsConfig config;
  ASSERT_EQ(KvsReadConfigFile(config, QUORVANT_SOURCE_DIR "/docs/sample.conf", 0, kFlagQueueStartUrls), 0)
      << config.error_text;
  // Empty braces build a default entry, so the sample is held against the defaults in the code and
  // not against copies of them. A default changed in one of the two places alone fails here.
  EXPECT_EQ(Numbers(config.servers.at(0)), Numbers({}));
  EXPECT_EQ(Weights(config.servers.at(0)), Weights({}));
  EXPECT_EQ(Switches(config, config.servers.at(0)), Switches({}, {}));
}

}  // namespace
}  // namespace quorvant
