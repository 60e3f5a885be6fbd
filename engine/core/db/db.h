// The database handle of a worker. Every SQL statement of the engine passes through here, and nothing else
// calls the client library.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/db/quote.h"
#include "engine/core/db/result.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// A handle that is not connected yet: the first statement connects it.
KvsDb KvsDbCreate();

/// Disconnects the worker's handle and leaves a new one in its place.
void KvsDbDestroy(KvsWorker& worker);

/// Opens a connection on which every byte stands for itself and literals are read as KvsQuoteSqlText writes
/// them. 0, or 1 with the error flag and text set. A statement does this itself when it has to.
int KvsDbConnect(KvsWorker& worker);

/// Closes the connection, if there is one. The server ends any open frame with it.
void KvsDbDisconnect(KvsDb& db);

/// The part of KvsDbQuery that reaches the server: 0 with the rows in `result`, or the number of the error
/// whose text is now in the handle.
///
/// A lost connection is followed by the handle's `retry_pause` and by one more attempt on a new connection.
/// A statement that the server undid to end a deadlock is sent again too. Inside a step's frame
/// (KvsDbFrame::BeginStep), the frame is sent again before it; inside any other frame nothing is. A step's
/// frame ends without its closing where a failure in it made the server undo the whole transaction, or where
/// sending it again failed (the connection is then closed).
unsigned KvsDbSend(KvsWorker& worker, std::string_view statement, KvsDbResult& result);

/// Runs one statement and returns all its rows. Ask KvsDbFailed afterwards: a failure has no rows, but
/// neither have many successes. A duplicate key sets the error text and still counts as a success.
KvsDbResult KvsDbQuery(KvsWorker& worker, std::string_view statement);

/// KvsDbQuery for many rows that are read once: `visit` sees each in turn, and no index of them is built.
/// After a failure it has seen none.
using KvsDbVisitor = std::function<void(const KvsDbRow& row)>;
KvsStatus KvsDbScan(KvsWorker& worker, std::string_view statement, const KvsDbVisitor& visit);

/// KvsDbQuery for a statement whose rows do not matter.
KvsStatus KvsDbExecute(KvsWorker& worker, std::string_view statement);

/// Makes the client library's last error on the open connection the error text, as "#number: message".
void KvsDbFormatError(KvsDb& db);

/// Whether the last statement failed.
inline bool KvsDbFailed(const KvsDb& db) { return db.error; }

/// Why the last failure came about. A success does not clear it.
inline const std::string& KvsDbMessage(const KvsDb& db) { return db.error_text; }

/// The seconds since 1970, as the tables hold them.
int32_t KvsNow();

/// KvsNow plus `period`, stopping at the largest time there is.
int32_t KvsTimeAfter(int32_t period);

}  // namespace quorvant
