// The FTP retriever against a scripted server: the bytes on the wire, refusals, aborts and broken replies.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <sys/socket.h>

#include <map>

#include "engine/core/base/text.h"
#include "engine/core/net/connection.h"
#include "engine/core/net/host_cache.h"
#include "engine/index/fetch/ftp.h"
#include "engine/index/fetch/ftp_client.h"
#include "tests/support/retrieval.h"
#include "tests/support/scripted_peer.h"

namespace quorvant {
namespace {

using namespace std::string_literals;

// One client connection, as the steps see it. Serve fills data_port from the PORT command before a
// step connects back to it, and goes on reading commands while open is true.
struct Session {
  PeerConnection& client;
  int data_port = 0;
  bool open = true;
};

using Step = std::function<void(Session&)>;
/// What the server does on each command, by its first four letters; "" is the client's arrival.
using Script = std::map<std::string, std::vector<Step>>;

Step Say(const std::string& line) {
  return [line](Session& session) { session.client.Send(line + "\r\n"); };
}

// Connects to the port the client announced, as an FTP server does in active mode. The bind, with
// port 0 for a free one, must come before the connect, since it decides which address the client
// sees as its peer.
KvsConnection ConnectBack(const Session& session, const char* from) {
  KvsConnection data;
  const sockaddr_in own = KvsSocketAddress(inet_addr(from), 0);
  data.address = KvsSocketAddress(inet_addr(kLoopback), session.data_port);
  EXPECT_TRUE(KvsOpenSocket(data) == 0 &&
              bind(data.socket.get(), reinterpret_cast<const sockaddr*>(&own), sizeof own) == 0 &&
              KvsConnectSocket(data) == 0);
  return data;
}

Step SendData(const std::string& bytes = "data", const char* from = kLoopback) {
  // The closure copies the bytes but just the pointer in from, so the string behind it must
  // outlive the script. The data connection is local to the step, and its close marks the end of
  // the file for the client.
  return [=](Session& session) {
    KvsConnection data = ConnectBack(session, from);
    KvsSendString(data, bytes);
  };
}

// Holds the data connection open without sending, until the client closes its end or the wait runs
// out.
void StallData(Session& session) {
  KvsConnection data = ConnectBack(session, kLoopback);
  KvsWaitSocket(data, 60, kWaitToRead);
}

void HangUp(Session& session) { session.open = false; }

// A reply of several lines ends at a line with the code and a blank, which never comes here. Lines
// keep arriving, so it takes the limit on the whole document to stop the client; the loop then
// ends when a send fails.
void NeverEnd(Session& session) {
  for (int i = 0; i < 100'000'000 && session.client.Send("213-And more\r\n"); ++i) continue;
}

/// A sound server of one undated file, but for what a test changes.
class ScriptedFtp {
 public:
  explicit ScriptedFtp(Script changes) : script_(WithDefaults(std::move(changes))) {}

  int port() const { return peer_.port(); }

  /// Ends the server. PORT is recorded without its argument.
  std::string Commands() {
    peer_.Stop();
    return commands_;
  }

 private:
  static Script WithDefaults(Script script) {
    // insert leaves a key that is already there, so a test's own steps win over these defaults.
    // The indented 220 line does not end the greeting, and the MDTM reply carries no date, hence
    // the empty Last-Modified in kFile.
    script.insert({{"", {Say("220-Welcome\r\n 220 indented\r\n220 Ready")}},
                   {"USER", {Say("331 Password?")}},
                   {"MDTM", {Say("213 Long ago")}},
                   {"RETR", {Say("150 Here"), SendData(), Say("226 Done")}}});
    return script;
  }

  // The first pass runs with an empty line, whose verb is the empty key of the greeting. Each
  // later pass records a command and runs its steps, until HangUp or an empty read. Commands of
  // successive connections gather in one string.
  void Serve(PeerConnection& client) {
    Session session{client};
    std::string line;
    do {
      const std::string verb = line.substr(0, 4);
      if (verb == "PORT") {
        // The last two numbers are the high and the low byte of the port: 127,0,0,1,156,64 gives
        // 156 * 256 + 64 = 40000.
        const size_t last = line.rfind(',');
        session.data_port =
            KvsToInt(line.substr(line.rfind(',', last - 1) + 1)) * 256 + KvsToInt(line.substr(last + 1));
      }
      commands_ += verb == "PORT" ? "PORT\r\n" : line;
      // A command without steps of its own, such as PASS by default, gets 200. The verb is four
      // characters long, so CWD is looked up with the blank after it.
      script_.insert({verb, {Say("200 Fine")}});
      for (const Step& step : script_[verb]) step(session);
    } while (session.open && !(line = client.ReadLine()).empty());
  }

  Script script_;
  std::string commands_;
  // Comes last, so that script_ and commands_, which its callback uses, are built before it and
  // destroyed after it.
  ScriptedPeer peer_{[this](PeerConnection& client) { Serve(client); }};
};

const std::string kFile = "HTTP/1.1 200 OK\r\nLast-Modified: \r\n\r\ndata";
const std::string kUnauthorized = "HTTP/1.1 401 OK\r\n\r\n  ";
const std::string kForbidden = "HTTP/1.1 403 OK\r\n\r\n";
const std::string kUnavailable = "HTTP/1.1 503 OK\r\n\r\n";

std::string Fetch(RetrievalEngine& engine, const ScriptedFtp& server,
                  KvsFtpRequest request = {.filename = "f"}) {
  request.host = kLoopback;
  request.port = server.port();
  if (request.path.empty()) request.path = "/";
  return engine.Outcome(KvsFetchFtp(engine.worker, request));
}

TEST(FtpFaults, EachHasItsAnswer) {
  // Outcomes of -1 and -2 are errors of the fetch, -2 for a time limit; the others are answers
  // made from the FTP replies. A refusal at RETR gives 403 for class 5 and 503 for class 4, but
  // 421 with a hang-up gives -1. When the last reply is missing, the size in the 150 line decides:
  // 4 bytes announced and 4 received make a whole file, 5 announced do not, and "(4)" without the
  // word "bytes" is no size.
  const struct {
    const char* what;
    Script script;
    std::string outcome;
    int read_timeout = 30, doc_timeout = 30;
    size_t buffer_size = 0;  // 0 leaves that of the configuration.
  } cases[] = {
      {"busy", {{"", {Say("421 Too many users"), HangUp}}}, "-1"},
      {"busy at USER", {{"USER", {Say("421 Too many users"), HangUp}}}, "-1"},
      {"busy at USER, and stays",
       {{"USER", {Say("450 Later")}}, {"PASS", {Say("503 Login with USER first")}}},
       "-1"},
      {"busy at PASS", {{"PASS", {Say("421 Too many users"), HangUp}}}, "-1"},
      {"busy at PASS, and stays", {{"PASS", {Say("450 Later")}}}, "-1"},
      {"busy at TYPE", {{"TYPE", {Say("421 Too many users"), HangUp}}}, "-1"},
      {"busy at TYPE, and stays", {{"TYPE", {Say("451 Local error")}}}, "-1"},
      {"a greeting of class 5", {{"", {Say("530 Not you")}}}, kUnauthorized},
      {"no greeting", {{"", {HangUp}}}, "-1"},
      {"a greeting of class 3", {{"", {Say("331 What?")}}}, "-1"},
      {"garbage", {{"", {Say("\xff\0\x01 HTTP/1.0"s), HangUp}}}, "-1"},
      {"a line without end", {{"", {Say("220 " + std::string(kMaxLineLength, 'x'))}}}, "-1"},
      {"a wrong password", {{"PASS", {Say("530 No")}}}, kUnauthorized},
      {"no binary type", {{"TYPE", {Say("504 No")}}}, kFile},
      {"a stray reply", {{"TYPE", {Say("200 Fine\r\n550 Stray")}}}, kFile},
      {"no MDTM", {{"MDTM", {Say("502 Command not implemented.")}}}, kFile},
      {"no MDTM for this file", {{"MDTM", {Say("550 No")}}}, kFile},
      {"no MDTM for now", {{"MDTM", {Say("450 Later")}}}, kFile},
      {"always hangs up", {{"MDTM", {Say("421 Bye"), HangUp}}}, "-1"},
      {"PORT refused", {{"PORT", {Say("500 No")}}}, "-1"},
      {"RETR refused", {{"RETR", {Say("550 No")}}}, kForbidden},
      {"RETR refused for now", {{"RETR", {Say("450 File busy.")}}}, kUnavailable},
      {"no data connection for now", {{"RETR", {Say("425 Can't open data connection.")}}}, kUnavailable},
      {"hangs up at RETR", {{"RETR", {Say("421 Bye"), HangUp}}}, "-1"},
      {"aborted", {{"RETR", {Say("150 Here"), SendData(), Say("426 Aborted")}}}, kUnavailable},
      {"aborted for good", {{"RETR", {Say("150 Here"), SendData(), Say("551 Aborted")}}}, kForbidden},
      {"cut short, then aborted",
       {{"RETR", {Say("150 Here"), SendData(std::string(1000, 'x')), Say("426 Aborted")}}},
       kForbidden,
       30,
       30,
       100},
      {"no last reply, all data", {{"RETR", {Say("150 (x) (4 bytes)"), SendData(), HangUp}}}, kFile},
      {"no last reply, some data", {{"RETR", {Say("150 (5 bytes)"), SendData(), HangUp}}}, "-1"},
      {"no last reply, no size", {{"RETR", {Say("150 (4)"), SendData(), HangUp}}}, "-1"},
      {"a stranger's data",
       {{"RETR", {Say("150 Here"), SendData("evil", "127.0.0.2"), SendData(), Say("226 Done")}}},
       kFile},
      {"stalled data", {{"RETR", {Say("150 Here"), StallData, Say("426 Aborted")}}}, "-2", 1},
      {"no data connection", {{"RETR", {Say("150 Here")}}}, "-2", 30, 1},
      {"a reply without end", {{"MDTM", {NeverEnd}}}, "-2", 30, 1},
  };
  for (const auto& c : cases) {
    const ScriptedFtp server(c.script);
    RetrievalEngine engine;
    engine.worker.read_timeout = c.read_timeout;
    engine.worker.doc_timeout = c.doc_timeout;
    // With a buffer of 100 for a file of 1000 bytes the transfer is cut short, and the 426 that
    // follows gives 403 instead of 503.
    if (c.buffer_size != 0) engine.worker.doc_buffer.resize(c.buffer_size);
    EXPECT_EQ(Fetch(engine, server), c.outcome) << c.what;
  }
}

// Escapes are decoded once and a plus sign is kept. A file or path with CR, LF or NUL, plain or
// escaped, stops the fetch before the first command, and a password with a line feed stops it
// after USER, since a line break would end the command and begin another.
TEST(FtpFaults, TheServerGetsTheseCommandsAndNoOthers) {
  const std::string login = "USER anonymous\r\nPASS zendrik-3.1.19@\r\nTYPE I\r\n";
  // RETR follows MDTM in the date cases too: no date against a last_mod_time of -1, a date at
  // second 0 of 1970, and a date equal to last_mod_time but sent under code 250 instead of 213.
  const std::string retrieval = "MDTM /f\r\nPORT\r\nRETR /f\r\n";
  const std::string name(40, 'n');
  const std::string cut = name.substr(0, 31);
  // The s suffix keeps the NUL and the g; a plain literal would end at the f.
  const std::string with_nul = "f\0g"s;
  const struct {
    Script script;
    KvsFtpRequest request;
    std::string commands;
  } cases[] = {
      {{}, {.filename = "f", .last_mod_time = -1}, login + retrieval},
      {{{"MDTM", {Say("213 19700101000000")}}}, {.filename = "f"}, login + retrieval},
      {{{"MDTM", {Say("250 19941106084937")}}},
       {.filename = "f", .last_mod_time = 784111777},
       login + retrieval},
      {{},
       {.path = "/a%20b+c%25/", .filename = "d%23e"},
       login + "MDTM /a b+c%/d#e\r\nPORT\r\nRETR /a b+c%/d#e\r\n"},
      {{{"LIST", {Say("550 No")}}}, {.path = "/a%20b+c%25/"}, login + "CWD /a b+c%/\r\nPORT\r\nLIST\r\n"},
      {{{"LIST", {Say("550 No")}}}, {.head = true}, login + "CWD /\r\nPORT\r\nLIST\r\n"},
      {{{"USER", {Say("230 In")}}}, {.filename = "f"}, "USER anonymous\r\nTYPE I\r\n" + retrieval},
      {{{"USER", {Say("450 Later")}}}, {.filename = "f"}, "USER anonymous\r\n"},
      {{{"USER", {Say("530 No")}}}, {.filename = "f"}, login + retrieval},
      {{{"TYPE", {Say("451 Local error")}}}, {.filename = "f"}, login},
      {{},
       {.filename = "f", .user = name, .password = name},
       "USER " + cut + "\r\nPASS " + cut + "\r\nTYPE I\r\n" + retrieval},
      {{{"MDTM", {Say("421 Bye")}}}, {.filename = "f"}, login + "MDTM /f\r\n" + login + "MDTM /f\r\n"},
      {{}, {.filename = "f\r\nDELE g"}, ""},
      {{}, {.filename = with_nul}, ""},
      {{}, {.filename = "f%0D%0ADELE%20g"}, ""},
      {{}, {.path = "/a%00/"}, ""},
      {{}, {.filename = "f", .password = "p\nDELE g"}, "USER anonymous\r\n"},
  };
  for (const auto& c : cases) {
    ScriptedFtp server(c.script);
    RetrievalEngine engine;
    Fetch(engine, server, c.request);
    EXPECT_EQ(server.Commands(), c.commands);
  }
}

TEST(FtpFaults, AnAbortSucceedsWhenTheServerReportsIt) {
  // The last byte of the urgent data is out of band, and the server does not ask for it.
  const std::string line = "\xff\xf4\xf2"s + "ABOR\r\n";
  // Of these replies 426, which reports the transfer broken off, counts as success. The script's
  // key is the first four bytes of the line, three control bytes and the A of ABOR, because Serve
  // looks commands up by that length.
  for (const auto& [reply, result] : {std::pair{"426 Aborted", 0}, std::pair{"225 Nothing to abort", -1}}) {
    ScriptedFtp server({{line.substr(0, 4), {Say(reply)}}});
    RetrievalEngine engine;
    ASSERT_EQ(KvsFTPConnect(engine.config, engine.worker.ftp, kLoopback, server.port(), "", "", 30), 0);
    EXPECT_EQ(KvsFTPAbort(engine.worker.ftp), result);
    EXPECT_THAT(server.Commands(), testing::EndsWith(line));
  }
}

}  // namespace
}  // namespace quorvant
