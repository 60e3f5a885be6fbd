/*
 * Turns a step into request text and picks the peer that gets it. GoesToProxy governs both halves,
 * so they agree: with a proxy the request line carries the document's whole URL and KvsPeerOf
 * names the proxy. Both need `server` and `fetch_url`, so the target and alias stages must have
 * run.
 */
#include "engine/index/step/request.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"

namespace quorvant {
namespace {

bool HasScheme(const KvsUrl& url, std::initializer_list<std::string_view> schemes) {
  return std::any_of(schemes.begin(), schemes.end(),
                     [&url](std::string_view scheme) { return KvsEqualsNoCase(url.schema, scheme); });
}

bool GoesToProxy(const KvsStep& step) {
  return !step.server->Proxy.empty() && HasScheme(step.fetch_url, {"http", "ftp"});
}

// Blanks and control bytes are encoded so that the target stays one word: path `/a/` with filename
// `b c.html` gives `GET /a/b%20c.html HTTP/1.0`.
std::string RequestLine(const KvsStep& step) {
  const std::string target =
      GoesToProxy(step) ? step.document.url : step.fetch_url.path + step.fetch_url.filename;
  return (step.filter_action == kCheckOnly ? "HEAD " : "GET ") +
         KvsPercentEncode(target, KvsIsBlankOrControl) + " HTTP/1.0\r\n";
}

void AddLine(std::string& request, std::string_view start, std::string_view value) {
  request.append(start).append(value).append("\r\n");
}

void AddWebLines(std::string& request, const KvsStep& step) {
  const KvsServer& server = *step.server;
  const KvsUrl& url = step.fetch_url;
  AddLine(request, "User-Agent: ", step.config.user_agent);
  if (step.config.LocalCharset != kCharsetAscii) {
    AddLine(request, "Accept-charset: ", KvsGetCharsetName(step.config.LocalCharset).value_or(""));
  }
  AddLine(request, "Host: ", url.port != 0 ? url.hostname + ':' + std::to_string(url.port) : url.hostname);
  if (!server.AuthBasic.empty()) AddLine(request, "Authorization: Basic ", server.AuthBasic);
  // Without the second test, a server reached directly would be sent the proxy's login.
  if (!server.ProxyAuthBasic.empty() && GoesToProxy(step)) {
    AddLine(request, "Proxy-Authorization: Basic ", server.ProxyAuthBasic);
  }
}

}  // namespace

KvsPeer KvsPeerOf(const KvsStep& step) {
  if (GoesToProxy(step)) return {step.server->Proxy, step.server->proxy_port, true};
  return KvsServerOf(step);
}

KvsPeer KvsServerOf(const KvsStep& step) {
  return {step.fetch_url.hostname, KvsPortOf(step.fetch_url), false};
}

std::string KvsBuildRequest(const KvsStep& step) {
  const KvsDocument& document = step.document;
  std::string request = RequestLine(step);
  // A site's rules are read at every visit of its robots.txt, so that those that the table lost come back.
  if (document.status != 0 && document.last_mod_time != 0 && !KvsNeedsBody(step) && !step.rules_file) {
    // A 304 answer brings no body, so the date is left out when KvsNeedsBody asks for one.
    AddLine(request, "If-Modified-Since: ", KvsFormatHttpDate(document.last_mod_time));
  }
  if (HasScheme(step.fetch_url, {"http", "ftp", "https"})) AddWebLines(request, step);
  // `extra_headers` goes in as it stands, so unless empty it must end in a line end; otherwise the
  // last CRLF would only finish its line and no empty line would follow.
  return request + step.config.extra_headers + "\r\n";
}

}  // namespace quorvant
