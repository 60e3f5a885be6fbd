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

// One transaction, with the row last unless `row` is false: until it holds the new checksum, a failure only
// means that all is done again. The caller holds kResourceTargets from its first statement to its end: no
// other worker may take a link for stored before its row is committed, nor lock the url table, nor wait for a
// row that the frame holds. `words` are SQL words that could not be stored apart.
KvsStatus StoreFrame(KvsStep& step, bool words, bool row) {
  KvsDbFrame frame(step.worker);
  KvsHrefMarks marks;
  KvsStatus status = frame.BeginStep();
  if (status == kDone && words) status = StoreWords(step);
  if (status == kDone) status = KvsSavePendingLinksInFrame(step.worker, marks);
  if (status == kDone && row) status = StoreRow(step);
  if (frame.Close() != kDone) status = kFailed;
  KvsEndLinkFrame(step.config, marks, frame.Lost());
  return status;
}

// Whether the row may go without the links: when no link is left to write, every link that the list takes for
// stored is in the table, this page's among them, and stays there. Cross-words come between them.
bool RowGoesAlone(KvsStep& step) {
  if (TakesCrossWords(step)) return false;
  const KvsResourceLock lock(step.config, kResourceTargets);
  return !KvsHaveLinksToWrite(step.config);
}

// The links, with the row when there are any, then the cross-words, then the row if it is still due.
KvsStatus StoreLinksAndRow(KvsStep& step, bool words) {
  bool framed = false;
  KvsStatus status = kDone;
  {
    const KvsResourceLock lock(step.config, kResourceTargets);
    framed = words || KvsHaveLinksToWrite(step.config);
    if (framed) status = StoreFrame(step, words, !TakesCrossWords(step));
  }
  if (status != kDone) return status;
  // Cross-words lock their table, which would end a transaction, and they look up the rows of the links.
  if (TakesCrossWords(step) && KvsSaveCrossWords(step.worker, step.document.rec_id) != kDone) return kFailed;
  return framed && !TakesCrossWords(step) ? kDone : StoreRow(step);
}

// The SQL words in a frame that holds no gap between rows, while other workers store theirs; the row joins
// them when it may go without the links, and else follows them.
KvsStatus StoreWordsApart(KvsStep& step) {
  KvsDbFrame frame(step.worker);
  KvsStatus status = frame.BeginWords();
  if (status == kDone) status = StoreWords(step);
  const bool row = status == kDone && RowGoesAlone(step);
  if (row) status = StoreRow(step);
  if (frame.Close() != kDone) return kFailed;
  return status != kDone || row ? status : StoreLinksAndRow(step, false);
}

}  // namespace

KvsStatus KvsStoreDocument(KvsStep& step) {
  const KvsServer& server = *step.server;
  KvsReportProgress(step.worker, "Updating", step.document.url);
  if (step.duplicate_of != 0) return StoreDuplicate(step);
  if (!step.changed && !step.force) return KvsPushBack(step, step.status, server.Period);

  KvsAddTextWords(step.worker, server, step.subject_text, server.TitleWeight, true);
  if (!TakesWords(step)) return StoreLinksAndRow(step, false);
  // Words that go to the word log are sent under a lock of their own.
  if (step.config.DBMode == kModeCache)
    return StoreWords(step) == kDone ? StoreLinksAndRow(step, false) : kFailed;
  return KvsWordsFrameStandsAlone(step.worker) ? StoreWordsApart(step) : StoreLinksAndRow(step, true);
}

}  // namespace quorvant
