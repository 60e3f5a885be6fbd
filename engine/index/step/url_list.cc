#include "engine/index/step/url_list.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/url/href_list.h"
#include "engine/core/url/server_table.h"
#include "engine/core/url/url.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/restrictions.h"
#include "engine/store/sql/url_table.h"

namespace quorvant {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenList(const std::string& name) {
  if (name == "-") return {stdin, [](std::FILE* /*borrowed*/) { return 0; }};
  return {std::fopen(name.c_str(), "re"), std::fclose};
}

/// None at the end of the input, which drops an unfinished entry. One that outgrows the limit ends there.
std::optional<std::string> NextEntry(std::FILE* list) {
  std::string entry;
  std::array<char, kMaxLineLength + 1> piece{};
  while (std::fgets(piece.data(), piece.size(), list) != nullptr) {
    const std::string_view line = KvsTrimSetRight(piece.data(), "\r\n");
    if (line.empty() || line.starts_with('#')) continue;
    const bool continues = line.ends_with('\\');
    entry += continues ? line.substr(0, line.size() - 1) : line;
    if (!continues || entry.size() > kMaxLineLength) return entry;
  }
  return std::nullopt;
}

std::string TooLong(const std::string& entry) { return KvsFormat("URL too long: '%s'", entry.c_str()); }

KvsStatus ApplyToMatches(KvsWorker& worker, const std::string& pattern, KvsStatus (*operation)(KvsWorker&)) {
  KvsRestrictUrl(*worker.config, pattern);
  const KvsStatus result = operation(worker);
  KvsResetUrlRestriction(*worker.config);
  return result;
}

KvsStatus Expire(KvsWorker& worker, const std::string& pattern) {
  const KvsStatus result = ApplyToMatches(worker, pattern, KvsExpireUrls);
  const KvsResourceLock lock(*worker.config, kResourceTargets);
  worker.config->have_targets = true;
  return result;
}

std::string BadUrl(const std::string& entry) { return KvsFormat("Error in URL: '%s'", entry.c_str()); }

// Whether a URL as it would be listed can be fetched: it parses, and names a scheme, and a host where its
// scheme needs one.
bool CanBeFetched(const std::string& url) {
  KvsUrl parts;
  return KvsSplitUrl(parts, url) == kUrlParsed && !parts.schema.empty() && !KvsLacksHost(parts);
}

// An entry that cannot be fetched (no host, no scheme, or no URL that parses) is skipped: queued, it would
// fail at every visit. So is one that cleaning refuses or that is too long to be listed, and each is named in
// the log. It is judged, and its entry looked
// up, as it would be queued.
KvsStatus Add(KvsWorker& worker, const std::string& entry) {
  std::optional<std::string> url = KvsCleanHref(entry);
  if (!url || url->size() > kMaxUrlLength || !CanBeFetched(*url)) {
    KvsLogForWorker(worker, kLogError, "%s", BadUrl(entry).c_str());
    return kDone;
  }
  KvsConfig& config = *worker.config;
  std::string taken = *url;
  const KvsServer* server = KvsLookupServer(config, taken);
  const KvsResourceLock lock(config, kResourceTargets);
  if (KvsListStartUrl(config, std::move(*url), server != nullptr && server->Robots, "", "") != 0) {
    config.have_targets = true;
  }
  return kDone;
}

// An entry is judged as it would be listed, as queueing judges it.
KvsStatus Check(KvsWorker& worker, const std::string& entry) {
  const std::optional<std::string> listed = KvsCleanHref(entry);
  if (listed && listed->size() > kMaxUrlLength) return KvsFailWith(worker, TooLong(entry));
  return listed && CanBeFetched(*listed) ? kDone : KvsFailWith(worker, BadUrl(entry));
}

KvsStatus UseEntry(KvsWorker& worker, int type, const std::string& entry) {
  if (entry.size() > kMaxLineLength) return KvsFailWith(worker, TooLong(entry));
  switch (type) {
    case kListExpire:
      return Expire(worker, entry);
    case kListRemove:
      return ApplyToMatches(worker, entry, KvsRemoveLimitedUrls);
    case kListAdd:
      return Add(worker, entry);
    case kListCheck:
      return Check(worker, entry);
    default:
      return kDone;
  }
}

}  // namespace

KvsStatus KvsLoadUrlList(KvsWorker& worker, int type) {
  const std::string name = worker.config->url_list_file.value_or("");
  const File list = OpenList(name);
  if (list) {
    while (const std::optional<std::string> entry = NextEntry(list.get())) {
      if (UseEntry(worker, type, *entry) != kDone) return kFailed;
    }
    if (std::ferror(list.get()) == 0) return kDone;
  }
  return KvsFailWith(worker,
                     KvsFormat("Can't read URL list '%s': %s", name.c_str(), KvsSystemError().c_str()));
}

}  // namespace quorvant
