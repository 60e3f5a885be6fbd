#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <utime.h>

#include <stdexcept>
#include <thread>

#include "engine/core/net/connection.h"
#include "engine/core/net/host_cache.h"
#include "engine/index/fetch/ftp_client.h"
#include "tests/support/crawl.h"
#include "tests/support/ftp_server.h"
#include "tests/support/nginx.h"

namespace quorvant {
namespace {

using testing::Contains;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::IsSupersetOf;
using testing::Not;
using testing::StartsWith;

constexpr char kTypes[] = "AddType text/plain *.txt\nAddType text/html *.html\n";
const std::string kSettings = kTypes + std::string("DeleteBad yes\n");
const std::string kHoursToWait = "round((next_index_time-unix_timestamp())/3600)";

void Publish(const FtpServer& server, const std::string& name, const std::string& contents,
             time_t modified = 784111777) {
  const utimbuf times = {modified, modified};
  ASSERT_EQ(utime(server.files().Write(name, contents).c_str(), &times), 0);
}

/// Publishes a.txt ("walrus") and pub/b.txt ("narwhal"), crawls them, and returns the URLs of the rows.
std::vector<std::string> CrawlTwoFiles(const FtpServer& server, Crawl& crawl) {
  Publish(server, "a.txt", "walrus");
  Publish(server, "pub/b.txt", "narwhal");
  crawl.Run();
  return crawl.Urls();
}

/// A client from the address `from` that the server has greeted with "220", after as many tries as it
/// takes a session that is ending to make room.
KvsConnection Greeted(const FtpServer& server, const char* from) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    KvsConnection client;
    const sockaddr_in own = KvsSocketAddress(inet_addr(from), 0);
    client.address = KvsSocketAddress(inet_addr(kLoopback), static_cast<uint16_t>(server.port()));
    if (KvsOpenSocket(client) == 0 &&
        bind(client.socket.get(), reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0 &&
        KvsConnectSocket(client) == 0 && KvsReadLine(client, 10) >= 0 && client.buffer.starts_with("220")) {
      return client;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("The server greets nobody from " + std::string(from));
}

class FtpSource : public testing::TestWithParam<FtpProgram> {
 protected:
  void Publish(const std::string& name, const std::string& contents, time_t modified = 784111777) {
    quorvant::Publish(server_, name, contents, modified);
  }

  FtpServer server_{GetParam()};
  Crawl crawl_{kSettings + ("AddType text/plain ?*\nServer " + server_.Url() + "\n")};
};

TEST_P(FtpSource, ATreeIsCrawledFoundAndKeptUpToDate) {
  Publish("readme.txt", "walrus");
  Publish("pub/deep/page.html", "<title>Seals</title><body>narwhal</body>");
  Publish("pub/two words.txt", "beluga");
  crawl_.Run();
  EXPECT_THAT(crawl_.Find("walrus"), ElementsAre(server_.Url("readme.txt")));
  EXPECT_THAT(crawl_.Find("narwhal"), ElementsAre(server_.Url("pub/deep/page.html")));
  EXPECT_THAT(crawl_.Find("beluga"), ElementsAre(server_.Url("pub/two%20words.txt")));

  Publish("readme.txt", "dugong", 884111777);
  ASSERT_EQ(std::remove((server_.files() / "pub/two words.txt").c_str()), 0);
  crawl_.Revisit();
  EXPECT_THAT(crawl_.Find("dugong"), ElementsAre(server_.Url("readme.txt")));
  EXPECT_THAT(crawl_.Find("walrus"), IsEmpty());
  EXPECT_THAT(crawl_.Find("beluga"), IsEmpty());
  EXPECT_EQ(crawl_.Row(server_.Url("pub/deep/page.html")), "304");
}

TEST_P(FtpSource, AnUnchangedDateSparesNeitherAForcedRunNorACopy) {
  Publish("a.txt", "walrus");
  crawl_.Run();
  Publish("copy.txt", "walrus");
  crawl_.Revisit();
  ASSERT_EQ(crawl_.Row(server_.Url("copy.txt"), "docsize"), "0");

  Publish("a.txt", "dugong");
  Publish("copy.txt", "beluga");
  crawl_.Revisit();
  EXPECT_THAT(crawl_.Find("beluga"), ElementsAre(server_.Url("copy.txt")));
  EXPECT_THAT(crawl_.Find("dugong"), IsEmpty());
  crawl_.Revisit(kFlagForce);
  EXPECT_THAT(crawl_.Find("dugong"), ElementsAre(server_.Url("a.txt")));
}

TEST_P(FtpSource, EachListedNameIsFetchedAsItIs) {
  const struct {
    const char *name, *link, *word;
  } files[] = {
      {"q\"uote.txt", "q%22uote.txt", "alpaca"},
      {"a#b", "a%23b", "beaver"},
      {"c?d", "c%3Fd", "camel"},
      {"e%f", "e%25f", "dingo"},
      {"g h", "g%20h", "eland"},
      {"i+j", "i%2Bj", "ferret"},
      {"k%41l", "k%2541l", "gecko"},
      {"m&n<o>", "m%26n%3Co%3E", "hyena"},
      {"r#s t/u", "r%23s%20t/u", "ibex"},
  };
  for (const auto& file : files) Publish(file.name, file.word);
  crawl_.Run();
  for (const auto& file : files) EXPECT_THAT(crawl_.Find(file.word), ElementsAre(server_.Url(file.link)));
}

TEST_P(FtpSource, NamesInAnotherCharsetOrWithControlBytesAreFetchedAsTheyAre) {
  // The listing is read in the server's charset and recoded: only escapes come through it unchanged.
  const struct {
    const char *name, *link, *word;
  } files[] = {
      {"\xEA\xEE\xF2.txt", "%EA%EE%F2.txt", "alpaca"},  // Cyrillic in windows-1251, other letters in koi8-r.
      {"tab\tname.txt", "tab%09name.txt", "beaver"},
      {"bell\x07\x7F.txt", "bell%07%7F.txt", "camel"},
  };
  for (const auto& file : files) Publish(file.name, file.word);
  Crawl crawl(kSettings +
              ("LocalCharset koi8-r\nCharSet windows-1251\nUrlFileWeight 1\nServer " + server_.Url() + "\n"));
  crawl.Run();
  for (const auto& file : files) EXPECT_THAT(crawl.Find(file.word), ElementsAre(server_.Url(file.link)));
  EXPECT_THAT(crawl.Find("tab"), ElementsAre(server_.Url("tab%09name.txt")));
}

INSTANTIATE_TEST_SUITE_P(, FtpSource, testing::Values(FtpProgram::kVsftpd, FtpProgram::kPyftpdlib),
                         testing::PrintToStringParamName());

TEST(FtpSourceLimits, ABusyServerKeepsItsDocuments) {
  // vsftpd greets the third client with "421 There are too many connected users, please try later."
  const FtpServer server(FtpProgram::kVsftpd, 300, "max_clients=2\n");
  Crawl crawl(kSettings + "Server " + server.Url() + "\n");
  const std::vector<std::string> urls = CrawlTwoFiles(server, crawl);
  ASSERT_THAT(urls, testing::SizeIs(4));

  KvsFTPQuit(crawl.engine.worker.ftp);  // As a later run of the indexer comes with a login of its own.
  const KvsConnection first = Greeted(server, "127.0.0.2");
  const KvsConnection second = Greeted(server, "127.0.0.3");
  crawl.Revisit();
  EXPECT_EQ(crawl.Urls(), urls);
  EXPECT_THAT(crawl.Find("walrus"), ElementsAre(server.Url("a.txt")));
  EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("pub/b.txt")));
  KvsConnection third;
  ASSERT_EQ(KvsOpenHostConnection(crawl.engine.config, third, kLoopback, server.port(), 10), 0);
  ASSERT_GE(KvsReadLine(third, 10), 0);
  EXPECT_THAT(third.buffer, StartsWith("421 There are too many connected users"));
}

TEST(FtpSourceLimits, FilesWithoutATimeAreFetchedOnEachVisit) {
  const FtpServer server(FtpProgram::kPyftpdlib, 300,
                         "def ftp_MDTM(self, path):\n    self.respond('502 Command not implemented.')\n");
  Publish(server, "a.txt", "walrus");
  Publish(server, "pub/b.txt", "narwhal");
  Crawl crawl(kSettings + ("Server " + server.Url() + "\n"));
  crawl.Run();
  EXPECT_THAT(crawl.Find("walrus"), ElementsAre(server.Url("a.txt")));
  EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("pub/b.txt")));

  Publish(server, "a.txt", "dugong");  // Of the same date: only a fetch finds the change.
  crawl.Revisit();
  EXPECT_THAT(crawl.Find("dugong"), ElementsAre(server.Url("a.txt")));
  EXPECT_EQ(crawl.Row(server.Url("pub/b.txt")), "200");
}

TEST(FtpSourceLimits, NamesThatNoCommandCanCarryAreNoFaultOfTheServer) {
  FtpServer server(FtpProgram::kPyftpdlib);
  const std::pair<std::string, std::string> files[] = {
      {"x.txt", "walrus"}, {"y.txt", "narwhal"}, {"z.txt", "beluga"}};
  for (const auto& [name, word] : files) Publish(server, name, word);
  // Each decodes to a line end or a NUL, and is linked before the files, so as to use up the server's errors.
  const std::string traps[] = {"trap1%0D%0ADELE%20x.txt", "trap2%00.txt", "trap3%0A.txt", "trap4%0D",
                               "trap5%0D%0A/"};
  std::string links;
  for (const std::string& trap : traps) links += "<a href=\"" + server.Url(trap) + "\">a</a>";
  for (const auto& file : files) links += "<a href=\"" + server.Url(file.first) + "\">a</a>";
  const TempDir pages;
  pages.Write("index.html", "<html><body>" + links + "</body></html>");
  const Nginx web(pages.path());
  Crawl crawl(kTypes + ("MaxNetErrors 3\nServer " + web.Url() + "\nRealm " + server.Url() + "*\n"));
  crawl.Run();

  for (const auto& [name, word] : files) {
    EXPECT_EQ(crawl.Row(server.Url(name)), "200") << name;
    EXPECT_THAT(crawl.Find(word), ElementsAre(server.Url(name)));
    EXPECT_THAT(server.Commands(), Contains("RETR /" + name));
  }
  for (const std::string& trap : traps) EXPECT_EQ(crawl.Row(server.Url(trap)), "403") << trap;
  EXPECT_THAT(server.Commands(), Each(Not(HasSubstr("trap"))));
  EXPECT_THAT(server.Commands(), Each(Not(HasSubstr("DELE"))));
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, server.port()), 0);
}

TEST(FtpSourceLimits, ANameWithACarriageReturnIsLeftOutOfTheListing) {
  // No command could ask for it; cut at the CR, it would name another file.
  FtpServer server(FtpProgram::kPyftpdlib);
  Publish(server, "a.txt", "walrus");
  Publish(server, "cr\rname.txt", "narwhal");
  Publish(server, "pub/cr\r/b.txt", "narwhal");
  Publish(server, "pub/c.txt", "beluga");
  Crawl crawl(kSettings + "Server " + server.Url() + "\n");
  crawl.Run();
  EXPECT_THAT(crawl.Urls(),
              ElementsAre(server.Url(), server.Url("a.txt"), server.Url("pub/"), server.Url("pub/c.txt")));
  EXPECT_THAT(crawl.Find("walrus"), ElementsAre(server.Url("a.txt")));
  EXPECT_THAT(crawl.Find("beluga"), ElementsAre(server.Url("pub/c.txt")));
  EXPECT_THAT(server.Commands(), Each(Not(HasSubstr("/cr"))));
}

TEST(FtpSourceLimits, AListingWhoseLinesEndInACarriageReturnAloneGivesItsLinks) {
  const FtpServer server(FtpProgram::kPyftpdlib, 300, R"(
from pyftpdlib import filesystems
class CarriageReturns(filesystems.AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for line in super().format_list(basedir, listing, ignore_err):
            yield line.replace(b'\r\n', b'\r')
abstracted_fs = CarriageReturns
)");
  Publish(server, "a.txt", "walrus");
  Publish(server, "b c.txt", "narwhal");
  Publish(server, "pub/d.txt", "beluga");
  Crawl crawl(kSettings + "Server " + server.Url() + "\n");
  crawl.Run();
  EXPECT_THAT(crawl.Urls(), ElementsAre(server.Url(), server.Url("a.txt"), server.Url("b%20c.txt"),
                                        server.Url("pub/"), server.Url("pub/d.txt")));
  EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("b%20c.txt")));
  EXPECT_THAT(crawl.Find("beluga"), ElementsAre(server.Url("pub/d.txt")));
}

TEST(FtpSourceLimits, NoUrlLeadsOutOfItsServerEntrysPath) {
  // The listing of pub/ names what lies beside it, as seen from there.
  const FtpServer server(FtpProgram::kPyftpdlib, 300, R"(
from pyftpdlib import filesystems
class Neighbours(filesystems.AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        return names + ['../private', '../private/secret.txt'] if os.path.basename(path) == 'pub' else names
abstracted_fs = Neighbours
)");
  Publish(server, "pub/a.txt", "walrus");
  Publish(server, "pub/b%2Ec.txt", "narwhal");
  Publish(server, "private/secret.txt", "kraken");
  const std::string traps[] = {"pub/..%2Fprivate%2Fsecret.txt",
                               "pub/%2e%2e/private/secret.txt",
                               "pub/.%2E/private/",
                               "pub/%2E/a.txt",
                               "pub/x?/../../private/secret.txt",
                               "pub/private%2Fsecret.txt"};
  // Names without such segments go out decoded, and each as one name.
  const std::string harmless[] = {"pub/a%2Etxt", "pub/b%252Ec.txt"};
  std::string links;
  for (const auto& names : {std::span<const std::string>(harmless), std::span<const std::string>(traps)}) {
    for (const std::string& name : names) links += "<a href=\"" + server.Url(name) + "\">a</a>";
  }
  const TempDir pages;
  pages.Write("index.html", "<html><body>" + links + "</body></html>");
  const Nginx web(pages.path());
  Crawl crawl(kTypes + ("Server " + web.Url() + "\nServer " + server.Url("pub/") + "\n"));
  crawl.Run();

  EXPECT_THAT(crawl.Find("kraken"), IsEmpty());
  for (const std::string& trap : traps) EXPECT_EQ(crawl.Row(server.Url(trap)), "403") << trap;
  // pub/a%2Etxt is the row of pub/a.txt, which the listing names too.
  EXPECT_THAT(crawl.Urls(), testing::SizeIs(11));
  EXPECT_THAT(server.Commands(), Each(Not(HasSubstr("private"))));
  EXPECT_THAT(server.Commands(), IsSupersetOf({"CWD /pub/", "RETR /pub/a.txt", "RETR /pub/b%2Ec.txt"}));
  EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("pub/b%252Ec.txt")));
}

TEST(FtpSourceLimits, FilesOfNoKnownTypeAreNoFaultOfTheServer) {
  // FTP names no types: only the AddType rules give them.
  const FtpServer server(FtpProgram::kPyftpdlib);
  for (const char* name : {"u1", "u2", "u3", "u4"}) Publish(server, name, "untyped");
  Publish(server, "pub/a.txt", "walrus");  // Listed only once the untyped files are rows.
  Crawl crawl(kTypes + ("MaxNetErrors 3\nServer " + server.Url() + "\n"));
  crawl.Run();
  EXPECT_THAT(crawl.Find("walrus"), ElementsAre(server.Url("pub/a.txt")));
  for (const char* name : {"u1", "u2", "u3", "u4"}) {
    EXPECT_EQ(crawl.Row(server.Url(name), "status," + kHoursToWait), "200 24") << name;
  }
  EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, server.port()), 0);
}

TEST(FtpSourceLimits, AFileOrDirectoryRefusedForNowKeepsItsRowAndWords) {
  // Only a server that hangs up (421) is at fault as a whole.
  const struct {
    const char *command, *reply, *url, *row;
    int errors;
    const char* word = "walrus";  // That of a.txt after the revisit.
  } cases[] = {
      {"RETR /a.txt", "450 File busy.", "a.txt", "503 24", 0},
      {"RETR /a.txt", "425 Can't open data connection.", "a.txt", "503 24", 0},
      {"RETR /a.txt", "421 Service not available, closing control connection.", "a.txt", "504 24", 1},
      {"CWD /pub/", "450 Directory busy.", "pub/", "503 24", 0, "dugong"},
      {"LIST", "425 Can't open data connection.", "pub/", "503 24", 0, "dugong"},
  };
  for (const auto& c : cases) {
    FtpServer server(FtpProgram::kPyftpdlib);
    Crawl crawl(kSettings + "Server " + server.Url() + "\n");
    const std::vector<std::string> urls = CrawlTwoFiles(server, crawl);
    ASSERT_THAT(urls, testing::SizeIs(4));

    Publish(server, "a.txt", "dugong", 884111777);  // A new date: the revisit asks for the file.
    server.Refuse(c.command, c.reply);
    crawl.Revisit();
    EXPECT_THAT(server.Commands(), Contains(c.command)) << c.reply;
    EXPECT_EQ(crawl.Urls(), urls) << c.reply;
    EXPECT_EQ(crawl.Row(server.Url(c.url), "status," + kHoursToWait), c.row) << c.reply;
    EXPECT_THAT(crawl.Find(c.word), ElementsAre(server.Url("a.txt"))) << c.reply;
    EXPECT_THAT(crawl.Find("narwhal"), ElementsAre(server.Url("pub/b.txt"))) << c.reply;
    EXPECT_EQ(KvsGetNetErrors(crawl.engine.config, kLoopback, server.port()), c.errors) << c.reply;
  }
}

}  // namespace
}  // namespace quorvant
