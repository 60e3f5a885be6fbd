// What all retrievers have in common. A retriever writes an HTTP-style answer (status line, header lines,
// empty line, body) at the start of the worker's document buffer and returns its length, which leaves room
// for a NUL; or it returns a KvsNetCode from kNetError to kNetUnknownHost, and the buffer means nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"

namespace quorvant {

/// Writes an answer from the start of a buffer of any size, and never beyond it.
class KvsAnswer {
 public:
  explicit KvsAnswer(std::span<char> buffer) : buffer_(buffer) {}
  explicit KvsAnswer(KvsWorker& worker) : buffer_(worker.doc_buffer) {}

  std::string_view text() const { return {buffer_.data(), size_}; }

  /// The bytes that still fit, the one for the NUL set aside.
  size_t room() const { return buffer_.empty() ? 0 : buffer_.size() - 1 - size_; }

  /// Appends as much of `bytes` as fits. False when they were cut.
  bool Append(std::string_view bytes);

  /// Appends `bytes` only if they fit whole and leave `reserve` bytes of room.
  bool AppendWhole(std::string_view bytes, size_t reserve = 0);

  /// Appends as much of an open file as fits. False, with errno set, when it cannot be read.
  bool AppendFile(int fd);

  /// All the room, to read into. Commit then makes the first `count` bytes of it part of the answer.
  std::span<char> Space() const { return buffer_.subspan(size_, room()); }
  void Commit(size_t count);

  /// Puts the NUL behind the answer and returns its length: the retriever's result.
  int Finish();

 private:
  std::span<char> buffer_;
  size_t size_ = 0;
};

/// Makes `text`, cut to fit, the whole answer, and returns its length.
int KvsAnswerWithText(KvsWorker& worker, std::string_view text);

/// Makes "HTTP/1.0", `status`, its reason and the empty line the whole answer, and returns its length.
int KvsAnswerWithStatus(KvsWorker& worker, int status);

/// An answer that lists links, and always keeps room for its closing tags.
class KvsLinkPage {
 public:
  /// `opening` is all that comes before the first link, the header too. `closing` must outlive the page.
  explicit KvsLinkPage(
      KvsWorker& worker,
      std::string_view opening = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<HTML><BODY>\n",
      std::string_view closing = "</BODY></HTML>\n");

  /// Appends the markup of one link. False when it does not fit: it is left out, as is every later one.
  bool Add(std::string_view link);

  /// Closes the page and returns its length.
  int Finish();

 private:
  KvsAnswer answer_;
  std::string_view closing_;
  bool full_ = false;
};

/// The "Content-Type" line of the type that the rules give `name`; empty when they give none.
std::string KvsContentTypeLine(const KvsConfig& config, std::string_view name);

/// How a generated link names its server: the host, and the port unless it is the scheme's `default_port`.
std::string KvsLinkHost(std::string_view host, int port, int default_port);

/// A name from a directory listing as a link holds it: a blank, a control byte, a byte of 0x80 and above and
/// each character that means something in a URL or in the markup around it become "%XX", so that the link
/// leads back to this very name. A link of ASCII alone comes through the recoding of the page, whatever
/// charset it is read in, and through the cleaning of links, which drops white space and refuses controls.
std::string KvsEscapeLinkName(std::string_view name);

/// Whether the server of an http:, https: or ftp: `url` would take it for a document outside the path that
/// it writes, which is all that the server table and the filters have passed: when its path and file name,
/// decoded as the server decodes them, hold a "." or ".." segment, which the server resolves. A web server
/// decodes the path without its query. An FTP server is sent the whole name, query and all, and each "/" in
/// it parts two names, so that one that an escape gives would part a name that the URL writes as one. URLs
/// of the other schemes never leave it here.
bool KvsLeavesItsPath(const KvsUrl& url);

/// The second word of a request's first line, as it stands there; empty when there is none.
std::string_view KvsRequestPath(std::string_view request);

/// The value of the request's first "If-Modified-Since: " line, in any case.
std::optional<std::string_view> KvsRequestModifiedSince(std::string_view request);

}  // namespace quorvant
