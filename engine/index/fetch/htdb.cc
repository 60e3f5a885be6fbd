/*
 * Turns a path into an SQL statement, runs it and writes the outcome to the worker's document
 * buffer. KvsFetchHtdb picks the template by whether there is a file name, and
 * KvsExpandHtdbTemplate fills it with quoted pieces of the path. The rows then become a page of
 * links, or a single row is passed on as the answer.
 */
#include "engine/index/fetch/htdb.h"

#include <algorithm>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/index/fetch/answer.h"

namespace quorvant {
namespace {

constexpr std::string_view kNotFound = "HTTP/1.0 404 Not Found\r\n\r\n";

int AnswerWithLinks(KvsWorker& worker, const KvsDbResult& rows) {
  KvsLinkPage page(worker, "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n<HTML><BODY>\n");
  for (const KvsDbRow& row : rows) {
    if (!page.Add("<a href=\"" + std::string(KvsUntilNul(row[0])) + "\"></a><br>\n")) break;
  }
  return page.Finish();
}

}  // namespace

// For "/a/b", 0 gives the empty text before the first slash, 1 gives "a", and 3 is empty.
std::string_view KvsPathComponent(std::string_view path, size_t n) {
  for (; n > 0; --n) {
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos) return {};
    path.remove_prefix(slash + 1);
  }
  return path.substr(0, path.find('/'));
}

std::string KvsExpandHtdbTemplate(KvsDbType db_type, std::string_view pattern, std::string_view path) {
  std::string statement;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i++];
    if (c == '\\') {
      // A backslash at the very end adds nothing: `substr` at the pattern's size is empty, and the
      // loop ends.
      statement += pattern.substr(i++, 1);
    } else if (c == '$') {
      const size_t end = std::min(pattern.find_first_not_of("0123456789", i), pattern.size());
      statement += KvsQuoteSqlText(db_type, KvsPathComponent(path, KvsToInt(pattern.substr(i, end - i))));
      i = end;
    } else {
      statement += c;
    }
  }
  return statement;
}

int KvsFetchHtdb(KvsWorker& worker, std::string_view path, std::string_view filename,
                 std::string_view list_template, std::string_view document_template) {
  const bool directory = filename.empty();
  const KvsDbResult rows = KvsDbQuery(
      worker, KvsExpandHtdbTemplate(worker.config->db_type, directory ? list_template : document_template,
                                    std::string(path).append(filename)));
  if (KvsDbFailed(worker.db)) return KvsAnswerWithText(worker, "");
  if (directory) return AnswerWithLinks(worker, rows);
  // The column must bring its own status line and headers. No row, or more than one, is a 404.
  return KvsAnswerWithText(worker, rows.size() == 1 ? rows[0][0] : kNotFound);
}

}  // namespace quorvant
