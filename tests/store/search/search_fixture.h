// An index in a database of its own, filled without a crawl.
#pragma once

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/base/text.h"
#include "engine/core/db/db.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/word_tables.h"
#include "tests/support/sql_fixture.h"

namespace quorvant {

using Ids = std::vector<int32_t>;
using Texts = std::vector<std::string>;

class SearchTest : public SqlTest {
 protected:
  void AddRow(int32_t id) {
    Rows(KvsFormat("REPLACE INTO url (rec_id,url) VALUES (%d,'http://site/%d')", id, id));
  }

  /// Stores the worker's word list as the document `id`.
  void StoreList(int32_t id) {
    AddRow(id);
    ASSERT_EQ(KvsSaveDocumentWords(worker, id, 0, "", ""), kDone) << KvsDbMessage(worker.db);
  }

  void Store(int32_t id, KvsWordList words) {
    worker.words = std::move(words);
    StoreList(id);
  }

  /// KvsRunSearch, with its trace in `trace`. Throws after a database error.
  KvsResult Search(std::string_view query) {
    testing::internal::CaptureStderr();
    const KvsResultPtr result = KvsRunSearch(worker, query);
    trace = testing::internal::GetCapturedStderr();
    if (!result) throw std::runtime_error(KvsDbMessage(worker.db));
    return *result;
  }

  Ids Found(std::string_view query) {
    Ids ids;
    for (const KvsDocument& document : Search(query).docs) ids.push_back(document.rec_id);
    return ids;
  }

  std::string trace;
};

}  // namespace quorvant
