/*
 * Drives the start of an indexing run, the reading of URL lists and the storing of queued links
 * against a real database. Most tests fill a table or write a list, call the engine with an init
 * flag or a list mode, and then compare its return code, log and rows with what is expected.
 * Queueing fills the link list in the config, and a later save writes it to the url table, so
 * tests of queued entries need both calls in that order. The tests of that second half share the
 * same fixture under another name, and cover failed inserts, lost connections and lists beyond the
 * remembered size.
 */
#include <gmock/gmock.h>

#include "engine/core/base/text.h"
#include "engine/core/db/frame.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/normal_forms.h"
#include "engine/core/url/href_list.h"
#include "engine/engine.h"
#include "engine/index/step/link_store.h"
#include "tests/index/step/sites.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

// Each test gets its own temporary directory and crawl. The config and worker are references into
// the crawl's engine, so a setting changed here takes effect in the next engine call.
class RunInit : public testing::Test {
 protected:
  // A second call in the same test replaces the list, since it writes to the same file name.
  void SetList(const std::string& text) { config.url_list_file = files.Write("list", text); }

  // The time given to the rows is the very bound that Due() compares with, and the comparison is
  // strict. Due() is therefore empty until something moves a row to an earlier time.
  void AddRowsThatAreNotDue() {
    for (const char* url : {"http://a/1", "http://a/2", "http://b/1", "http://c/1"})
      AddURL(worker, url, 0, 0, "", "");
    crawl.database.Query("UPDATE url SET next_index_time=2000000000");
  }

  std::vector<std::string> Due() {
    return crawl.database.Lines("SELECT url FROM url WHERE next_index_time<2000000000 ORDER BY url");
  }

  TempDir files;
  // Must stay ahead of the two references below, which are bound to its engine when the fixture is
  // constructed.
  Crawl crawl{""};
  KvsConfig& config = crawl.engine.config;
  KvsWorker& worker = crawl.engine.worker;
};

// Init alone must load stopwords, robots rules, servers and spelling data, and send no request.
// The crawl that follows then proves that each of them is in use.
TEST_F(RunInit, LoadsWhatTheTablesHoldAndTakesNoUrl) {
  CannedSite site;
  site.Set("/", Ok(Html("the cats " + Link("private"))));
  crawl.database.Query(
      "INSERT INTO stopword (word,lang) VALUES ('the','en');"
      "INSERT INTO robots (hostinfo,path) VALUES ('" +
      site.Host() +
      "','/private');"
      "INSERT INTO server (url,active) VALUES ('" +
      site.Url() + "',1)");
  InsertSpell(worker, "S", "en", "cat");
  InsertAffix(worker, 'S', "en", ".", "", "s", "s");
  // A 304 carries no rules, so the one that keeps /private out can only have come from the robots
  // table.
  site.Set("/robots.txt", "HTTP/1.0 304 Same\r\n\r\n");
  config.StopwordTable = " stopword";
  config.ServerTable = " server";
  config.ispell_mode = kIspellFromSql;

  ASSERT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagQueueStartUrls | kFlagNoLocks), kDone);
  EXPECT_THAT(site.Requests(), IsEmpty());
  EXPECT_FALSE(config.use_locks);
  while (KvsProcessNextTarget(worker, 0) == kDone) continue;
  // "the" is dropped as a stopword, and "cats" is stored as "cat" by way of the suffix rule and
  // the dictionary word.
  EXPECT_THAT(crawl.database.Lines("SELECT word FROM dict ORDER BY word"), ElementsAre("cat", "link"));
  EXPECT_EQ(crawl.Row(site.Url("private")), "no row");
}

TEST_F(RunInit, IndexesTheIspellTablesOnlyWhenTheDictionaryHoldsWords) {
  // Joins the types of the loaded affix rules in their present order, which shows whether they
  // have been sorted: "sp" is the order of insertion, "ps" the sorted one.
  const auto types = [this] {
    std::string text;
    for (const KvsAffixRule& rule : config.affixes) text += rule.type;
    return text;
  };
  InsertAffix(worker, 'S', "en", ".", "", "s", "s");
  InsertAffix(worker, 'A', "en", ".", "", "re", "p");
  config.ispell_mode = kIspellFromSql | kIspellPrefixes;
  ASSERT_EQ(KvsProcessNextTarget(worker, kFlagInit), kDone);
  EXPECT_EQ(types(), "sp") << "as the table holds them";

  // Drops the rules of the first init, so that the second one loads them afresh, now together with
  // a word.
  KvsReleaseIspellData(config);
  // The word carries both flags, A for the prefix and S for the suffix. "recats" thus loses "re"
  // and "s" and gives "cat".
  InsertSpell(worker, "AS", "en", "cat");
  ASSERT_EQ(KvsProcessNextTarget(worker, kFlagInit), kDone);
  EXPECT_EQ(types(), "ps");
  EXPECT_THAT(KvsListNormalForms(worker, "recats"), ElementsAre("cat"));
}

TEST_F(RunInit, FailsWithTheReason) {
  const std::pair<std::string, const char*> cases[] = {
      {"StopwordTable nowhere", "nowhere"},
      {"ServerTable nowhere", "nowhere"},
      {KvsFormat("DBMode cache\nLogdAddr 127.0.0.1:%d", FreePort()), "connect"},
  };
  for (const auto& [settings, reason] : cases) {
    // A separate engine on the same database keeps the bad settings out of the fixture's config,
    // which the list cases below still need.
    TestEngine engine(crawl.database.DbAddr() + settings);
    EXPECT_EQ(KvsProcessNextTarget(engine.worker, kFlagInit), kFailed) << settings;
    EXPECT_THAT(KvsDbMessage(engine.worker.db), HasSubstr(reason));
  }
  // A directory stands in for a list that exists but cannot be read as a file. Both it and a
  // missing file must fail the init with the name in the message.
  for (const auto& [name, flag] : {std::pair(files / "missing", kFlagExpire),
                                   {files / "missing", kFlagAddUrlList},
                                   {files.path(), kFlagAddUrlList}}) {
    config.url_list_file = name;
    EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | flag), kFailed);
    EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("Can't read URL list '" + name + "': "));
  }
}

TEST_F(RunInit, ExpiresTheListedUrlsOrElseAll) {
  AddRowsThatAreNotDue();
  // Entries are patterns: the first takes both rows of host a, the second a single row. The last
  // line counts although no line end follows it.
  SetList("http://a/%\nhttp://c/1");
  EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagExpire), kDone);
  EXPECT_THAT(Due(), ElementsAre("http://a/1", "http://a/2", "http://c/1"));
  config.url_list_file.reset();
  EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagExpire), kDone);
  EXPECT_THAT(Due(), testing::SizeIs(4));
}

TEST_F(RunInit, QueuesTheEntriesOfTheList) {
  SetList(
      "# comment\r\nhttp://a/\r\n\r\nhttp://b/\\\n# "
      "between\n\njoined\\\r\n.html\nhttp://a/\nhttp://unfinished/\\");
  EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagAddUrlList), kDone);
  EXPECT_EQ(KvsSaveHrefs(worker), 2);
  EXPECT_THAT(crawl.Urls(), ElementsAre("http://a/", "http://b/joined.html"));
}

// And says so at the default log level.
TEST_F(RunInit, SkipsAListedEntryThatNamesNoHostAndTakesTheOthers) {
  KvsChangeLogLevel(config, kLogInfo);
  SetList(
      "http://@/x\nhttp://a/\nhttp:///y\nhttp://:1/z\nhttp://&#64;/w\nhttp:/m/4.html\nrelative.html\nhttp:x\n"
      "http://b/\n");
  EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagAddUrlList), kDone);
  EXPECT_EQ(KvsSaveHrefs(worker), 2);
  EXPECT_THAT(crawl.Urls(), ElementsAre("http://a/", "http://b/"));
  // The log quotes an entry as the list spells it, so "&#64;" is not shown as the "@" that it
  // decodes to.
  for (const char* entry : {"http://@/x", "http:///y", "http://:1/z", "http://&#64;/w", "http:/m/4.html",
                            "relative.html", "http:x"})
    EXPECT_THAT(crawl.engine.Log(), HasSubstr(KvsFormat("Error in URL: '%s'", entry)));
}

// Every entry that a list skips is named in the log, be it too long or a line end that an entity spells. The
// limit is on the URL as it is listed, with its escapes of plain characters decoded.
TEST_F(RunInit, NamesEveryListedEntryThatItSkips) {
  KvsChangeLogLevel(config, kLogInfo);
  const std::string longest = "http://a/" + std::string(kMaxUrlLength - 9, 'x');
  std::string escaped = "http://b/";
  for (int i = 0; i < 40; ++i) escaped += "%61";
  SetList(longest + "x\nhttp://a/b&#10;c\n" + longest + '\n' + escaped + '\n');
  EXPECT_EQ(KvsProcessNextTarget(worker, kFlagInit | kFlagAddUrlList), kDone);
  EXPECT_EQ(KvsSaveHrefs(worker), 2);
  EXPECT_THAT(crawl.Urls(), ElementsAre(longest, "http://b/" + std::string(40, 'a')));
  for (const std::string& entry : {longest + 'x', std::string("http://a/b&#10;c")})
    EXPECT_THAT(crawl.engine.Log(), HasSubstr(KvsFormat("Error in URL: '%s'", entry.c_str())));
}

// A test of a list's syntax judges each entry as queueing it would: the URL as it would be listed.
TEST_F(RunInit, ACheckOfAListJudgesEntriesAsQueueingDoes) {
  std::string escaped = "http://a/";  // 129 characters as written, 49 as listed.
  for (int i = 0; i < 40; ++i) escaped += "%70";
  SetList(escaped + "\n");
  EXPECT_EQ(KvsLoadUrlList(worker, kListAdd), kDone);
  EXPECT_THAT(crawl.engine.Log(), Not(HasSubstr("Error in URL")));
  ASSERT_EQ(config.hrefs.size(), 1U);
  EXPECT_EQ(KvsLoadUrlList(worker, kListCheck), kDone) << crawl.engine.Log();

  SetList("http://a/&#10;x\n");
  EXPECT_EQ(KvsLoadUrlList(worker, kListAdd), kDone);
  EXPECT_THAT(crawl.engine.Log(), HasSubstr("Error in URL: 'http://a/&#10;x'"));
  // Queueing logs a bad entry and still returns kDone, while a check of the same list returns
  // kFailed.
  EXPECT_EQ(KvsLoadUrlList(worker, kListCheck), kFailed);
}

// An entry that the test of the syntax refuses is skipped by queueing too, and one that queueing takes passes
// the test.
TEST_F(RunInit, QueueingSkipsWhatTheCheckOfAListRefuses) {
  for (const std::string entry : {"mailto:a@b.example", "urn:isbn:123"}) {
    SCOPED_TRACE(entry);
    SetList(entry + "\n");
    const bool checked = KvsLoadUrlList(worker, kListCheck) == kDone;
    // Emptied so that what the list holds afterwards comes from the queueing of this entry alone.
    config.hrefs.clear();
    EXPECT_EQ(KvsLoadUrlList(worker, kListAdd), kDone);
    EXPECT_EQ(config.hrefs.empty(), !checked) << crawl.engine.Log();
  }
}

// A robots.txt is queued only where the entry that takes the URL obeys robots: c falls under
// "Robots no", and an ftp URL gets none. The scheme keeps the capitals of the listed entry.
TEST_F(RunInit, QueuesTheRobotsFileOfAListedWebSiteAheadOfTheEntry) {
  Crawl realms("Realm http://a/*\nRealm HTTPS://b/*\nRobots no\nRealm *\n");
  realms.engine.config.url_list_file =
      files.Write("list", "http://a/x\nHTTPS://b/y\nhttp://c/z\nftp://a/w\n");
  EXPECT_EQ(KvsProcessNextTarget(realms.engine.worker, kFlagInit | kFlagAddUrlList), kDone);
  std::vector<std::string> urls;
  for (const KvsHref& href : realms.engine.config.hrefs) urls.push_back(href.url);
  EXPECT_THAT(urls, ElementsAre("http://a/robots.txt", "http://a/x", "HTTPS://b/robots.txt", "HTTPS://b/y",
                                "http://c/z", "ftp://a/w"));
}

TEST_F(RunInit, AListRemovesWhatItMatchesAndNothingElse) {
  AddRowsThatAreNotDue();
  // Cut to the limit, the last entry would match every URL.
  const std::string half(kMaxLineLength / 2 + 1, '%');
  // The quote must reach the query as data and match nothing. The two halves, joined by the
  // backslash, come to at least kMaxLineLength + 1 characters, whether that limit is odd or even.
  SetList("http://a/%\n' OR 1=1 -- \n" + half + "\\\n" + half + "nothing\n");
  // The call fails, yet the rows that the first entry matched stay removed: the work done before
  // the failure is not undone.
  EXPECT_EQ(KvsLoadUrlList(worker, kListRemove), kFailed);
  EXPECT_THAT(crawl.Urls(), ElementsAre("http://b/1", "http://c/1"));
  EXPECT_THAT(config.url_limit, IsEmpty());
}

TEST_F(RunInit, ACheckOfAListNamesTheFirstBadEntry) {
  const std::pair<std::string, const char*> cases[] = {
      {"http://a/\nfile:/b\n", ""},
      {"http://a/\nrelative.html\nmailto:x", "Error in URL: 'relative.html'"},
      {"mailto:x", "Error in URL: 'mailto:x'"},
      {"http://a/\nhttp://u@/x\nhttp:///y", "Error in URL: 'http://u@/x'"},
      {"http://a/" + std::string(kMaxUrlLength, 'x'), "URL too long: 'http://a/x"},
  };
  for (const auto& [list, message] : cases) {
    SetList(list);
    // An empty message marks a list that passes. The log test below then holds for any text, so
    // the return code alone decides that case.
    EXPECT_EQ(KvsLoadUrlList(worker, kListCheck), *message == '\0' ? kDone : kFailed) << list;
    EXPECT_THAT(crawl.engine.Log(), HasSubstr(message));
  }
  EXPECT_THAT(config.hrefs, IsEmpty());
}

using LinkStore = RunInit;

// The first save stores "a" and "b", passes over "known", which is queued as already stored, and
// stops at "bad". The second starts from there and stores "bad" and "c", so neither save writes a
// link twice.
TEST_F(LinkStore, GoesOnFromTheLinkThatFailed) {
  for (const std::string name : {"a", "known", "b", "bad", "c"}) {
    KvsQueueHref(config, "http://h/" + name, 7, 2, name == "known", "tag", "01");
  }
  crawl.database.Query("ALTER TABLE url ADD CONSTRAINT picky CHECK (url<>'http://h/bad')");
  EXPECT_EQ(KvsSaveHrefs(worker), 2);
  EXPECT_TRUE(KvsDbFailed(worker.db));
  crawl.database.Query("ALTER TABLE url DROP CONSTRAINT picky");
  EXPECT_EQ(KvsSaveHrefs(worker), 2);
  EXPECT_THAT(crawl.Urls(), ElementsAre("http://h/a", "http://h/b", "http://h/bad", "http://h/c"));
  EXPECT_EQ(crawl.Row("http://h/bad", "referrer,hops,tag,category"), "7 2 tag 01");
}

// The list sorts itself once it has grown by 257 links, and so puts a page before its site's robots.txt.
TEST_F(LinkStore, WritesTheRobotsFileOfASiteAheadOfThePagesThatCameWithIt) {
  KvsQueueHref(config, "https://o/robots.txt", 0, 0, false, "", "");
  KvsQueueHref(config, "https://o/private/x", 7, 1, false, "", "");
  for (int i = 0; i < 300; ++i) KvsQueueHref(config, KvsFormat("http://h/%03d", i), 7, 1, false, "", "");
  // Without a sort the robots.txt would come first merely because it was queued first, and the
  // order checked below would prove nothing.
  ASSERT_GT(config.href_sorted, 0U);
  EXPECT_EQ(KvsSaveHrefs(worker), 302);
  EXPECT_THAT(crawl.database.Lines("SELECT url FROM url ORDER BY rec_id LIMIT 3"),
              ElementsAre("https://o/robots.txt", "http://h/000", "http://h/001"));
}

TEST_F(LinkStore, ForgetsAListThatHasGrownTooLong) {
  // Queued as already stored, these links give the save nothing to write but still count towards
  // the length of the list.
  for (size_t i = 0; i < kMaxRememberedHrefs; ++i)
    KvsQueueHref(config, "x" + std::to_string(i), 0, 0, true, "", "");
  EXPECT_EQ(KvsSaveHrefs(worker), 0);
  // A list exactly at the limit is kept. The next link takes it past the limit, and the save that
  // stores that link empties it.
  EXPECT_EQ(config.hrefs.size(), 4092U);
  KvsQueueHref(config, "http://h/", 0, 0, false, "", "");
  EXPECT_EQ(KvsSaveHrefs(worker), 1);
  EXPECT_THAT(config.hrefs, IsEmpty());
}

// Another worker's storing meets a row that a third session holds, and waits for it in vain (#1205): the
// links behind it must wait for the next storing, however long the list.
TEST_F(LinkStore, ALongListKeepsTheLinksThatAFailedInsertLeft) {
  constexpr size_t kLinks = kMaxRememberedHrefs + 100;
  // With 4092 remembered links kLinks is 4192, so the held row is number 2096, with many links
  // both before and behind it.
  const std::string held = "http://h/" + std::to_string(kLinks / 2);
  for (const bool in_frame : {false, true}) {
    SCOPED_TRACE(in_frame ? "in a frame" : "alone");
    crawl.database.Query("DELETE FROM url");
    for (size_t i = 0; i < kLinks; ++i)
      KvsQueueHref(config, "http://h/" + std::to_string(i), 1, 1, false, "", "");
    // Both workers share the fixture's config and with it the list of links, but each has a
    // database session of its own, so one can block the other.
    KvsWorker other(config, 2);
    KvsWorker holder(config, 3);
    ASSERT_EQ(KvsDbExecute(other, "SET SESSION innodb_lock_wait_timeout=1"), kDone);
    ASSERT_EQ(KvsDbExecute(holder, "START TRANSACTION"), kDone);
    // Inserted but not committed, the row keeps its lock, and the other worker's insert of the
    // same URL waits until its one-second limit runs out.
    ASSERT_EQ(AddURL(holder, held, 0, 0, "", ""), kDone);
    if (in_frame) {
      KvsDbFrame frame(other);
      ASSERT_EQ(frame.BeginStep(), kDone);
      KvsHrefMarks marks;
      EXPECT_EQ(KvsSavePendingLinksInFrame(other, marks), kFailed);
      EXPECT_EQ(frame.Close(), kFailed);
      EXPECT_FALSE(frame.Lost());
      // The timeout fails the step but leaves the frame, so the marks are settled as not lost. The
      // fixture's worker must then find the remaining links still waiting in the list.
      KvsEndLinkFrame(config, marks, frame.Lost());
    } else {
      EXPECT_EQ(KvsSavePendingLinks(other), kFailed);
    }
    EXPECT_THAT(KvsDbMessage(other.db), HasSubstr("#1205"));
    // Takes back the holder's row, which had referrer and hops 0. The "1 1" found below can
    // therefore only come from the queued link.
    ASSERT_EQ(KvsDbExecute(holder, "ROLLBACK"), kDone);

    EXPECT_EQ(KvsSavePendingLinks(worker), kDone);
    EXPECT_THAT(config.hrefs, IsEmpty());
    EXPECT_EQ(crawl.database.Value("SELECT count(*) FROM url"), std::to_string(kLinks));
    EXPECT_EQ(crawl.Row(held, "referrer,hops"), "1 1");
  }
}

TEST_F(LinkStore, TheLinksOfALostFrameAreStoredByTheNextStoring) {
  // No pause between attempts to reconnect, so that the test does not wait for them.
  worker.db.retry_pause = {};
  for (const char* name : {"http://h/a", "http://h/b"}) KvsQueueHref(config, name, 1, 1, false, "", "");
  {
    KvsDbFrame frame(worker);
    ASSERT_EQ(frame.BeginStep(), kDone);
    KvsHrefMarks marks;
    ASSERT_EQ(KvsSavePendingLinksInFrame(worker, marks), kDone);
    EXPECT_EQ(KvsDbExecute(worker, "KILL CONNECTION_ID()"), kFailed);  // And the next connection too.
    EXPECT_EQ(frame.Close(), kFailed);
    ASSERT_TRUE(frame.Lost());
    // The save inside the frame had reported success, but its rows went with the connection.
    // Settling the marks as lost makes the links pending again, and the next save writes both.
    KvsEndLinkFrame(config, marks, frame.Lost());
  }
  EXPECT_THAT(crawl.Urls(), IsEmpty());
  EXPECT_EQ(KvsSavePendingLinks(worker), kDone);
  EXPECT_THAT(crawl.Urls(), ElementsAre("http://h/a", "http://h/b"));
}

}  // namespace
}  // namespace quorvant
