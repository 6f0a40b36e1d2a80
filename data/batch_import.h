// The batch import: many price histories of the working folder imported as
// one run (the command line's --import FILE...), each as a click on it in
// the history list would import it (history_import.h), with what the batch
// does to go faster kept inside: one flush of the file system for many
// histories, a helper thread that flushes and deletes while the imports go
// on, and lanes that import new stock files several at a time.
//
// A history goes only once a flush of the file system that began after its
// days were written has ended: a kill at any point leaves every history
// whose days are not on the disk in place, and each stock file whole.
//
// While a large batch goes on, a helper thread flushes the file system each
// time kFlushRound more histories were stored, so that the disk writes the
// stock files while the next histories are read, and then deletes the
// histories that flush covered, several at a time, while the imports go on
// (deletions wait for the disk on a file system that hands a file's blocks
// back to it at once). At the end the histories stored since go once the
// last flush has put them on the disk. A batch of fewer histories has no
// helper: it is flushed once, at its end, and its file operations come in a
// fixed order.
#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "data/history_import.h"
#include "platform/runtime/messages.h"

// Histories stored between the helper's flushes.
inline constexpr std::size_t kFlushRound = 500;

// The histories of one batch whose days are stored, handed over by
// ImportHistoryFile and ImportHistoryInLane, and the helper that flushes and
// retires them. add() may be called from several threads at once; the rest
// from the batch's own thread alone.
struct HistoryBatch final : StoredHistories {
  HistoryBatch();
  HistoryBatch(const HistoryBatch&) = delete;
  HistoryBatch& operator=(const HistoryBatch&) = delete;
  // Waits for the helper's flush to end.
  ~HistoryBatch() override;

  // Takes `history`, whose days are stored in `stockFile`, and wakes the
  // helper when kFlushRound more are waiting for a flush.
  void add(const std::string& history, const std::string& stockFile) override;

  // What the helper shares with the imports; batch_import.cpp's own.
  struct Shared;
  const std::unique_ptr<Shared> shared;
};

// What became of a batch's histories, in the order they were stored.
struct BatchOutcome {
  // The error (a plat::InOutError naming it) that kept each history, or none.
  std::vector<std::exception_ptr> kept;
  // A failed flush (plat::InOutError): the histories it was to cover stay.
  std::exception_ptr flushFailure;
};

// Ends the batch: waits for the helper, puts everything the batch wrote on
// the disk, and retires each history once it is there.
BatchOutcome FinishHistoryBatch(HistoryBatch& batch);

// What ImportHistoryBatch did, for the caller to show.
struct BatchReport {
  // For each path, every message its import showed, in order; an error
  // that ended its import is among them as the error box that the event
  // dispatch shows. Questions were answered No.
  std::vector<std::vector<plat::MessageRecord>> messages;
  // For each path, the error box of what kept its history once its days
  // were stored and on the disk (the history could not be deleted).
  std::vector<std::vector<plat::MessageRecord>> kept;
  // The messages of the batch as a whole: the error box of a failed flush,
  // which kept the histories it was to cover.
  std::vector<plat::MessageRecord> ofTheBatch;
};

// Imports the histories `paths`, each the full path of a file of the
// working folder (the current folder) as the history list's click gives it,
// or empty for a file not to be imported, in their order as far as anyone
// can tell: each stock file ends as the imports one by one would leave it,
// the messages of each history are given apart, and the histories go as
// described above. What an earlier batch cut short is cleared away first.
// Histories whose stock files are new and made by no other path are
// imported in lanes (kBatchLanes threads at most, as the processors allow)
// when there are enough of them; the others, and all of them otherwise,
// are imported in turn on the calling thread, which alone rolls the append
// journal back. `s` holds the settings; each lane works on a copy of it.
// Not to be called from several threads at once.
BatchReport ImportHistoryBatch(State& s, const std::vector<std::string>& paths);
