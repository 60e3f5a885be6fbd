// An FTP client (RFC 959) in active mode, over a worker's control connection and the data connection behind
// it. Unless it says otherwise a function returns 0, or -1 with the control record's `error` holding a
// KvsNetCode, the class of the reply that refused (4 or 5), or 0 when neither tells why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/records/config.h"
#include "engine/core/records/handles.h"

namespace quorvant {

inline constexpr int kFtpPort = 21;

/// The first digit of a reply's code.
enum KvsFtpReplyClass : int {
  kFtpNoReply = -1,
  kFtpPreliminary = 1,
  kFtpComplete = 2,
  kFtpIntermediate = 3,
  kFtpTransientRefusal = 4,
  kFtpPermanentRefusal = 5,
};

// The control connection.

/// Ends any earlier connection, then connects, logs in and chooses the binary type. Port 0 is kFtpPort, and
/// `seconds` limits each wait of a transfer. `connected` tells afterwards whether the connection stands: a
/// refusal of the type of class 5 leaves it standing, one of class 4 does not.
int KvsFTPConnect(KvsConfig& config, KvsConnection& control, std::string_view host, int port,
                  std::string_view user, std::string_view password, int seconds);

/// Connects to the record's `hostname` and `port`, and reads a greeting, which must be of class 2.
int KvsFTPOpenControl(KvsConfig& config, KvsConnection& control);

/// An empty `user` is "anonymous", and an empty `password` the configuration's `ftp_anonymous_password`.
/// A reply of class 4 to USER fails at once; any other but class 2 is followed by PASS.
int KvsFTPLogin(KvsConnection& control, std::string_view user, std::string_view password);

/// Says QUIT if logged in, and closes both connections. `error` stays as it is. Returns 0.
int KvsFTPQuit(KvsConnection& control);

/// Whether a command may hold `text`: CR, LF and NUL would end the command early, and make the rest of it
/// another one.
bool KvsFTPCanCarry(std::string_view text);

/// Sends one command and returns the class of its reply, or -1. A command that KvsFTPCanCarry refuses is not
/// sent, and gives kNetError. When no reply comes, the connection is closed and `connected` cleared. Both
/// lines are logged, but never a password.
int KvsFTPSendCommand(KvsConnection& control, std::string_view command);

/// Reads one reply of any number of lines, and keeps the last in `buffer`. The reply by which a server hangs
/// up (421) closes the connection and clears `connected`. A line of kMaxLineLength or more is kNetError.
int KvsFTPread_line(KvsConnection& control);

/// The class of the reply in `buffer`, or kFtpNoReply.
int KvsFTPReplyClass(const KvsConnection& control);

/// 0 for a class from 1 to 3, else -1. A refusal is stored in `error`.
int KvsFTPCheckReply(KvsConnection& control, int reply_class);

int KvsFTPBinaryMode(KvsConnection& control);
int KvsFTPChangeDir(KvsConnection& control, std::string_view directory);

/// The file's modification time, or -1 when it is unknown: when the reply is any but 213 with a valid time.
/// A reply of any class leaves `error` 0, since it says nothing of the file but that it has no known time.
int32_t KvsFTPModTime(KvsConnection& control, std::string_view path);

// Transfers. Each leaves what it received in the data record's `buffer`.

/// Makes `data` listen on the interface of the control connection, and announces it with PORT.
int KvsFTPOpenDataPort(KvsConnection& control, KvsConnection& data);

/// Runs a command whose data comes over a connection from the control connection's peer, and stops reading
/// at `limit` bytes. Without a final reply the control connection is ended, and the transfer counts only if
/// it has the announced size.
int KvsFTPTransfer(KvsConnection& control, KvsConnection& data, std::string_view command, size_t limit);

/// The 1234 of a reply such as "150 Opening (1234 bytes)", or -1.
int KvsFTPAnnouncedSize(std::string_view reply);

int KvsFTPRetrieve(KvsConnection& control, KvsConnection& data, std::string_view path, size_t limit);

/// Lists the current directory, or `argument` unless that is empty, and renders it as links under `path`.
int KvsFTPList(KvsConnection& control, KvsConnection& data, std::string_view path, std::string_view argument,
               size_t limit);

/// Replaces a listing in the form of "ls -l" by a link for each directory, file and symbolic link, under the
/// record's `hostname` and `port` and `path`, which stays as it is written. The names are escaped as
/// KvsEscapeLinkName does. A line ends at its LF, and a CR before that is dropped; a name that still holds a
/// CR, which no command can carry, gives no link, nor does one that holds a "/", which would part it in two.
/// A listing without an LF has its lines end at their CRs. Returns 0.
int KvsFTPListToHtml(KvsConnection& data, std::string_view path);

/// Interrupts a running transfer. Succeeds when the server reports it as aborted (class 4).
int KvsFTPAbort(KvsConnection& control);

}  // namespace quorvant
