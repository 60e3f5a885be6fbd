#include "engine/index/fetch/mirror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/index/fetch/answer.h"
#include "engine/index/fetch/file.h"

namespace quorvant {
namespace {

constexpr char kHeaderSuffix[] = ".header";

// The directory of a site's copies: its host name, and the port when it is not its scheme's own, since
// another site may answer there.
std::string SiteDirectory(const KvsUrl& url) {
  if (url.port == 0 || url.port == url.default_port) return url.hostname;
  return url.hostname + ':' + std::to_string(url.port);
}

// Where the copies of a URL lie below either root.
struct Place {
  explicit Place(const KvsUrl& url) : directory('/' + url.schema + '/' + SiteDirectory(url) + url.path) {
    // A slash of the query is part of the name. Its percent signs are escaped too, so that each URL has a
    // name of its own: "a/b" is "a%2Fb", and "a%2Fb" is "a%252Fb".
    for (const char c : url.filename) name += c == '/' ? "%2F" : c == '%' ? "%25" : std::string(1, c);
    if (name.empty()) name = "index.html";
  }

  std::string Under(const std::string& root) const { return root + directory + name; }
  bool Escapes() const { return KvsHasDotDot(directory) || KvsHasDotDot(Under("")); }

  std::string directory;
  std::string name;
};

void AppendHeader(KvsAnswer& answer, const KvsConfig& config, const KvsServer& server, const Place& place) {
  std::optional<std::string> copy;
  if (!server.MirrorHeadersRoot.empty()) {
    copy = KvsReadFile(place.Under(server.MirrorHeadersRoot) + kHeaderSuffix, answer.room());
  }
  answer.Append(copy ? *copy + "\r\n\r\n"
                     : "HTTP/1.0 200 OK\r\n" + KvsContentTypeLine(config, place.name) + "\r\n");
}

// One of the two trees, and what is to be written there.
struct Copy {
  const std::string& root;
  const char* suffix;
  std::string_view contents;
  const char* directory_complaint;
};

int Write(const Copy& copy, const Place& place, std::string& message) {
  if (copy.root.empty()) return 0;
  const std::string directory = copy.root + place.directory;
  if (place.Escapes() || KvsMakeDirectories(directory, kDirectoryMode) != 0) {
    message = copy.directory_complaint + directory;
    return kMirrorNoDirectory;
  }
  const std::string path = place.Under(copy.root) + copy.suffix;
  if (KvsReplaceFile(path, KvsTemporaryName(path), {copy.contents})) return 0;
  message = KvsFormat("Can't open mirror file %s\n", path.c_str());
  return kMirrorNoFile;
}

}  // namespace

int KvsReadMirror(KvsWorker& worker, const KvsServer& server, const KvsUrl& url, std::string& message) {
  if (server.MirrorPeriod <= 0 || server.MirrorRoot.empty()) return 0;
  const Place place(url);
  const std::string path = place.Under(server.MirrorRoot);
  const KvsFd file = place.Escapes() ? KvsFd() : KvsOpenFile(path, O_RDONLY);
  if (struct stat status{}; file && fstat(file.get(), &status) == 0) {
    if (status.st_mtime + server.MirrorPeriod < std::time(nullptr)) {
      message = KvsFormat("%s is older then %d secs, retrieving", path.c_str(), server.MirrorPeriod);
      return kMirrorStale;
    }
    KvsAnswer answer(worker);
    AppendHeader(answer, *worker.config, server, place);
    if (answer.AppendFile(file.get())) return answer.Finish();
  }
  message = KvsFormat("Mirror file %s not found", path.c_str());
  return kMirrorMissing;
}

int KvsWriteMirror(const KvsServer& server, const KvsUrl& url, std::string_view header, std::string_view body,
                   std::string& message) {
  const Place place(url);
  int result = Write({server.MirrorRoot, "", body, "Can't create dir "}, place, message);
  if (result != 0) return result;
  result =
      Write({server.MirrorHeadersRoot, kHeaderSuffix, header, "Can't create mirror dir "}, place, message);
  // The new body is not to be served under the old header.
  if (result != 0 && !server.MirrorRoot.empty()) unlink(place.Under(server.MirrorRoot).c_str());
  return result;
}

}  // namespace quorvant
