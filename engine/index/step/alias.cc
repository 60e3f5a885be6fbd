// The stage that decides from where a document is fetched.
#include <array>
#include <string>
#include <utility>

#include "engine/core/base/child.h"
#include "engine/core/base/text.h"
#include "engine/core/net/host_cache.h"
#include "engine/core/records/log.h"
#include "engine/core/url/aliases.h"
#include "engine/core/url/http_status.h"
#include "engine/index/step/request.h"
#include "engine/index/step/stages.h"

namespace quorvant {
namespace {

constexpr size_t kMaxCommandLength = 380;

/// The shell's first parameter as one word, both bare and between double quotes.
constexpr std::string_view kParameter = R"(${1+"$1"})";

/// `pattern` with `argument` for "$1". `cut` tells whether it had to be shortened.
std::string Expand(std::string_view pattern, std::string_view argument, bool* cut = nullptr) {
  return KvsExpandArgs(kMaxCommandLength + 2, pattern, std::array{argument}, cut);
}

/// A script that does what `pattern` does, but finds the URL in its first parameter. The shell thus never
/// reads a byte of the URL as part of a command.
std::string ScriptFor(std::string_view pattern) {
  constexpr char kPlace = '\0';
  std::string script;
  char open_quote = 0;
  bool escaped = false;
  for (const char c : Expand(pattern, {&kPlace, 1})) {
    if (c != kPlace) {
      script += c;
    } else if (open_quote == '\'') {
      script.append("'").append(kParameter).append("'");
    } else {
      script += kParameter;
    }
    if (std::exchange(escaped, false)) continue;
    if (c == '\\') escaped = open_quote != '\'';
    if (c != '\'' && c != '"') continue;
    if (open_quote == 0) {
      open_quote = c;
    } else if (open_quote == c) {
      open_quote = 0;
    }
  }
  return script;
}

KvsStatus AskAliasProgram(KvsStep& step, std::string_view pattern) {
  KvsWorker& worker = step.worker;
  bool cut = false;
  const std::string command = Expand(pattern, step.document.url, &cut);
  KvsChildResult child{KvsChildFailure::kStart};
  if (!cut) {
    child = KvsRunChild({.arguments = KvsShellArguments(ScriptFor(pattern), {step.document.url}),
                         .output_limit = kMaxLineLength});
    KvsLogForWorker(worker, kLogExtra, "Starting AliasProg: '%s'", command.c_str());
  }
  if (child.failure != KvsChildFailure::kNone) {
    return KvsFailWith(worker, KvsFormat("Can't start AliasProg: '%s'", command.c_str()));
  }
  if (child.output.empty()) {
    return KvsFailWith(worker, KvsFormat("AliasProg didn't return result: '%s'", command.c_str()));
  }
  const std::string_view output = KvsUntilNul(child.output);
  step.alias_text = KvsTrimSetRight(output.substr(0, output.find('\n')), kWhiteSpace);
  KvsLogForWorker(worker, kLogExtra, "AliasProg result: '%s'", step.alias_text.c_str());
  return kDone;
}

// Errors count on the host and port that is contacted, so only they can tell whether it is worth a try; and,
// behind a proxy, on the server's host and port too, for the failures of its own that the proxy passed on.
KvsOutcome CheckNetErrors(KvsStep& step) {
  const int32_t limit = step.server->MaxNetErrors;
  const KvsPeer peer = KvsPeerOf(step);
  const auto failed = [&](const KvsPeer& failing) {
    return KvsGetNetErrors(step.config, failing.host, failing.port) >= limit;
  };
  if (limit == 0) return kGoOn;
  if (!failed(peer) && !(peer.is_proxy && failed(KvsServerOf(step)))) return kGoOn;
  KvsLogForWorker(step.worker, kLogWarning, "Too many network errors for this server, skipped");
  return KvsPushBack(step, kHttpGatewayTimeout, step.server->NetErrorDelayTime);
}

}  // namespace

KvsOutcome KvsApplyAlias(KvsStep& step) {
  const std::string& url = step.document.url;
  std::string& alias = step.alias_text;
  if (alias.empty() && step.config.AliasProg && AskAliasProgram(step, *step.config.AliasProg) != kDone) {
    return kFailed;
  }
  if (alias.empty()) {
    const KvsAliasPair* pair = KvsMatchAlias(step.config, url);
    if (pair != nullptr) alias = pair->to + url.substr(pair->from.size());
  }
  if (alias.empty()) return CheckNetErrors(step);
  if (KvsSplitUrl(step.fetch_url, alias) != kUrlParsed) {
    KvsLogForWorker(step.worker, kLogError, "Error in aliased URL: '%s'", alias.c_str());
    return kDone;
  }
  KvsLogForWorker(step.worker, kLogExtra, "Alias: '%s'", alias.c_str());
  return CheckNetErrors(step);
}

}  // namespace quorvant
