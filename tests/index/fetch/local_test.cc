// The sources on this machine: files, programs and the mirror.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <utime.h>

#include <ctime>
#include <filesystem>

#include "engine/index/fetch/exec.h"
#include "engine/index/fetch/file.h"
#include "engine/index/fetch/mirror.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorvant {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// Small enough for the tests to overflow with little data. An answer can have at most 511
// characters, as the NUL takes the last byte.
constexpr size_t kBufferSize = 512;

KvsUrl Split(const std::string& text) {
  KvsUrl url;
  EXPECT_EQ(KvsSplitUrl(url, text), kUrlParsed) << text;
  return url;
}

void SetModified(const std::string& path, time_t time) {
  const utimbuf times = {time, time};
  Require(utime(path.c_str(), &times) == 0, path);
}

class LocalSource : public testing::Test {
 protected:
  // The filler is not zero, so the NUL that Answer looks for must have been written by the fetch
  // and cannot be left over from setting up the buffer.
  LocalSource() { engine_.worker.doc_buffer.assign(kBufferSize, '?'); }

  std::string Answer(int length) {
    // at() throws for a length of 512 or more, and also for a negative one, which turns into a
    // huge index. An error code therefore cannot pass for an answer.
    EXPECT_EQ(engine_.worker.doc_buffer.at(length), '\0');
    return {engine_.worker.doc_buffer.data(), static_cast<size_t>(length)};
  }

  TempDir files_;
  TestEngine engine_{"AddType text/plain *.txt\nAddType text/html *.html"};
};

class File : public LocalSource {
 protected:
  std::string Get(const std::string& name, const std::string& fields = "") {
    // Whatever is in fields must end in its own CRLF, since the last one here is the blank line
    // that closes the request. The name goes in as it stands, so callers do the escaping.
    return Answer(KvsFetchFile(engine_.worker, "GET " + files_ / name + " HTTP/1.0\r\n" + fields + "\r\n"));
  }
};

TEST_F(File, IsServedUnlessItIsUnchanged) {
  SetModified(files_.Write("a b+%.txt", "text"), 784111777);
  const std::string whole =
      "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 "
      "GMT\r\n\r\ntext";
  // A date that cannot be parsed is ignored and the file sent. A date one second before the file's
  // also sends it, while an equal one gives 304. In the path %20 and %25 are decoded, but a plus
  // stays a plus.
  const std::pair<std::string, std::string> cases[] = {
      {"", whole},
      {"If-Modified-Since: never\r\n", whole},
      {"If-Modified-Since: Sun, 06 Nov 1994 08:49:36 GMT\r\n", whole},
      {"if-modified-since: Sun, 06 Nov 1994 08:49:37 GMT\r\n", "HTTP/1.0 304 Not Modified\r\n\r\n"},
  };
  for (const auto& [fields, answer] : cases) EXPECT_EQ(Get("a%20b+%25.txt", fields), answer) << fields;
}

TEST_F(File, ListsADirectoryOnceItHasItsSlash) {
  files_.Write("dir/a b+\"<.txt", "");
  files_.Write("dir/\xEA\t\x01\x7F", "");
  files_.MakeDirectory("dir/sub");
  // The path is decoded to find the directory, %69 being an i, but Location repeats it as it was
  // requested with a slash added. Without that slash the relative links of the page would resolve
  // against the parent directory.
  EXPECT_EQ(Get("d%69r"), "HTTP/1.0 301 Moved Permanently\r\nLocation: file:" + files_ / "d%69r/\r\n\r\n");
  const std::string page = Get("dir/");
  EXPECT_THAT(page, StartsWith("HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<HTML><BODY>\n<A "));
  // Names are escaped both in the link and in its text, so a quote or a less-than sign in a file
  // name cannot break the markup.
  for (const std::string link : {"./", "../", "sub/", "a%20b%2B%22%3C.txt", "%EA%09%01%7F"}) {
    EXPECT_THAT(page, HasSubstr("<A HREF=\"" + link + "\">" + link + "</A>\n"));
  }
}

TEST_F(File, CutsWhatDoesNotFit) {
  files_.Write("big", std::string(2 * kBufferSize, 'x'));
  EXPECT_EQ(Get("big").size(), kBufferSize - 1);
  // An entry takes 18 bytes or more, so forty need at least 720 and overrun the 512. Unlike a
  // file, which is cut at any byte, the list drops whole entries and keeps its closing tags.
  for (int i = 0; i < 40; ++i) files_.Write(std::to_string(i), "");
  EXPECT_THAT(Get(""), EndsWith("</A>\n</BODY></HTML>\n"));
}

TEST_F(File, AnswersAFailureWithItsStatus) {
  files_.Write("secret", "");
  files_.MakeDirectory("open");
  ASSERT_EQ(mkfifo((files_ / "fifo").c_str(), kFileMode), 0);
  std::filesystem::create_symlink("/dev/zero", files_ / "device");
  std::filesystem::create_symlink("/proc/self/mem", files_ / "unreadable");
  // Escapes are decoded before the path is checked, so %2e and %2f count as a dot and a slash. Two
  // dots inside a longer name are no step upwards, hence the 404. The fifo and the device are
  // refused, as reading them could block or go on without end.
  const std::pair<std::string, std::string> cases[] = {
      {"missing", "404 Not found"},
      {"..missing..", "404 Not found"},
      {"secret/x", "500 Internal Server Error"},
      {"unreadable", "500 Internal Server Error"},
      {"open/%2e%2E/secret", "403 Forbidden"},
      {"open%2f..%2fsecret", "403 Forbidden"},
      {"open/..", "403 Forbidden"},
      {"secret%00.txt", "403 Forbidden"},
      {"fifo", "403 Forbidden"},
      {"device", "403 Forbidden"},
  };
  for (const auto& [name, status] : cases) EXPECT_EQ(Get(name), "HTTP/1.0 " + status + "\r\n\r\n") << name;
}

class Program : public LocalSource {
 protected:
  std::string Start(const std::string& text) {
    url_ = Split(text);
    return Answer(KvsFetchExec(engine_.worker, {}, url_));
  }

  KvsUrl url_;
};

TEST_F(Program, GetsTheQueryAsDataInTheWayOfItsScheme) {
  // Prints the argument count, the first argument and two variables, with a bar after each. The
  // form with a dash gives "unset" for a missing variable alone, so one that is set but empty
  // shows as nothing.
  const std::string script = R"(printf '%s|' "$#" "$1" "${QUERY_STRING-unset}" "${REQUEST_METHOD-unset}")";
  const std::string plain = files_.WriteScript("a;b", script);
  const std::string bare = files_.WriteScript("nph-a", script);
  const std::string query = "'\"; $(id) /%20?";
  // A cgi program gets the query in QUERY_STRING and has a status line put before its output,
  // unless its name starts with nph-. In the last case exec hands the query over as one argument.
  // Quotes, $(id) and %20 arrive unchanged, so neither a shell nor a decoder has touched them.
  const std::pair<std::string, std::string> cases[] = {
      {"cgi:" + plain + '?' + query, "HTTP/1.0 200 OK\r\n0||" + query + "|GET|"},
      {"cgi:" + bare, "0|||GET|"},
      {"exec:" + plain, "0||unset|unset|"},
      {"EXEC:" + plain + "?x", "0||unset|unset|"},
      {"exec:" + plain + '?' + query, "1|" + query + "|unset|unset|"},
  };
  for (const auto& [url, answer] : cases) EXPECT_EQ(Start(url), answer) << url;
  EXPECT_EQ(url_.filename, "a;b");
  EXPECT_THAT(engine_.Log(), EndsWith("Starting program '" + plain + ' ' + query + "'\n"));
}

TEST_F(Program, ThatNeverStopsWritingIsCut) {
  // The exec makes yes replace the shell, so the process that was started is itself the endless
  // writer. The fetch must return once the buffer is full and not wait for the program to end.
  EXPECT_EQ(Start("cgi:" + files_.WriteScript("endless", "exec yes")).size(), kBufferSize - 1);
}

TEST_F(Program, ThatCannotStartGivesTheSystemsReason) {
  // The bare name echo is not looked up in the search path, so it gives 404 like a missing file. A
  // file without execute permission gives 403, and another failure, such as a path through a plain
  // file, 500.
  const std::pair<std::string, std::string> cases[] = {
      {"cgi:" + files_ / "missing", "404 No such file or directory"},
      {"exec:echo?from the search path", "404 No such file or directory"},
      {"exec:" + files_.Write("data", ""), "403 Permission denied"},
      {"exec:" + files_ / "data/x", "500 Not a directory"},
  };
  for (const auto& [url, status] : cases) {
    testing::internal::CaptureStdout();
    const std::string answer = Start(url);
    // The reason is also written to standard output; substr(4) drops the status and its space to
    // leave that text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error=" + status.substr(4) + '\n');
    EXPECT_EQ(answer, "HTTP/1.0 " + status + "\r\n\r\n");
  }
}

class Mirror : public LocalSource {
 protected:
  Mirror() {
    server_.MirrorRoot = files_ / "bodies";
    server_.MirrorHeadersRoot = files_ / "headers";
    server_.MirrorPeriod = kHour;
  }

  // Each gives the code and the message when there is no answer.
  std::string Write(const std::string& url, const std::string& body) {
    std::string message;
    const int code = KvsWriteMirror(server_, Split(url), "HTTP/1.1 200 OK\r\nA: b", body, message);
    return std::to_string(code) + message;
  }
  std::string Read(const std::string& url) {
    std::string message;
    const int length = KvsReadMirror(engine_.worker, server_, Split(url), message);
    // A length of zero or less comes back as the number followed by the message, so a test can
    // compare both in one string.
    return length > 0 ? Answer(length) : std::to_string(length) + message;
  }

  KvsServer server_;
};

TEST_F(Mirror, ServesTheLastCopyOfASiteWhateverItsLogin) {
  // The first copy is longer than the second, so a write that failed to shorten the file would
  // leave old bytes after "short". The user name and the scheme's own port 80 are left out of the
  // path, which is why the second write lands on the same copy.
  ASSERT_EQ(Write("http://h/a/", std::string(2 * kBufferSize, 'x')), "0");
  EXPECT_EQ(Read("http://h/a/").size(), kBufferSize - 1);
  ASSERT_EQ(Write("http://u@h:80/a/", "short"), "0");
  EXPECT_EQ(files_.Read("bodies/http/h/a/index.html"), "short");
  EXPECT_EQ(files_.Read("headers/http/h/a/index.html.header"), "HTTP/1.1 200 OK\r\nA: b");
  EXPECT_EQ(Read("http://h/a/"), "HTTP/1.1 200 OK\r\nA: b\r\n\r\nshort");

  std::filesystem::remove_all(server_.MirrorHeadersRoot);
  // With the stored headers gone a plain status line is made up, and the type comes from the name
  // index.html.
  EXPECT_EQ(Read("http://h/a/"), "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nshort");
  EXPECT_EQ(Read("http://h/a"), "-1Mirror file " + files_ / "bodies/http/h/a not found");
}

// Another port of a host may be another site.
TEST_F(Mirror, KeepsTheCopiesOfAPortOtherThanTheSchemesOwnApart) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h:8080/a", "http/h:8080/a"}, {"http://u@h:443/a", "http/h:443/a"},
      {"https://h:443/a", "https/h/a"},     {"https://h:8443/a", "https/h:8443/a"},
      {"ftp://h:21/a", "ftp/h/a"},          {"ftp://h:2121/a", "ftp/h:2121/a"},
  };
  // Everything is written before anything is read back, and each body is its own URL, so two
  // addresses sharing a copy would show up as a wrong body.
  for (const auto& [url, copy] : cases) {
    ASSERT_EQ(Write(url, url), "0") << url;
    EXPECT_EQ(files_.Read("bodies/" + copy), url);
    EXPECT_EQ(files_.Read("headers/" + copy + ".header"), "HTTP/1.1 200 OK\r\nA: b");
  }
  for (const auto& [url, copy] : cases) EXPECT_EQ(Read(url), "HTTP/1.1 200 OK\r\nA: b\r\n\r\n" + url);
  EXPECT_THAT(Read("http://h/a"), StartsWith("-1"));
}

TEST_F(Mirror, ServesACopyOnlyWithinThePeriod) {
  const std::string copy = files_.Write("bodies/http/h/x", "body");
  // Half the period leaves ample room for a slow run. A copy that is too old gives -2 and a
  // missing one -1, while a period of 0 gives 0 with no message even though the copy is there.
  SetModified(copy, std::time(nullptr) - kHour / 2);
  EXPECT_EQ(Read("http://h/x"), "HTTP/1.0 200 OK\r\n\r\nbody");
  SetModified(copy, std::time(nullptr) - kDay);
  EXPECT_EQ(Read("http://h/x"), "-2" + copy + " is older then 3600 secs, retrieving");
  server_.MirrorPeriod = 0;
  EXPECT_EQ(Read("http://h/x"), "0");
}

TEST_F(Mirror, NoUrlLeadsOutOfTheRoots) {
  files_.Write("secret", "kept");
  // This directory makes the steps of the last URL real: four levels up from bodies/http/h/? is
  // the directory that holds secret. Without it the path would fail merely because ? did not
  // exist.
  files_.MakeDirectory("bodies/http/h/?");
  for (const char* url : {"http://../secret", "://../secret", "file:../../secret", "http://h/..",
                          "http://h/?/../../../../secret"}) {
    EXPECT_THAT(Read(url), StartsWith("-1")) << url;
    // The result is not looked at; what counts is that secret keeps its text and that nothing new
    // appears beside the roots.
    Write(url, "overwritten");
  }
  EXPECT_EQ(files_.Read("secret"), "kept");
  EXPECT_THAT(KvsListDirectory(files_.path()).value(),
              testing::UnorderedElementsAre(".", "..", "secret", "bodies", "headers"));
}

TEST_F(Mirror, AFailedWriteIsReportedAndLeavesNothingToServe) {
  // A plain file stands where a directory is needed for hosts a and b, and a directory where a
  // file is needed for c and d. The first pair gives -3 and the second -4, once under each root.
  files_.Write("bodies/http/a", "");
  files_.Write("headers/http/b", "");
  files_.MakeDirectory("bodies/http/c/x");
  files_.MakeDirectory("headers/http/d/x.header");
  const std::pair<std::string, std::string> cases[] = {
      {"http://a/x", "-3Can't create dir " + files_ / "bodies/http/a/"},
      {"http://b/x", "-3Can't create mirror dir " + files_ / "headers/http/b/"},
      {"http://c/x", "-4Can't open mirror file " + files_ / "bodies/http/c/x\n"},
      {"http://d/x", "-4Can't open mirror file " + files_ / "headers/http/d/x.header\n"},
  };
  for (const auto& [url, result] : cases) {
    EXPECT_EQ(Write(url, "body"), result);
    // For b and d it is the headers that cannot be stored, so a body kept without them would be
    // served here.
    EXPECT_THAT(Read(url), StartsWith("-1"));
  }
  // The directory x was there from the start, so no partly written file has been left beside it.
  EXPECT_THAT(KvsListDirectory(files_ / "bodies/http/c").value(),
              testing::UnorderedElementsAre(".", "..", "x"));
}

}  // namespace
}  // namespace quorvant
