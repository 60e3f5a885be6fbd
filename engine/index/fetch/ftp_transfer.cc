// The half of ftp_client.h that uses the data connection.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <array>
#include <bit>

#include "engine/core/base/text.h"
#include "engine/core/net/connection.h"
#include "engine/core/records/log.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/ftp_client.h"

namespace quorvant {
namespace {

constexpr int kFieldsBeforeName = 8;  // Mode, links, owner, group, size, month, day, and time or year.
constexpr std::string_view kTelnetInterrupt = "\xff\xf4\xff";
constexpr std::string_view kTelnetDataMark = "\xf2";

// Address and port are already in network byte order, so their bytes in memory are the numbers
// PORT wants: port 5001 ends the command with 19,137, since 19 * 256 + 137 = 5001.
std::string PortCommand(const sockaddr_in& address) {
  const auto host = std::bit_cast<std::array<uint8_t, sizeof address.sin_addr>>(address.sin_addr);
  const auto port = std::bit_cast<std::array<uint8_t, sizeof address.sin_port>>(address.sin_port);
  return KvsFormat("PORT %d,%d,%d,%d,%d,%d", host[0], host[1], host[2], host[3], port[0], port[1]);
}

/// Takes the server's connection and its data. A failure is left in the data record's `error`.
bool ReceiveData(KvsConnection& control, KvsConnection& data, size_t limit) {
  sockaddr_in server{};
  // Preset so that a failure before the read, such as an unknown peer, leaves a code here, which
  // EndFailedTransfer copies to the control record.
  data.error = kNetError;
  return KvsGetPeerName(control, server) == 0 && KvsAcceptConnection(data, server.sin_addr.s_addr) == 0 &&
         socket_read(data, limit) >= 0;
}

int EndFailedTransfer(KvsConnection& control, const KvsConnection& data) {
  KvsLogForWorker(*control.worker, kLogDebug, "ftp://%s (socket_read-err):", control.hostname.c_str());
  // The final reply is still due and is read now, or the next command could take it for its own.
  // Its class is not used: the data connection's error is the result.
  if (KvsFTPread_line(control) < 0) KvsFTPQuit(control);
  return KvsSetConnectionError(control, data.error);
}

int EndTransfer(KvsConnection& control, const KvsConnection& data, int announced_size) {
  if (KvsFTPread_line(control) == 0) return KvsFTPCheckReply(control, KvsFTPReplyClass(control));
  const int size = static_cast<int>(data.buffer.size());
  KvsLogForWorker(*control.worker, kLogDebug, "ftp://%s (data-end-err): %d", control.hostname.c_str(), size);
  KvsFTPQuit(control);
  // An `announced_size` of -1 never equals a size, so a transfer of unannounced length fails
  // without a final reply.
  return size == announced_size ? 0 : -1;
}

/// The rest of a listing's line behind its fixed fields; empty when it has fewer.
std::string_view NameOf(std::string_view line) {
  for (int field = 0; field < kFieldsBeforeName; ++field) {
    if (!KvsNextToken(line, " ")) return "";
  }
  // Only the leading fields are split off, so a name keeps its spaces: "-rw-r--r-- 1 u g 12 Jan 5
  // 10:00 my file" leaves "my file".
  return line;
}

/// The link for a line of a listing of `directory`, or nothing.
std::string LinkOf(std::string_view line, const std::string& directory) {
  if (line.empty()) return "";
  std::string_view name = NameOf(KvsUntilNul(line));
  const char type = line.front();
  if (type == 'l') {
    const size_t arrow = name.find(" -> ");
    // "lib -> usr/lib" is cut to "lib"; a symbolic link without an arrow gets an empty name and so
    // no entry.
    name = name.substr(0, arrow == std::string_view::npos ? 0 : arrow);
  }
  // A "/" would part the name in two, and lead out of the directory.
  if (name.empty() || name == "." || name == ".." || !KvsFTPCanCarry(name) || name.find('/') != name.npos) {
    return "";
  }
  const std::string url = directory + KvsEscapeLinkName(name);
  if (type == '-') return "<a  href=\"" + url + "\"></a>";
  // A symbolic link gets the slash of a directory; devices and other types give nothing.
  return type == 'd' || type == 'l' ? "<a href=\"" + url + "/\"></a>" : "";
}

}  // namespace

int KvsFTPOpenDataPort(KvsConnection& control, KvsConnection& data) {
  if (KvsGetSockName(control, data.address) < 0) return -1;
  if (KvsOpenSocket(data) < 0 || KvsListenAnyPort(data) < 0)
    return KvsSetConnectionError(control, data.error);
  // A refused PORT returns -1 but stores no class, so AnswerFailure reports a network error and
  // not a refusal of the document.
  return KvsFTPSendCommand(control, PortCommand(data.address)) == kFtpComplete ? 0 : -1;
}

int KvsFTPTransfer(KvsConnection& control, KvsConnection& data, std::string_view command, size_t limit) {
  data.hostname = control.hostname;
  data.port = control.port;
  data.timeout = control.timeout;
  data.deadline = control.deadline;
  // AnswerFailure compares this buffer's size with the document buffer's, so data of an earlier
  // transfer must not remain, even when this one never starts.
  data.buffer.clear();
  control.error = 0;

  const bool started = KvsFTPOpenDataPort(control, data) == 0 &&
                       KvsFTPCheckReply(control, KvsFTPSendCommand(control, command)) == 0;
  const bool received = started && ReceiveData(control, data, limit);
  // Closed before the final reply is awaited: a server with more to send than `limit` could
  // otherwise stay blocked in its sending.
  KvsCloseConnection(data);
  if (!started) return -1;
  if (!received) return EndFailedTransfer(control, data);
  // The size is taken from the opening reply, before the reading of the final one overwrites it.
  return EndTransfer(control, data, KvsFTPAnnouncedSize(control.buffer));
}

int KvsFTPAnnouncedSize(std::string_view reply) {
  // The last bracket counts, as a file name may hold one too: "150 Opening a(1).txt (1234 bytes)"
  // gives 1234.
  const size_t bracket = reply.rfind('(');
  if (bracket == std::string_view::npos || reply.find(" bytes") == std::string_view::npos) return -1;
  return KvsLeadingNumber(reply.substr(bracket + 1)).value_or(-1);
}

int KvsFTPRetrieve(KvsConnection& control, KvsConnection& data, std::string_view path, size_t limit) {
  return KvsFTPTransfer(control, data, "RETR " + std::string(path), limit);
}

int KvsFTPList(KvsConnection& control, KvsConnection& data, std::string_view path, std::string_view argument,
               size_t limit) {
  if (KvsFTPTransfer(control, data, argument.empty() ? "LIST" : "LIST " + std::string(argument), limit) < 0) {
    KvsLogForWorker(*control.worker, kLogDebug, "(KvsFTPList-err)->%s", data.buffer.c_str());
    return -1;
  }
  return KvsFTPListToHtml(data, path);
}

int KvsFTPListToHtml(KvsConnection& data, std::string_view path) {
  const std::string directory = "ftp://" + KvsLinkHost(data.hostname, data.port, kFtpPort).append(path);
  std::string links;
  std::string_view listing = data.buffer;
  // Some servers end each line with a CR alone.
  const char* const line_end = listing.find('\n') == listing.npos ? "\r" : "\n";
  while (const auto line = KvsNextToken(listing, line_end)) {
    links += LinkOf(line->substr(0, line->size() - (line->ends_with('\r') ? 1 : 0)), directory);
  }
  // `listing` looks into this buffer, so it is replaced only when the loop is done.
  data.buffer = std::move(links);
  return 0;
}

int KvsFTPAbort(KvsConnection& control) {
  KvsDrainSocket(*control.data);
  // MSG_OOB makes the last byte urgent, and the data mark follows as ordinary data. MSG_NOSIGNAL
  // turns a closed connection into an error instead of a SIGPIPE.
  if (send(control.socket.get(), kTelnetInterrupt.data(), kTelnetInterrupt.size(), MSG_OOB | MSG_NOSIGNAL) <
      0) {
    return KvsSetConnectionError(control, kNetError);
  }
  if (KvsSendString(control, kTelnetDataMark) < 0) return -1;
  const int reply = KvsFTPSendCommand(control, "ABOR");
  KvsDrainSocket(*control.data);
  return reply == kFtpTransientRefusal ? 0 : -1;
}

}  // namespace quorvant
