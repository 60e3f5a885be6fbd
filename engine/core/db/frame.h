// A frame: a table lock or a transaction around a run of statements.
#pragma once

#include <string_view>

#include "engine/core/db/dialect.h"
#include "engine/core/records/worker.h"

namespace quorvant {

/// Closes the frame that it opened on every way out of its scope. Frames do not nest. While `use_locks` is
/// off, or the dialect has no such frame, nothing is sent and opening succeeds.
///
/// A frame goes with its connection: leave the scope at the first statement that fails.
class KvsDbFrame {
 public:
  explicit KvsDbFrame(KvsWorker& worker) : worker_(worker) {}
  KvsDbFrame(const KvsDbFrame&) = delete;
  KvsDbFrame& operator=(const KvsDbFrame&) = delete;
  ~KvsDbFrame() { Close(); }

  /// Opens the dialect's transaction.
  [[nodiscard]] KvsStatus Begin();

  /// Takes a write lock on `table` if the dialect has LOCK TABLES, and is Begin if not.
  [[nodiscard]] KvsStatus Lock(std::string_view table);

  /// Opens the dialect's transaction for statements of one step that belong together, and that hold no table
  /// lock and no other frame. When the server undoes it, to end a deadlock or with a lost connection, the
  /// handle sends it again whole, as often as it would send one statement. Keep it short: no fetch, and no
  /// statement whose result depends on another one of the frame.
  [[nodiscard]] KvsStatus BeginStep();

  /// BeginStep for the statements that replace the words of one document, at the dialect's words isolation
  /// where the server takes it (KvsWordsFrameStandsAlone): workers that replace the words of different
  /// documents at the same time then neither wait for one another nor deadlock. The isolation goes before
  /// every start of the frame that is sent, also one sent again on a new connection.
  [[nodiscard]] KvsStatus BeginWords();

  /// Ends the frame. kFailed when that fails or the statement before it had failed, whose flag and text stay.
  /// A frame that cannot be ended by its statement is ended by disconnecting.
  KvsStatus Close();

  /// Whether the frame ended without keeping what was sent in it: the connection was lost, the server undid
  /// the whole transaction on a failure (whatever the error), or its closing failed. A transaction that the
  /// server keeps after a failure keeps the statements that succeeded before it.
  bool Lost() const { return lost_; }

 private:
  KvsStatus Open(const KvsFrameTexts& texts);
  KvsStatus OpenStep(std::string_view isolation);

  KvsWorker& worker_;
  std::string_view closing_;
  bool lost_ = false;
};

/// Whether a frame of BeginWords is clear of the frames that other workers open at the same time. It is not
/// where the server refuses the words isolation on the worker's connection, or cannot be asked: the words
/// then belong in a frame that one worker at a time sends. The server is asked once a connection, which this
/// may open.
bool KvsWordsFrameStandsAlone(KvsWorker& worker);

}  // namespace quorvant
