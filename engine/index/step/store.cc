// The last stage: a document's words, links and row go into the database.
#include <algorithm>
#include <string>

#include "engine/core/base/text.h"
#include "engine/core/db/frame.h"
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/index/parse/text_words.h"
#include "engine/index/step/language.h"
#include "engine/index/step/link_store.h"
#include "engine/index/step/stages.h"
#include "engine/store/sql/cross_words.h"
#include "engine/store/sql/url_table.h"
#include "engine/store/sql/word_tables.h"

namespace quorvant {
namespace {

KvsStatus StoreDuplicate(KvsStep& step) {
  KvsWorker& worker = step.worker;
  const int32_t id = step.document.rec_id;
  KvsLogForWorker(worker, kLogExtra, "Duplicate Document with #%d", step.duplicate_of);
  if (KvsRemoveDocumentWords(worker, id) != kDone || KvsRemoveCrossWordsBothWays(worker, id) != kDone) {
    return kFailed;
  }
  return KvsWriteDuplicateUrl(worker, id, step.status, step.server->Period, step.stored_type, step.last_mod,
                              step.body_crc);
}

bool TakesWords(const KvsStep& step) { return !step.server->IndexMP3TagOnly || step.mp3_used; }

KvsStatus StoreWords(KvsStep& step) {
  const KvsServer& server = *step.server;
  const auto site_id = static_cast<int32_t>(KvsSiteId(step.doc_url));
  return KvsSaveDocumentWords(step.worker, step.document.rec_id, site_id, server.Category, server.Tag);
}

KvsStatus StoreRow(KvsStep& step) {
  const KvsServer& server = *step.server;
  KvsDocument& document = step.document;
  if (KvsEqualsNoCase(step.fetch_url.schema, "news")) document.keywords = step.from_text;
  for (std::string* text : {&document.txt, &document.keywords, &document.description, &document.title}) {
    std::replace_if(text->begin(), text->end(), KvsIsWhiteSpace, ' ');
  }
  if (step.content_lang.empty()) step.content_lang = KvsChooseLanguage(step.worker, server);
  return KvsWriteIndexedUrl(step.worker, {.rec_id = document.rec_id,
                                          .status = step.status,
                                          .changed = step.changed,
                                          .docsize = step.mp3_used ? step.mp3_total : step.doc_size,
                                          .period = server.Period,
                                          .tag = server.Tag,
                                          .last_mod_time = step.last_mod,
                                          .txt = document.txt,
                                          .title = document.title,
                                          .content_type = step.stored_type,
                                          .keywords = document.keywords,
                                          .description = document.description,
                                          .crc32 = step.body_crc,
                                          .lang = step.content_lang,
                                          .category = server.Category});
}

bool TakesCrossWords(const KvsStep& step) { return TakesWords(step) && KvsUsesCrossWords(step.config); }

// Ends a frame of the step with the links that the list has not stored yet, and with the row unless
// cross-words must come between them. The row is last: until it holds the new checksum, a failure only means
// that all is done again. The caller holds kResourceTargets until the frame has ended: no other worker may
// take a link for stored before its row is committed, nor lock the url table, nor wait for a row that the
// frame holds.
KvsStatus EndWithLinks(KvsStep& step, KvsDbFrame& frame, KvsStatus status) {
  KvsHrefMarks marks;
  if (status == kDone) status = KvsSavePendingLinksInFrame(step.worker, marks);
  if (status == kDone && !TakesCrossWords(step)) status = StoreRow(step);
  if (frame.Close() != kDone) status = kFailed;
  KvsEndLinkFrame(step.config, marks, frame.Lost());
  return status;
}

// After the frame of the links: the cross-words, which look up the rows of the links and lock their table (a
// lock that would end a transaction); then the row unless it was `stored` in the frame.
KvsStatus StoreTheRest(KvsStep& step, bool stored) {
  if (TakesCrossWords(step) && KvsSaveCrossWords(step.worker, step.document.rec_id) != kDone) return kFailed;
  return stored ? kDone : StoreRow(step);
}

// The links under the lock, and with them the SQL `words` that cannot stand alone. A row that would be alone
// in the frame is sent by itself once the lock is let go: every link that the list takes for stored is in the
// table by then, this page's among them.
KvsStatus StoreInFrame(KvsStep& step, bool words) {
  bool framed = false;
  KvsStatus status = kDone;
  {
    const KvsResourceLock lock(step.config, kResourceTargets);
    framed = words || KvsHaveLinksToWrite(step.config);
    if (framed) {
      KvsDbFrame frame(step.worker);
      status = frame.BeginStep();
      if (status == kDone && words) status = StoreWords(step);
      status = EndWithLinks(step, frame, status);
    }
  }
  if (status != kDone) return status;
  return StoreTheRest(step, framed && !TakesCrossWords(step));
}

// The SQL words in a frame that holds no gap between rows, sent while other workers send theirs. The frame
// ends under the lock with the links, or, when no link is left to write, with the row once the lock is let
// go. Either way a page takes one commit.
KvsStatus StoreWordsApart(KvsStep& step) {
  KvsDbFrame frame(step.worker);
  if (frame.BeginWords() != kDone || StoreWords(step) != kDone) return kFailed;
  bool row_alone = false;
  KvsStatus status = kDone;
  {
    const KvsResourceLock lock(step.config, kResourceTargets);
    row_alone = !TakesCrossWords(step) && !KvsHaveLinksToWrite(step.config);
    if (!row_alone) status = EndWithLinks(step, frame, kDone);
  }
  if (!row_alone) return status == kDone ? StoreTheRest(step, !TakesCrossWords(step)) : status;
  status = StoreRow(step);
  return frame.Close() == kDone ? status : kFailed;
}

}  // namespace

KvsStatus KvsStoreDocument(KvsStep& step) {
  const KvsServer& server = *step.server;
  KvsReportProgress(step.worker, "Updating", step.document.url);
  if (step.duplicate_of != 0) return StoreDuplicate(step);
  if (!step.changed && !step.force) return KvsPushBack(step, step.status, server.Period);

  KvsAddTextWords(step.worker, server, step.subject_text, server.TitleWeight, true);
  if (!TakesWords(step)) return StoreInFrame(step, false);
  // Words that go to the word log are sent under a lock of their own.
  if (step.config.DBMode == kModeCache) {
    return StoreWords(step) == kDone ? StoreInFrame(step, false) : kFailed;
  }
  return KvsWordsFrameStandsAlone(step.worker) ? StoreWordsApart(step) : StoreInFrame(step, true);
}

}  // namespace quorvant
