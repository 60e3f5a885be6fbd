// The stages of an indexing step, and the record of working values that they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/records/document.h"
#include "engine/core/records/server.h"
#include "engine/core/records/worker.h"
#include "engine/core/url/url.h"
#include "engine/index/fetch/http.h"

namespace quorvant {

/// Lives for one step. Each group of values is set by the stage that is named above it.
struct KvsStep {
  KvsStep(KvsWorker& step_worker, KvsDocument target, int flags)
      : worker(step_worker),
        config(*step_worker.config),
        document(std::move(target)),
        force((flags & kFlagForce) != 0),
        last_mod(document.last_mod_time) {}

  KvsWorker& worker;
  KvsConfig& config;
  KvsDocument document;
  bool force;

  // KvsCheckTarget and KvsApplyAlias.
  const KvsServer* server = nullptr;
  KvsUrl doc_url;    ///< Names the document.
  KvsUrl fetch_url;  ///< Where it is fetched from: the same, or its alias.
  /// Whether the document is the robots.txt of a web site, which sets the rules of that site.
  bool rules_file = false;
  /// Whether it is a robots.txt read for its rules alone: one that no entry takes but for the world's, or for
  /// another URL of its site, or that the filters refuse. Its links are not followed, and it leads only to
  /// another site's robots.txt.
  bool rules_only = false;
  /// kDisallow only for a site's robots.txt, which is read for the rules all the same, but gives no words.
  KvsFilterAction filter_action = kAllow;
  std::string alias_text;

  // KvsRetrieveAnswer.
  std::string request_text;
  int fetch_size = kNetUnsupported;  ///< The length of the answer, or a KvsNetCode.
  std::string_view header;           ///< In the document buffer, and without its empty line.
  bool mirror_taken = false;
  bool answered_here = false;  ///< Whether the step made the answer itself, and asked nobody.
  bool mp3_used = false;       ///< Whether the answer is made of an MP3 file's tag.
  int32_t mp3_total = 0;       ///< The size of that file.

  // KvsReadHeaders.
  int32_t status = kClassNoStatusLine;
  std::string status_line;
  std::optional<std::string> doc_type;  ///< Decides how the body is read.
  std::string stored_type;              ///< Goes into the row: the first type that became known.
  std::optional<std::string> location;
  int32_t doc_size = 0;  ///< As announced, or else as received.
  int64_t last_mod;
  std::string subject_text;
  std::string from_text;
  std::string content_lang;
  bool passed_on = false;  ///< Whether a proxy says in a Via line that it passed the answer on.

  // KvsDigestBody.
  int32_t body_crc = 0;
  bool changed = true;
  int32_t duplicate_of = 0;  ///< The `rec_id` of another document with the same body.
};

/// What a stage returns: the result with which the step ends, or kGoOn.
using KvsOutcome = std::optional<KvsStatus>;
inline constexpr KvsOutcome kGoOn = std::nullopt;

// The stages, in their order.

/// Finds the server entry. A URL that is not to be fetched is deleted or put off.
KvsOutcome KvsCheckTarget(KvsStep& step);

/// Points `fetch_url` at the alias from the server entry, the alias program or the alias list, if any. Then
/// puts the URL off if the host and port that would be contacted have failed too often.
KvsOutcome KvsApplyAlias(KvsStep& step);

/// Gets an answer from the mirror or from the scheme's retriever. A failure puts the URL off.
KvsOutcome KvsRetrieveAnswer(KvsStep& step);

/// Reads the header lines. A body that is encoded puts the URL off.
KvsOutcome KvsReadHeaders(KvsStep& step);

/// Lets only an answer with a document of a known type go on, and records the status of any other.
KvsOutcome KvsActOnStatus(KvsStep& step);

/// Mirrors and converts the body, and turns it into robots rules, or into words and links.
KvsOutcome KvsDigestBody(KvsStep& step);

/// Stores the words and the links, and updates the row.
KvsStatus KvsStoreDocument(KvsStep& step);

// What several stages need.

inline std::string_view KvsBodyText(const KvsStep& step) {
  return {step.document.body.data(), step.document.body.size()};
}

inline bool KvsStopAsked(const KvsWorker& worker) { return worker.state == kStopped; }

/// Whether the body is needed even if it has not changed. A copy has no words, and its original may be gone.
inline bool KvsNeedsBody(const KvsStep& step) { return step.force || KvsIsMarkedCopy(step.document); }

/// Drops the site's rules if the document is its robots.txt, and does nothing if it is not.
KvsStatus KvsWithdrawRobotRules(KvsStep& step);

/// Removes the document's row with its words and cross-words. A row whose id is 0 names no URL, so nothing is
/// removed, and the step is done all the same.
KvsStatus KvsRemoveDocument(KvsStep& step);

/// Records `status` in the document's row, which comes due again after `period` seconds.
KvsStatus KvsPushBack(KvsStep& step, int32_t status, int32_t period);

/// Makes `message` the reason that KvsDbMessage gives, logs it as an error and returns kFailed.
KvsStatus KvsFailWith(KvsWorker& worker, const std::string& message);

}  // namespace quorvant
