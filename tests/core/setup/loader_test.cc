/*
 * Feeds configuration texts to the loader through a file on disk and checks the returned status,
 * the message left in the config, and the entries and links produced. The fixture keeps one config
 * for the length of a test, so a second load works on what the first one left, and tests that need
 * an empty list clear it themselves. Refusals go through tables of text and message. The other
 * tests cover line joining, nested includes, options that end with their line, where credentials
 * are passed on, and which settings a new load resets.
 */
#include "engine/core/setup/loader.h"

#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/setup/lifecycle.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/server_table.h"
#include "tests/support/temp_dir.h"

namespace quorvant {
namespace {

class Loader : public testing::Test {
 protected:
  // Gives 0 on success and 1 on an error. The flag makes the loader queue start URLs and read the
  // spelling files, which the tests on links and on missing files depend on.
  int Load(const std::string& text) {
    return KvsReadConfigFile(config_, files_.Write("main", text), 0, kFlagQueueStartUrls);
  }

  // The message with which `text` is refused, without the name of the directory.
  std::string ErrorOf(const std::string& text) {
    EXPECT_EQ(Load(text), 1) << text;
    EXPECT_EQ(KvsGetConfigError(config_), 1);
    std::string error = KvsGetConfigErrorText(config_);
    // The extra character is the slash behind the directory, so "/tmp/x/main" becomes "main".
    if (const size_t at = error.find(files_.path()); at != error.npos)
      error.erase(at, files_.path().size() + 1);
    return error;
  }

  TempDir files_;
  KvsConfigPtr owner_{KvsCreateConfig()};
  // Has to stay behind `owner_`: members are initialized in the order of their declaration, and
  // this reference is taken from it.
  KvsConfig& config_ = *owner_;
};

TEST_F(Loader, JoinsContinuedLinesAcrossCommentsAndDropsAnUnfinishedOne) {
  using namespace std::string_literals;
  // The `s` suffix keeps the text behind the NUL byte, which a plain literal would cut off. The
  // line "var" goes on past the comment and the blank line to "DIR /a " and then "b", which gives
  // "varDIR /a b". Blanks behind a backslash do not stop the joining, and the last line is lost
  // because nothing follows its backslash.
  ASSERT_EQ(Load("# note\r\n\n\0junk\nvar\\\n# note \\\n  \nDIR /a \\  \r\nb\r\nVarDir /unfinished\\"s), 0);
  EXPECT_EQ(config_.VarDir, "/a b/");
  EXPECT_TRUE(config_.servers.empty());
}

TEST_F(Loader, StopsAtTheFirstErrorAndSaysWhere) {
  const std::string at = "Error in config file 'main' line ";
  // One half fits on a line and in a list; two make 5200 characters, which is too much for either.
  const std::string half(2600, 'x');
  const std::pair<std::string, std::string> cases[] = {
      {"\n#\nBo\\\n#\ngus x\nWorse", at + "5: Bogus x"},
      {"  # note", at + "1:   # note"},
      {"DBAddr mysql:db", "Bad DBAddr in config file 'main' line 1:DBAddr mysql:db"},
      {"Mime a b", at + "1 too few arguments for Mime command\n"},
      {"Mime a b c d", at + "1 too many arguments for Mime command\n"},
      {"Alias a", at + "1:Alias a"},
      {"Affix en", at + "1:Affix en"},
      {"Spell en", at + "1:Spell en"},
      {"StopwordFile", at + "1:StopwordFile"},
      {"StopwordTable " + half + "\nStopwordTable " + half.substr(84) + "\nStopwordTable",
       at + "3: too many StopwordTable commands"},
      {"ServerTable " + half + "\nServerTable " + half, at + "2: too many ServerTable commands"},
      {"HTTPHeader " + half + "\nHTTPHeader " + half, at + "2: too many HTTPHeader commands"},
      {"Tag " + half + "\\\n" + half, at + "2: line too long"},
      {"VarDir " + half.substr(0, 1023), at + "1: directory name too long"},
      {"Server a site b c d", "'main' line 1: too many argiments: 'c'"},
      {"Server http://" + half, "'main' line 1: URL too long"},
      {"Server mailto:a", "'main' line 1: Badly formed URL"},
      {"Realm regex [b-a]", "'main' line 1: Wrong regex in config file: [b-a]: Invalid range end"},
      {"Allow regex [b-a]", "Wrong regex in config file: [b-a]: Invalid range end"},
      {"AddType regex t [b-a]", "Wrong regex in config file: [b-a]: Invalid range end"},
      {"Follow\nFollow sites", "'main' line 2: Unknown follow type: sites"},
      {"Affix en missing", "Can't load affix :./missing"},
      {"Spell en /missing", "Can't load dictionary :/missing"},
      {"StopwordFile missing", "Can't open stopwords file './missing' (No such file or directory)"},
      {"Include missing", "Error: can't open config file './missing': No such file or directory"},
      {"Include " + files_.Write("inner", "\nBogus") + "\nWorse",
       "Error in config file 'inner' line 2: Bogus"},
  };
  // The cases share one config, so a message must replace the one before it. The "inner" file is
  // written while the table is built, ahead of the first load.
  for (const auto& [text, error] : cases) EXPECT_EQ(ErrorOf(text), error);
}

// A Realm that takes every web URL would have queued each of them.
TEST_F(Loader, RefusesAUrlThatNamesNoHostAndQueuesNothingOfIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"Server http://:8080/", "'main' line 2: URL names no host: 'http://:8080/'"},
      {"Server site ftp://u@", "'main' line 2: URL names no host: 'ftp://u@'"},
      {"URL http://:8080/u1", "'main' line 2: URL names no host: 'http://:8080/u1'"},
      {"URL http://user@/u2", "'main' line 2: URL names no host: 'http://user@/u2'"},
      {"URL http://u:secret@:1/u3", "'main' line 2: URL names no host: 'http://u:***@:1/u3'"},
      {"URL http://&#64;/u4", "'main' line 2: URL names no host: 'http://&#64;/u4'"},
      {"URL http:///u5", "'main' line 2: URL names no host: 'http:///u5'"},
      // Slashes lost in front of the host, or no scheme at all.
      {"URL http:/x", "'main' line 2: URL names no host: 'http:/x'"},
      {"URL http:x", "'main' line 2: URL names no host: 'http:x'"},
      {"URL FTP:/u6", "'main' line 2: URL names no host: 'FTP:/u6'"},
      {"URL relative.html", "'main' line 2: URL names no host: 'relative.html'"},
  };
  for (const auto& [line, error] : cases) {
    // Links and entries outlive a load, so both lists are emptied before the next case.
    KvsClearHrefList(config_);
    KvsClearServerTable(config_);
    EXPECT_EQ(ErrorOf("Realm http://*\n" + line), error);
    EXPECT_THAT(config_.hrefs, testing::IsEmpty()) << line;
    // The one entry is the Realm: a refused Server line adds none.
    EXPECT_EQ(config_.servers.size(), 1U) << line;
  }
  KvsClearServerTable(config_);
  // A prefix without a host part is one for the whole scheme, and no page to start from.
  ASSERT_EQ(Load("Realm *\nServer file:///srv/\nURL file:///srv/a\nURL news:a.b\nURL htdb:/x\n"
                 "Server http://\nServer nomatch https://"),
            0);
  EXPECT_EQ(config_.servers.size(), 4U);
  EXPECT_EQ(config_.hrefs.size(), 4U);
}

// The limit on a URL's length is on the URL as it is listed, with its escapes of plain characters decoded.
// A URL line that is too long loads without a word and queues nothing, not even its site's robots.txt.
TEST_F(Loader, QueuesAUrlLineThatIsShortEnoughOnceCleanedAndNothingOfALongerOne) {
  std::string escaped = "http://b/";
  // As written this is 9 + 40 * 3 = 129 characters. %61 is a plain "a", so the listed link has 49.
  for (int i = 0; i < 40; ++i) escaped += "%61";
  const std::string longest = "http://a/" + std::string(kMaxUrlLength - 9, 'x');
  const std::string too_long = "http://c/" + std::string(kMaxUrlLength - 8, 'x');
  ASSERT_EQ(Load("Realm http://*\nURL " + too_long + "\nURL " + longest + "\nURL " + escaped), 0);
  std::vector<std::string> urls;
  for (const KvsHref& href : config_.hrefs) urls.push_back(href.url);
  EXPECT_THAT(urls, testing::ElementsAre("http://a/robots.txt", longest, "http://b/robots.txt",
                                         "http://b/" + std::string(40, 'a')));
}

TEST_F(Loader, NoMessageShowsAPassword) {
  // The long name makes a well-formed address too long, which gets it refused and quoted in a
  // message.
  const std::string name(130, 'n');
  // The mask runs from the colon behind the user name to the last "@", so a password that contains
  // "/", ":" or "@" is covered whole. A "#" behind blanks does not start a comment, so such a line
  // is refused and quoted as well. An address with a user but no password is shown unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"DBAddr mysql://u:se/c:r@t@h/" + name, ":DBAddr mysql://u:***@h/" + name},
      {"DBAddr mysql:u:secret@h/db/", ":DBAddr mysql:u:***@h/db/"},
      {"DBAdr mysql://u:secret@h:1/db/", ": DBAdr mysql://u:***@h:1/db/"},
      {"DBAdr mysql://u@h:1/db/", ": DBAdr mysql://u@h:1/db/"},
      {" # DBAddr mysql://u:se/cret@h/db/", ":  # DBAddr mysql://u:***@h/db/"},
      {" AuthBasic u:secret", ":  AuthBasic u:***"},
      {"\t# ProxyAuthBasic u:se:cret", ": \t# ProxyAuthBasic u:***"},
      {" HTTPHeader Authorization: Bearer secret", ":  HTTPHeader Authorization:***"},
      {"Alias ftp://u:secret@h/", ":Alias ftp://u:***@h/"},
      {"Server a b ftp://u:secret@h/", ": too many argiments: 'ftp://u:***@h/'"},
  };
  for (const auto& [text, ending] : cases) EXPECT_THAT(ErrorOf(text), testing::EndsWith("line 1" + ending));
}

TEST_F(Loader, IncludedFilesShareTheSettingsAndNestFiveDeep) {
  // The path is made before the file exists, since the file has to include itself.
  const std::string include = "Include " + files_ / "inner" + '\n';
  files_.Write("inner", "Server\nTag inner\n" + include);
  // The sixth Include in the chain is passed over without an error, which is what ends the
  // recursion.
  ASSERT_EQ(Load("MaxDocSize 99\nFollow world\nTag outer\n" + include), 0);
  ASSERT_EQ(config_.servers.size(), 5U + 1);  // The entry for the world comes once, at the very end.
  // The inner file has its Server line in front of its Tag line, so the first entry still gets the
  // outer tag.
  EXPECT_EQ(config_.servers.front().Tag, "outer");
  EXPECT_EQ(config_.servers.back().Tag, "inner");
  EXPECT_EQ(config_.MaxDocSize, 99);
}

TEST_F(Loader, TheOptionsOfALineEndWithIt) {
  ASSERT_EQ(Load("Follow site\nServer page case http://a/ file:/a/\nServer http://b/"), 0);
  // The second entry goes back to "Follow site" and has no alias, since the options and the second
  // URL of the first line belong to that line.
  EXPECT_EQ(config_.servers.at(0).Follow, kFollowPage);
  EXPECT_EQ(config_.servers.at(1).Follow, kFollowSite);
  EXPECT_EQ(config_.servers.at(1).match_flags, kServerPrefix | kServerMatch);
  EXPECT_EQ(config_.servers.at(1).alias, "");
}

TEST_F(Loader, TheEntryForOtherSitesGetsNoPassword) {
  for (const char* ending : {"Follow world", "DeleteNoServer no"}) {
    // Both passes use one config. Dropping the entries makes the indexes below start at 0 again.
    config_.servers.clear();
    ASSERT_EQ(Load(KvsFormat("AuthBasic u:p\nProxyAuthBasic u:p\nServer http://h/\n%s", ending)), 0);
    EXPECT_EQ(config_.servers.at(0).AuthBasic, "dTpw");
    const KvsServer& last = config_.servers.at(1);
    // Joined so that one check covers the three fields.
    EXPECT_EQ(last.AuthBasic + last.auth_user + last.auth_password, "") << ending;
    EXPECT_EQ(last.ProxyAuthBasic, "dTpw");
  }
}

TEST_F(Loader, ThatEntryKeepsThePasswordWhenNoLinkCanLeaveItsSite) {
  // DeleteNoServer stands in front of the Server line here, so entry 0 carries the setting as well
  // as the entry added at the end.
  ASSERT_EQ(Load("DeleteNoServer no\nAuthBasic u:p\nServer http://h/dir/"), 0);
  EXPECT_EQ(config_.servers.at(1).AuthBasic, "dTpw");
}

TEST_F(Loader, ASecondLoadRestartsSomeSettingsAndExtendsTheLists) {
  // The load fails on "Bogus", but the lines before it have taken effect, as the 9 below shows.
  // That leaves a used config for the second load.
  ASSERT_EQ(Load("HTTPHeader User-Agent: x\nHTTPHeader A: b\nMaxDocSize 9\nLocalCharset koi8\n"
                 "ForceIISCharset1251 yes\nSyslogFacility mail\nPhrase yes\nTag t\nServer\nBogus"),
            1);
  EXPECT_EQ(config_.MaxDocSize, 9);
  ASSERT_EQ(Load("Server"), 0);
  EXPECT_EQ(config_.error_text, "");
  EXPECT_EQ(config_.user_agent, "Korvis/3.1.19");
  EXPECT_EQ(config_.extra_headers, "");
  EXPECT_EQ(config_.MaxDocSize, 1048576);
  EXPECT_EQ(config_.LocalCharset, 0);
  EXPECT_FALSE(config_.ForceIISCharset1251);
  EXPECT_EQ(config_.syslog_facility, 184);
  // Phrase is not among the settings that a load resets, so its value carries over.
  EXPECT_TRUE(config_.Phrase);
  // Entry 0 is from the first load. The tag set there must not reach the entry of the second.
  EXPECT_EQ(config_.servers.at(1).Tag, "");
  EXPECT_FALSE(config_.server_template);
}

}  // namespace
}  // namespace quorvant
