// The control connection. Transfers and listings are in ftp_transfer.cc.
#include "engine/index/fetch/ftp_client.h"

#include "engine/core/base/dates.h"
#include "engine/core/base/text.h"
#include "engine/core/net/connection.h"
#include "engine/core/records/log.h"

namespace quorvant {
namespace {

// Cuts the user name and a password that the request brings. A name of 40 characters is sent as
// its first 31, while `control.user` keeps all 40.
constexpr size_t kMaxLoginLength = 31;
constexpr size_t kMaxDefaultPasswordLength = 63;
constexpr size_t kCodeLength = 3;
constexpr int kCodesPerClass = 100;
constexpr int kServiceClosing = 421;
constexpr int kFileStatus = 213;
constexpr std::string_view kPass = "PASS ";

// The fourth character decides: "150-Opening" has more lines to follow, "150 Opening" is the last
// one. A bare "150" is too short to end a reply.
bool EndsReply(std::string_view line) {
  return line.size() > kCodeLength && line[0] >= '1' && line[0] <= '5' && line[kCodeLength] == ' ';
}

void HangUp(KvsConnection& control) {
  control.connected = false;
  KvsCloseConnection(control);
}

int Exchange(KvsConnection& control, std::string_view command) {
  const std::string line = std::string(command) + "\r\n";
  // Bytes left over from an earlier reply would otherwise be read as the answer to this command.
  KvsDrainSocket(control);
  if (KvsSendString(control, line) < 0) return -1;
  const std::string shown =
      KvsStartsWithNoCase(command, kPass) ? std::string(kPass) + kPasswordMask + "\r\n" : line;
  const char* host = control.hostname.c_str();
  KvsLogForWorker(*control.worker, kLogDebug, "ftp://%s (cmd) : %s", host, shown.c_str());
  if (KvsFTPread_line(control) < 0) return -1;
  KvsLogForWorker(*control.worker, kLogDebug, "ftp://%s (reply): %s", host, control.buffer.c_str());
  return 0;
}

int Ask(KvsConnection& control, std::string_view command, std::string_view argument = "") {
  return KvsFTPCheckReply(control, KvsFTPSendCommand(control, std::string(command).append(argument)));
}

}  // namespace

int KvsFTPConnect(KvsConfig& config, KvsConnection& control, std::string_view host, int port,
                  std::string_view user, std::string_view password, int seconds) {
  // KvsFTPQuit puts back the error it finds, so an old one has to be cleared first. The call also
  // has to precede the change of `hostname`, because its QUIT is logged under that name.
  control.error = 0;
  KvsFTPQuit(control);
  control.port = port == 0 ? kFtpPort : port;
  control.timeout = seconds;
  control.hostname = std::string(host);
  if (KvsFTPOpenControl(config, control) < 0 || KvsFTPLogin(control, user, password) < 0) {
    HangUp(control);
    return -1;
  }
  // Set only after the login, and uncut: IsLoggedIn compares it with the next request's user to
  // decide whether this connection can serve again.
  control.user = std::string(user);
  // A server that never speaks in binary is read in its own type, but one that is busy now must not make the
  // transfers of this connection come in another.
  if (KvsFTPBinaryMode(control) < 0 && control.error == kFtpTransientRefusal) HangUp(control);
  return control.connected ? 0 : -1;
}

int KvsFTPOpenControl(KvsConfig& config, KvsConnection& control) {
  if (KvsOpenHostConnection(config, control, control.hostname, control.port, control.timeout) < 0 ||
      KvsFTPread_line(control) < 0) {
    return -1;
  }
  // A greeting of class 1 or 3, such as 120, passes KvsFTPCheckReply but not the second test: the
  // result is -1 with `error` still 0.
  const int greeting = KvsFTPReplyClass(control);
  return KvsFTPCheckReply(control, greeting) == 0 && greeting == kFtpComplete ? 0 : -1;
}

int KvsFTPLogin(KvsConnection& control, std::string_view user, std::string_view password) {
  const std::string name(user.empty() ? "anonymous" : user.substr(0, kMaxLoginLength));
  const int reply = KvsFTPSendCommand(control, "USER " + name);
  if (reply == kFtpComplete) return 0;
  // A server that is busy now would answer the password with a refusal that reads as one for good.
  if (reply == kFtpNoReply || reply == kFtpTransientRefusal || !control.socket) {
    return KvsFTPCheckReply(control, reply);
  }
  if (!password.empty()) return Ask(control, kPass, password.substr(0, kMaxLoginLength));
  return Ask(control, kPass,
             control.worker->config->ftp_anonymous_password.substr(0, kMaxDefaultPasswordLength));
}

int KvsFTPQuit(KvsConnection& control) {
  // KvsFTPSendCommand resets `error`, so the failure that led here is kept aside for the caller to
  // report.
  const int32_t error = control.error;
  if (control.connected) KvsFTPSendCommand(control, "QUIT");
  control.error = error;
  HangUp(control);
  if (control.data) KvsCloseConnection(*control.data);
  return 0;
}

bool KvsFTPCanCarry(std::string_view text) {
  // The set of characters to look for is a C string and cannot hold a NUL, which therefore needs
  // the second test: only a text without one equals its part before the first NUL.
  return text.find_first_of("\r\n") == std::string_view::npos && KvsUntilNul(text) == text;
}

// A refusal such as 550 is returned as 5 with `error` left at 0; callers that want it recorded
// pass the class on to KvsFTPCheckReply.
int KvsFTPSendCommand(KvsConnection& control, std::string_view command) {
  control.error = 0;
  if (!KvsFTPCanCarry(command)) return KvsSetConnectionError(control, kNetError);
  if (Exchange(control, command) < 0) {
    HangUp(control);  // A late reply would be taken for that of the next command.
    return kFtpNoReply;
  }
  return KvsFTPReplyClass(control);
}

int KvsFTPread_line(KvsConnection& control) {
  control.error = 0;
  while (true) {
    const int length = KvsReadLine(control, kPeerWaitSeconds);
    if (length < 0) break;
    // The rest of an overlong line would be read as a line of its own, and might pass for the end
    // of the reply.
    if (static_cast<size_t>(length) == kMaxLineLength) {
      control.error = kNetError;
      break;
    }
    if (!EndsReply(control.buffer)) continue;
    // The 421 still counts as a reply: the result is 0, and callers see class 4 with `connected`
    // false.
    if (KvsToInt(control.buffer) == kServiceClosing) HangUp(control);
    return 0;
  }
  // An empty buffer makes KvsFTPReplyClass say kFtpNoReply instead of the class of an older line.
  control.buffer.clear();
  if (control.error == kNetTimeout) {
    KvsLogForWorker(*control.worker, kLogDebug,
                    "ftp://%s (KvsFTPread_line-timeout-err): ", control.hostname.c_str());
  }
  return -1;
}

int KvsFTPReplyClass(const KvsConnection& control) {
  return control.buffer.empty() ? kFtpNoReply : KvsToInt(control.buffer) / kCodesPerClass;
}

int KvsFTPCheckReply(KvsConnection& control, int reply_class) {
  if (reply_class >= kFtpTransientRefusal) return KvsSetConnectionError(control, reply_class);
  return reply_class >= kFtpPreliminary ? 0 : -1;
}

int KvsFTPBinaryMode(KvsConnection& control) { return Ask(control, "TYPE I"); }

int KvsFTPChangeDir(KvsConnection& control, std::string_view directory) {
  return Ask(control, "CWD ", directory);
}

int32_t KvsFTPModTime(KvsConnection& control, std::string_view path) {
  // Servers that do not keep times answer 502, 500 or 550, and those that are busy 4xx.
  if (KvsFTPSendCommand(control, "MDTM " + std::string(path)) == kFtpNoReply) return kNoTime;
  return KvsToInt(control.buffer) == kFileStatus ? KvsParseMdtmReply(control.buffer) : kNoTime;
}

}  // namespace quorvant
