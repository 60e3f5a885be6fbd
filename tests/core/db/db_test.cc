/*
 * Runs statements through a worker against a live MariaDB server, while a second connection looks
 * at the tables, holds locks and kills the worker's connection. The tests cover what is kept of
 * results and errors, when a lone statement is sent again, and when a whole frame is. Resending is
 * judged by the statements that `Sent` collects and by the rows that are left, since the returned
 * status alone would not show a statement that ran twice. In the frame tests the frame has to be
 * open before the connection is lost or the deadlock is set up.
 */
#include "engine/core/db/db.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <mysql.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "engine/core/base/text.h"
#include "engine/core/db/frame.h"
#include "tests/support/process.h"
#include "tests/support/scripted_peer.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

/// Passes each connection on to a database server, and shuts the first one on which `cut` is sent as soon as
/// the server has answered it, as a network that fails at that moment would.
class CuttingRelay {
 public:
  CuttingRelay(int server_port, std::string cut) : server_port_(server_port), cut_(std::move(cut)) {}
  // The flag is raised before Stop, so that a handler still in Pass leaves its loop at its next
  // turn; on an idle line the poll timeout brings that within 10 ms.
  ~CuttingRelay() {
    stopping_ = true;
    peer_.Stop();
  }

  int port() const { return peer_.port(); }

 private:
  void Pass(PeerConnection& client) {
    const KvsFd server = Connect(server_port_);
    bool cutting = false;
    std::string bytes(1 << 16, '\0');
    while (!stopping_) {
      pollfd waits[] = {{client.socket(), POLLIN, 0}, {server.get(), POLLIN, 0}};
      // A timeout or an interrupted poll only leads back to the test of `stopping_`.
      if (poll(waits, 2, 10) <= 0) continue;
      // The server goes first when both sides are ready. Any event counts, so a hang-up reaches
      // recv, which then returns 0 or less and ends the connection.
      const bool answer = waits[1].revents != 0;
      const int from = answer ? server.get() : client.socket();
      const ssize_t got = recv(from, bytes.data(), bytes.size(), 0);
      if (got <= 0) return;
      const std::string_view chunk(bytes.data(), static_cast<size_t>(got));
      // The answer is passed on before `cutting` is tested: the client gets the reply to its
      // statement, and only then finds the connection gone.
      if (send(answer ? client.socket() : server.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL) != got ||
          (answer && cutting)) {
        return;
      }
      // `cut_done_` belongs to the relay and not to the connection, so the same statement passes
      // unharmed when the client sends it again on a new one. It is seen only if it arrives whole
      // in one chunk.
      if (!answer && !cut_done_ && chunk.find(cut_) != std::string_view::npos) cutting = cut_done_ = true;
    }
  }

  const int server_port_;
  const std::string cut_;
  bool cut_done_ = false;
  std::atomic<bool> stopping_ = false;
  // Declared last, because its handler uses the members above: they are built before it and
  // destroyed after it.
  ScriptedPeer peer_{[this](PeerConnection& client) { Pass(client); }};
};

class Db : public SqlTest {
 protected:
  std::string ConnectionId() {
    // Asks over the worker's own connection, so this is a statement of the worker like any other:
    // inside a frame or under `Sent` it would count as one.
    return std::to_string(KvsDbQuery(worker, "SELECT CONNECTION_ID()")[0].Long(0));
  }

  void KillConnection() { KillConnection(ConnectionId()); }

  void KillConnection(const std::string& id) {
    Rows("KILL " + id);
    // KILL may return while the connection is still being taken down. Once it has left the process
    // list, the worker's next statement is sure to meet a dead connection.
    Await("SELECT count(*)=0 FROM information_schema.processlist WHERE id=" + id);
  }

  /// Runs `loser`, which takes row 1 of `url` and then row 20, in the worker while a larger transaction of
  /// the second connection holds row 20 and asks for row 1. Returns what `loser` returns. The winner commits
  /// once it has row 1, or, when it `holds` the row, once `loser` has returned.
  KvsStatus LoseADeadlock(const std::function<KvsStatus()>& loser, bool holds = false) {
    Rows("BEGIN");
    // With 50 rows in the table this changes 41 of them, against one or two by the loser. InnoDB
    // rolls back the transaction that changed less, so the outcome is settled beforehand.
    Rows("UPDATE url SET hops=1 WHERE rec_id>=10");
    KvsStatus status = kFailed;
    std::thread thread([&] { status = loser(); });
    // One lock wait means that the loser has row 1 and is waiting for row 20. If row 1 were asked
    // for sooner, this transaction could get it first and there would be no deadlock.
    Await(
        "SELECT variable_value FROM information_schema.global_status WHERE "
        "variable_name='INNODB_ROW_LOCK_CURRENT_WAITS'");
    Rows("UPDATE url SET hops=1 WHERE rec_id=1");
    // When the row is held, the loser has to run into its lock wait timeout before the commit.
    // Otherwise the commit must come before the join, as the loser's second try waits for the rows
    // locked here.
    if (holds) thread.join();
    Rows("COMMIT");
    if (!holds) thread.join();
    return status;
  }

  /// Waits until a statement gives 1.
  void Await(const std::string& condition) {
    EXPECT_TRUE(WaitUntil([&] { return Rows(condition) == Texts{"1"}; })) << condition;
  }
};

TEST_F(Db, ReadsCellsInAnyOrder) {
  const KvsDbResult rows = KvsDbQuery(worker, "SELECT 'a',NULL,-7 UNION ALL SELECT 'b','',4294967295");
  // A program started by this process must not inherit the database socket.
  EXPECT_EQ(fcntl(mysql_get_socket(worker.db.handle.get()), F_GETFD), FD_CLOEXEC);
  // The cells are read after this call, so the result must not depend on the connection.
  KvsDbDestroy(worker);
  EXPECT_EQ(KvsDbCell(rows, 1, 0), "b");
  EXPECT_EQ(KvsDbCell(rows, 0, 0), "a");
  EXPECT_EQ(KvsDbCell(rows, 0, 1), "");
  // The row has columns 0 to 2. A column past the end reads as empty, just as the NULL does, while
  // a row past the end gives no value at all.
  EXPECT_EQ(KvsDbCell(rows, 0, 3), "");
  EXPECT_EQ(KvsDbCell(rows, 2, 0), std::nullopt);
  EXPECT_EQ(KvsJoinIds(rows, 2), "-7,4294967295");
  // 4294967295 is 2^32 - 1, which becomes -1 in 32 bits.
  EXPECT_EQ(rows[1].Int(2), -1);
}

TEST_F(Db, TheFlagIsOfTheLastStatementAndTheTextOfTheLastFailure) {
  EXPECT_EQ(KvsDbExecute(worker, "SELECT * FROM missing"), kFailed);
  EXPECT_EQ(KvsDbExecute(worker, "INSERT INTO url (url) VALUES ('/a'),('/A')"), kDone);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1146: Table "));
  EXPECT_THAT(Rows("SELECT count(*) FROM url"), ElementsAre("2"));

  // The key tells '/a' from '/A', so only this third row is a duplicate. That counts as done, yet
  // its error replaces the older text.
  EXPECT_EQ(KvsDbExecute(worker, "INSERT INTO url (url) VALUES ('/a')"), kDone);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1062: "));
}

TEST_F(Db, AResultThatBreaksOffIsAFailure) {
  // The server has sent the columns and a row by the time the subquery gives two.
  EXPECT_TRUE(
      KvsDbQuery(worker, "SELECT (SELECT seq FROM seq_1_to_2 WHERE seq<=n.seq) FROM seq_1_to_2 n").empty());
  EXPECT_TRUE(KvsDbFailed(worker.db));
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1242: "));
}

TEST_F(Db, AProcedureLeavesTheConnectionUsable) {
  Rows("CREATE PROCEDURE two() BEGIN SELECT 1; SELECT 2; END");
  // A CALL sends a result for each SELECT and then a status. The caller gets the first, and the
  // rest must be read off, or the next query would be out of step with the server.
  EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "CALL two()"), 0, 0), "1");
  EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "SELECT 3"), 0, 0), "3");
}

TEST_F(Db, AFailedConnectSaysWhyAndIsTriedAgain) {
  // Without a configured name the worker asks for 'zendrik', which this server does not have.
  const std::optional<std::string> name = std::exchange(config.db_name, std::nullopt);
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kFailed);
  EXPECT_EQ(KvsDbMessage(worker.db), "#1049: Unknown database 'zendrik'");

  config.db_name = name;
  const std::optional<std::string> password = std::exchange(config.db_password, "wrong");
  EXPECT_EQ(KvsDbConnect(worker), 1);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1045: Access denied"));

  config.db_password = password;
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kDone);
}

TEST_F(Db, AStatementOutlivesItsConnectionAndKeepsItsSettings) {
  config.db_type = kDbOracle;
  KillConnection();
  // For this type a backslash in a literal is plain text, which the session must be told. A new
  // connection without that setting would drop the backslash and give back one byte instead of
  // two.
  EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "SELECT '\\\xC1'"), 0, 0), "\\\xC1");
  EXPECT_FALSE(KvsDbFailed(worker.db));
}

TEST(DbServer, MayBeRestartedUnderAWorker) {
  MariaDbServer server;
  const TestDatabase database(server);
  TestEngine engine(database.DbAddr());
  KvsWorker& worker = engine.worker;
  // No pause between tries, so the failure while the server is down comes at once.
  worker.db.retry_pause = {};
  ASSERT_EQ(KvsDbExecute(worker, "SELECT 1"), kDone);
  server.Kill();
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kFailed);
  EXPECT_THAT(KvsDbMessage(worker.db), HasSubstr("Can't connect"));
  server.Start();
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kDone);
}

TEST_F(Db, AStatementThatLosesEveryConnectionIsSentTwice) {
  // Kills the connection that carries it, so the second try on a new connection dies in the same
  // way and there is no third.
  const std::string suicide = "KILL CONNECTION_ID()";
  EXPECT_THAT(Sent([&] { EXPECT_EQ(KvsDbExecute(worker, suicide), kFailed); }),
              ElementsAre(suicide, suicide));
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kDone);
}

TEST_F(Db, AStatementIsNotSentAgainWhereItsFrameIsGone) {
  {
    KvsDbFrame frame(worker);
    ASSERT_EQ(frame.Lock("url"), kDone);
    KillConnection();
    // The lock went with the connection. Sent again by itself, the insert would run outside the
    // frame, so it fails and leaves no row.
    EXPECT_EQ(KvsDbExecute(worker, "INSERT INTO url (url) VALUES ('a')"), kFailed);
  }
  EXPECT_TRUE(KvsDbFailed(worker.db));
  EXPECT_THAT(Rows("SELECT url FROM url"), IsEmpty());
  EXPECT_EQ(KvsDbExecute(worker, "SELECT 1"), kDone);
}

TEST_F(Db, AFrameEndsWithItsScopeAndKeepsTheFirstError) {
  // This server has no END WORK, so the second frame also fails to close.
  for (const KvsDbType type : {kDbMysql, kDbPgsql}) {
    config.db_type = type;
    {
      KvsDbFrame frame(worker);
      ASSERT_EQ(frame.Lock("url"), kDone);
      KvsDbExecute(worker, "SELECT missing FROM url");
    }
    EXPECT_TRUE(KvsDbFailed(worker.db));
    EXPECT_THAT(KvsDbMessage(worker.db), HasSubstr("Unknown column 'missing'"));
    // A connection that still held its lock on url alone would refuse to read dict, so "0" shows
    // that both the lock and the transaction are gone.
    EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "SELECT @@in_transaction,count(*) FROM dict"), 0, 0), "0");
  }
}

TEST_F(Db, TheLoserOfADeadlockIsSentAgain) {
  Rows("INSERT INTO url (rec_id,url) SELECT seq,seq FROM seq_1_to_50");
  EXPECT_EQ(
      LoseADeadlock([&] { return KvsDbExecute(worker, "UPDATE url SET status=200 WHERE rec_id IN (1,20)"); }),
      kDone);
  // The text of the last failure outlives the success that followed. Together with kDone it shows
  // that the statement really lost once.
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1213: "));
  // Both rows carry the winner's hops and the loser's status, so neither update was lost.
  EXPECT_THAT(Rows("SELECT rec_id FROM url WHERE status=200 AND hops=1"), ElementsAre("1", "20"));
}

TEST_F(Db, AStepFrameIsSentAgainWholeOnANewConnection) {
  const std::string first = "INSERT INTO url (url) VALUES ('a')";
  const std::string second = "INSERT INTO url (url) VALUES ('b')";
  // Asked for before `Sent` starts, because the query for the id would otherwise be in the list.
  const std::string id = ConnectionId();
  const Texts sent = Sent([&] {
    KvsDbFrame frame(worker);
    ASSERT_EQ(frame.BeginStep(), kDone);
    ASSERT_EQ(KvsDbExecute(worker, first), kDone);
    KillConnection(id);
    EXPECT_EQ(KvsDbExecute(worker, second), kDone);
    EXPECT_EQ(frame.Close(), kDone);
    EXPECT_FALSE(frame.Lost());
  });
  // The killed connection's first try of the second statement never reached the log.
  EXPECT_THAT(sent, ElementsAre("START TRANSACTION", first, "START TRANSACTION", first, second, "COMMIT"));
  // There is one 'a' although `first` ran twice: the server rolled back the killed connection's
  // insert.
  EXPECT_THAT(Rows("SELECT url FROM url ORDER BY url"), ElementsAre("a", "b"));
}

TEST_F(Db, TheLoserOfADeadlockSendsItsStepFrameAgain) {
  Rows("INSERT INTO url (rec_id,url) SELECT seq,seq FROM seq_1_to_50");
  KvsDbFrame frame(worker);
  ASSERT_EQ(frame.BeginStep(), kDone);
  ASSERT_EQ(KvsDbExecute(worker, "UPDATE url SET status=200 WHERE rec_id=1"), kDone);
  EXPECT_EQ(LoseADeadlock([&] {
              const KvsStatus status = KvsDbExecute(worker, "UPDATE url SET status=200 WHERE rec_id=20");
              return frame.Close() == kDone ? status : kFailed;
            }),
            kDone);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1213: "));
  EXPECT_THAT(Rows("SELECT rec_id FROM url WHERE status=200 AND hops=1"), ElementsAre("1", "20"));
}

// Sent again, the frame waits for the row that the winner holds, and fails: the server keeps less of it than
// was sent.
TEST_F(Db, AStepFrameThatFailsWhenItIsSentAgainIsLost) {
  Rows("INSERT INTO url (rec_id,url) SELECT seq,seq FROM seq_1_to_50");
  // The setting lasts for the session, and a deadlock does not end the session, so the frame's
  // second try gives up on row 1 after two seconds with error 1205.
  ASSERT_EQ(KvsDbExecute(worker, "SET SESSION innodb_lock_wait_timeout=2"), kDone);
  KvsDbFrame frame(worker);
  ASSERT_EQ(frame.BeginStep(), kDone);
  ASSERT_EQ(KvsDbExecute(worker, "UPDATE url SET status=200 WHERE rec_id=1"), kDone);
  EXPECT_EQ(
      LoseADeadlock([&] { return KvsDbExecute(worker, "UPDATE url SET status=200 WHERE rec_id=20"); }, true),
      kFailed);
  EXPECT_THAT(KvsDbMessage(worker.db), StartsWith("#1205: "));
  EXPECT_EQ(frame.Close(), kFailed);
  EXPECT_TRUE(frame.Lost());
  EXPECT_THAT(Rows("SELECT count(*) FROM url WHERE status=200"), ElementsAre("0"));
  EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "SELECT @@in_transaction"), 0, 0), "0");
}

// Workers replace the words of neighbouring documents at once: none may lock the gap where another inserts.
TEST_F(Db, AWordsFrameLocksNoGapAndIsSentAgainAtItsIsolation) {
  const std::string removal = "DELETE FROM dict WHERE url_id=5";
  const std::string insertion = "INSERT INTO dict (url_id,word,intag) VALUES (5,'a',1)";
  const std::string id = ConnectionId();
  const Texts sent = Sent([&] {
    KvsDbFrame frame(worker);
    ASSERT_EQ(frame.BeginWords(), kDone);
    // No row has url_id 5 yet. At REPEATABLE READ such a delete would still lock the gap where 5
    // belongs, and 6 falls into the same gap.
    ASSERT_EQ(KvsDbExecute(worker, removal), kDone);
    // Waits a second for a lock on the gap above url_id 5, and fails.
    Rows("SET SESSION innodb_lock_wait_timeout=1");
    Rows("INSERT INTO dict (url_id,word,intag) VALUES (6,'b',1)");
    KillConnection(id);
    EXPECT_EQ(KvsDbExecute(worker, insertion), kDone);
    EXPECT_EQ(frame.Close(), kDone);
  });
  // SET TRANSACTION holds only for the next transaction of its own connection, so it has to be
  // sent again before the second START TRANSACTION.
  const std::string isolation = "SET TRANSACTION ISOLATION LEVEL READ COMMITTED";
  EXPECT_THAT(sent, ElementsAre(StartsWith("SELECT @@log_bin"), isolation, "START TRANSACTION", removal,
                                isolation, "START TRANSACTION", removal, insertion, "COMMIT"));
  EXPECT_THAT(Rows("SELECT url_id,word FROM dict ORDER BY 1"), ElementsAre("5|a", "6|b"));
}

TEST_F(Db, AWordsFrameThatLosesItsConnectionBeforeItsStartStillOpensAtItsIsolation) {
  const std::string isolation = "SET TRANSACTION ISOLATION LEVEL READ COMMITTED";
  const std::string removal = "DELETE FROM dict WHERE url_id=5";
  // The cut falls between the isolation statement and START TRANSACTION. The new connection knows
  // nothing of the level, so starting the transaction there without repeating it would open at the
  // default level.
  CuttingRelay relay(database.port(), isolation);
  TestEngine relayed(
      KvsFormat("DBAddr mysql://root@%s:%d/%s/\n", kLoopback, relay.port(), database.name().c_str()));
  relayed.worker.db.retry_pause = {};
  const Texts sent = Sent([&] {
    KvsDbFrame frame(relayed.worker);
    ASSERT_EQ(frame.BeginWords(), kDone);
    ASSERT_EQ(KvsDbExecute(relayed.worker, removal), kDone);
    // At any other level this waits a second for a lock on the gap above url_id 5, and fails.
    Rows("SET SESSION innodb_lock_wait_timeout=1");
    EXPECT_NO_THROW(Rows("INSERT INTO dict (url_id,word,intag) VALUES (6,'b',1)"));
    EXPECT_EQ(frame.Close(), kDone);
  });
  EXPECT_THAT(sent, ElementsAre(StartsWith("SELECT @@log_bin"), isolation, isolation, "START TRANSACTION",
                                removal, "COMMIT"));
}

TEST_F(Db, AStepFrameIsLostWithTheLastConnectionAndLeavesNoTransaction) {
  KvsDbFrame frame(worker);
  ASSERT_EQ(frame.BeginStep(), kDone);
  ASSERT_EQ(KvsDbExecute(worker, "INSERT INTO url (url) VALUES ('a')"), kDone);
  // This is part of the frame too: the second try inserts 'a' again and then kills its own new
  // connection. The server rolls back both inserts.
  EXPECT_EQ(KvsDbExecute(worker, "KILL CONNECTION_ID()"), kFailed);
  EXPECT_EQ(frame.Close(), kFailed);
  EXPECT_TRUE(frame.Lost());
  EXPECT_THAT(Rows("SELECT url FROM url"), IsEmpty());
  EXPECT_EQ(KvsDbCell(KvsDbQuery(worker, "SELECT @@in_transaction"), 0, 0), "0");
}

}  // namespace
}  // namespace quorvant
