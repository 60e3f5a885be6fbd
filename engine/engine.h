// The one header that a driving program includes.
//
//   KvsInitEngine();
//   const KvsConfigPtr config(KvsCreateConfig());
//   KvsReadConfigFile(*config, path, 0, flags);
//   const KvsWorkerPtr worker(KvsCreateWorker(*config, 0));
//
// An indexer then calls KvsProcessNextTarget, a search program KvsRunSearch. In cache mode
// KvsPrepareRawLogs and KvsSplitLogToTree stand between the two.
#pragma once

// Configurations, workers, the log and the callbacks.
#include "engine/core/records/callbacks.h"
#include "engine/core/records/log.h"
#include "engine/core/setup/lifecycle.h"
#include "engine/core/setup/loader.h"

// Indexing.
#include "engine/index/step/step.h"
#include "engine/index/step/url_list.h"

// Searching.
#include "engine/store/search/categories.h"
#include "engine/store/search/search.h"
#include "engine/store/sql/restrictions.h"

// Merging the raw logs of cache mode.
#include "engine/store/cache/layout.h"
#include "engine/store/cache/preparer.h"
#include "engine/store/cache/splitter.h"

// Looking after the tables and the configuration's lists.
#include "engine/core/db/db.h"
#include "engine/core/ispell/affixes.h"
#include "engine/core/ispell/dictionary.h"
#include "engine/core/ispell/spell_tables.h"
#include "engine/core/url/aliases.h"
#include "engine/core/url/server_table.h"
#include "engine/store/sql/url_reports.h"
#include "engine/store/sql/url_table.h"

// Text for queries and for pages of results.
#include "engine/core/base/dates.h"
#include "engine/core/base/encodings.h"
#include "engine/core/base/files.h"
#include "engine/core/base/text.h"
#include "engine/core/charset/charset.h"
