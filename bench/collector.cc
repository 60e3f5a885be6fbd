// The log collector against a bare loop that receives the same stream and makes two plain writes a record, so
// that a cost of the engine's own writes shows.

#include "tests/support/collector.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "bench/report.h"
#include "engine/core/base/log_records.h"

namespace quorvant {
namespace {

constexpr int kWords = 250;
constexpr size_t kRecordSize = sizeof(KvsLogHeader) + kWords * sizeof(KvsLogWord);
constexpr int kRecordsPerSend = 100;
constexpr int kSends = 1024;
constexpr int kManyClients = 128;
constexpr int kRuns = 5;

// Returns when the receiver has closed every connection, which it does after storing the last record.
void SendRecords(int port, int client_count) {
  std::string batch;
  for (int id = 1; id <= kRecordsPerSend; ++id) {
    const KvsLogHeader header{.stamp = 1, .url_id = id, .count = kWords};
    batch.append(KvsBytesOf(&header)).append(kRecordSize - sizeof header, 'w');
  }
  std::vector<KvsFd> clients(client_count);
  for (KvsFd& client : clients) client = Connect(port);
  for (int send = 0; send < kSends; ++send)
    Require(KvsWriteAll(clients[send % client_count].get(), batch), "Can't send");
  for (const KvsFd& client : clients) shutdown(client.get(), SHUT_WR);
  for (const KvsFd& client : clients) Require(KvsReadToEnd(client.get()).has_value(), "The receiver failed");
}

void ReceiveBare(const KvsFd& listener, const TempDir& directory) {
  const KvsFd del = KvsOpenFile(directory / "del.log", O_WRONLY | O_CREAT | O_APPEND);
  const KvsFd wrd = KvsOpenFile(directory / "wrd.log", O_WRONLY | O_CREAT | O_APPEND);
  const KvsFd connection(accept(listener.get(), nullptr, nullptr));
  const auto put = [](const KvsFd& log, std::string_view bytes) {
    return write(log.get(), bytes.data(), bytes.size()) == std::ssize(bytes);
  };
  std::string record(kRecordSize, '\0');
  while (KvsReadFull(connection.get(), record) == kRecordSize) {
    if (!put(del, {record.data(), sizeof(KvsDelRecord)}) || !put(wrd, record)) Require(false, "Can't write");
  }
}

double BareSeconds() {
  const TempDir directory;
  const KvsFd listener = Listen();
  const std::jthread receiver([&] { ReceiveBare(listener, directory); });
  return Seconds([&] { SendRecords(LocalPort(listener.get()), 1); });
}

double CollectorSeconds() {
  const TempDir directory;
  const Collector collector(directory.path());
  return Seconds([&] { SendRecords(collector.port(), 1); });
}

double CollectorMemory() {
  const TempDir directory;
  Collector collector(directory.path());
  SendRecords(collector.port(), kManyClients);
  return collector.process().PeakMemory();
}

}  // namespace
}  // namespace quorvant

int main() {
  using namespace quorvant;
  // Both loops write the same bytes, the bare one with plain calls, so that a cost of the engine's own write
  // path shows here.
  ReportRatio("collector: 250-word records / a bare loop", BestOf(kRuns, CollectorSeconds),
              BestOf(kRuns, BareSeconds), 1.1);
  ReportMemory("collector: memory with 128 clients", CollectorMemory(), 32);
}
