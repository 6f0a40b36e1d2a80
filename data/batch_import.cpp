#include "data/batch_import.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/append_journal.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/processors.h"

struct HistoryBatch::Shared {
  // Shared with the helper and the lanes, under `lock`.
  std::mutex lock;
  std::condition_variable wake;
  std::vector<std::string> histories;  // stored, in the order they were stored
  std::vector<std::string> stockFiles; // the stock file of each
  std::size_t flushed = 0;             // histories[0, flushed) are on the disk
  // What became of histories[0, retired.size()), retired by the helper.
  std::vector<std::exception_ptr> retired;
  std::exception_ptr flushFailure;     // a flush failed: no history may go
  bool ending = false;
  std::thread helper;
};

namespace {

// Puts the stock files that took the days of some histories on the disk,
// with the folders that name them; other programs' writes are not waited for.
void FlushForHistories(const std::vector<std::string>& stockFiles) {
  if (!plat::flushFilesToDisk(stockFiles)) throw plat::InOutError(plat::kGeneralFailure);
}

// Deletes the histories, whose days are stored and on the disk, several at a
// time. Gives for each history the error (a plat::InOutError naming it)
// that kept it, or none.
std::vector<std::exception_ptr> RetireImportedHistories(const std::vector<std::string>& histories) {
  std::vector<std::exception_ptr> errors(histories.size());
  std::atomic<std::size_t> next{0};
  const auto retire = [&] {
    for (std::size_t i = next++; i < histories.size(); i = next++) {
      try {
        DeleteImportedHistory(histories[i]);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  // A file system that hands the blocks of a deleted file back to the disk
  // at once makes each deletion wait for the disk: several at a time, the
  // waits overlap.
  constexpr std::size_t kAtOnce = 64;
  constexpr std::size_t kFilesForAHelper = 16;
  const std::size_t helpers = std::min(kAtOnce - 1, histories.size() / kFilesForAHelper);
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(retire);
  } catch (const std::system_error&) {
    // No thread to be had: this one does it all.
  }
  retire();
  for (std::thread& thread : threads) thread.join();
  return errors;
}

// The helper's rounds: each flushes what the histories stored so far wrote,
// until the batch ends or a flush fails.
void FlushWhileImporting(HistoryBatch::Shared& batch) {
  std::unique_lock<std::mutex> held(batch.lock);
  for (;;) {
    batch.wake.wait(held, [&] {
      return batch.ending || batch.histories.size() - batch.flushed >= kFlushRound;
    });
    if (batch.ending) return;
    const std::size_t stored = batch.histories.size();
    const std::vector<std::string> written(
        batch.stockFiles.begin() + static_cast<std::ptrdiff_t>(batch.flushed),
        batch.stockFiles.begin() + static_cast<std::ptrdiff_t>(stored));
    held.unlock();
    // The flush begins after the days of these histories were written.
    std::exception_ptr failure;
    try {
      FlushForHistories(written);
    } catch (...) {
      failure = std::current_exception();
    }
    held.lock();
    if (failure) {
      batch.flushFailure = failure;
      return;
    }
    batch.flushed = stored;
    // What this flush put on the disk goes at once, while the imports go
    // on: each deletion may wait for the disk, and many wait together.
    const auto from = batch.histories.begin() + static_cast<std::ptrdiff_t>(batch.retired.size());
    const std::vector<std::string> covered(from, batch.histories.begin() +
                                                     static_cast<std::ptrdiff_t>(stored));
    held.unlock();
    std::vector<std::exception_ptr> kept = RetireImportedHistories(covered);
    held.lock();
    std::move(kept.begin(), kept.end(), std::back_inserter(batch.retired));
  }
}

void StopHelper(HistoryBatch::Shared& batch) {
  {
    const std::lock_guard<std::mutex> held(batch.lock);
    batch.ending = true;
  }
  batch.wake.notify_all();
  if (batch.helper.joinable()) batch.helper.join();
}

}  // namespace

HistoryBatch::HistoryBatch() : shared(std::make_unique<Shared>()) {}

HistoryBatch::~HistoryBatch() { StopHelper(*shared); }

void HistoryBatch::add(const std::string& history, const std::string& stockFile) {
  Shared& batch = *shared;
  bool wake = false;
  {
    const std::lock_guard<std::mutex> held(batch.lock);
    batch.histories.push_back(history);
    batch.stockFiles.push_back(stockFile);
    wake = batch.histories.size() - batch.flushed >= kFlushRound;
    if (wake && !batch.helper.joinable() && !batch.ending) {
      try {
        batch.helper = std::thread(FlushWhileImporting, std::ref(batch));
      } catch (const std::system_error&) {
        // No thread to be had: the batch's end flushes it all.
      }
    }
  }
  if (wake) batch.wake.notify_all();
}

BatchOutcome FinishHistoryBatch(HistoryBatch& whole) {
  HistoryBatch::Shared& batch = *whole.shared;
  StopHelper(batch);
  BatchOutcome outcome;
  outcome.kept.resize(batch.histories.size());
  // The helper retired whatever its flushes covered.
  std::move(batch.retired.begin(), batch.retired.end(), outcome.kept.begin());
  outcome.flushFailure = batch.flushFailure;
  if (outcome.flushFailure || batch.flushed == batch.histories.size()) return outcome;
  const std::vector<std::string> rest(
      batch.histories.begin() + static_cast<std::ptrdiff_t>(batch.flushed), batch.histories.end());
  const std::vector<std::string> written(
      batch.stockFiles.begin() + static_cast<std::ptrdiff_t>(batch.flushed), batch.stockFiles.end());
  try {
    FlushForHistories(written);
    std::vector<std::exception_ptr> restKept = RetireImportedHistories(rest);
    std::move(restKept.begin(), restKept.end(),
              outcome.kept.begin() + static_cast<std::ptrdiff_t>(batch.flushed));
  } catch (...) {
    outcome.flushFailure = std::current_exception();
  }
  return outcome;
}

namespace {

// --- the batch's run

// A thread's sink while it imports for the batch: each message goes to the
// list of the history being imported, to be shown in its turn. Questions
// are answered No, and a log holds every message.
struct HeldMessages : plat::MessageSink {
  HeldMessages() : replaced(plat::setThreadMessageSink(this)) {}
  ~HeldMessages() override { plat::setThreadMessageSink(replaced); }
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;

  bool receive(const plat::MessageRecord& record) override {
    held->push_back(record);
    return false;
  }
  bool showsEveryMessage() const override { return true; }

  std::vector<plat::MessageRecord>* held = nullptr;
  plat::MessageSink* const replaced;
};

// The histories of a batch that lanes import, indexes of the paths in their
// order; each lane takes the next one left.
struct LaneWork {
  std::vector<std::size_t> files;
  std::atomic<std::size_t> next{0};

  bool take(std::size_t& file) {
    const std::size_t place = next++;
    if (place >= files.size()) return false;
    file = files[place];
    return true;
  }
};

// Histories with new stock files for each lane beyond the first: fewer are
// not worth a thread.
constexpr std::size_t kHistoriesForALane = 16;

// Marks in `inLane` the `paths` (empty: not taken) that lanes import: those
// whose stock file is not there under any spelling (nor a link in its place)
// and is made by no other path; those that share one go in turn, in order.
// `folder` is the paths' own. Returns how many lanes to run; below 2 nothing
// is marked.
std::size_t ChooseLaneHistories(const State& s, const std::string& folder,
                                const std::vector<std::string>& paths, std::vector<bool>& inLane) {
  const std::size_t files = paths.size();
  inLane.assign(files, false);
  std::size_t laneHistories = 0;
  // Every name of the folder, of any kind, read once: a look-up of each
  // stock file's name in every spelling costs more for thousands.
  const std::optional<std::vector<std::string>> names =
      BatchLanesAllowed(s) ? plat::listAllNames(folder) : std::nullopt;
  if (names) {
    std::unordered_set<std::string> present;
    for (const std::string& name : *names) present.insert(plat::lowerCased(name));
    std::unordered_map<std::string, int> makers;
    std::vector<std::string> stocks(files);
    for (std::size_t i = 0; i < files; ++i) {
      if (paths[i].empty()) continue;
      stocks[i] = plat::lowerCased(HistoryStockFileName(paths[i], s.StockExt.str()));
      ++makers[stocks[i]];
    }
    for (std::size_t i = 0; i < files; ++i) {
      if (paths[i].empty() || makers[stocks[i]] > 1) continue;
      if (present.count(std::string(plat::fileNameOf(stocks[i]))) != 0) {
        continue;
      }
      inLane[i] = true;
      ++laneHistories;
    }
  }
  const std::size_t lanes =
      std::min({static_cast<std::size_t>(kBatchLanes),
                static_cast<std::size_t>(plat::processorsAvailable()),
                laneHistories / kHistoriesForALane});
  if (lanes < 2) inLane.assign(files, false);
  return lanes;
}

// One batch's run, shared by its steps: the calling thread's and the lanes'.
struct BatchRun {
  State& s;
  const std::vector<std::string>& paths;
  const std::string folder;
  BatchReport report;
  HistoryBatch batch;
  LaneWork work;
  std::vector<std::exception_ptr> laneErrors;
  std::vector<char> leftForTurn;  // a lane found the stock file made meanwhile
  HeldMessages messages;          // the calling thread's

  BatchRun(State& state, const std::vector<std::string>& histories)
      : s(state),
        paths(histories),
        folder(plat::joinPath(plat::currentFolder(), "")),
        laneErrors(histories.size()),
        leftForTurn(histories.size(), 0) {
    report.messages.resize(paths.size());
    report.kept.resize(paths.size());
    messages.held = &report.ofTheBatch;
  }

  // Imports the `i`-th history on the calling thread, in turn.
  void importInTurn(std::size_t i) {
    messages.held = &report.messages[i];
    s.CurrentFileName = paths[i];
    plat::dispatch([this] { ImportHistoryFile(s, [](const std::string&) {}, &batch); });
  }
};

// Imports every history that goes in turn, in the paths' order, and queues
// those marked `inLane` for the lanes, each once no journal note of a run
// cut short is left to undo before a lane writes.
void ImportInTurnAndQueueLanes(BatchRun& run, const std::vector<bool>& inLane) {
  // Only this thread writes the journal: once a roll-back found no note, none
  // is there until its next import in turn.
  bool noteMayBeThere = true;
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    if (run.paths[i].empty()) continue;
    if (!inLane[i]) {
      run.importInTurn(i);
      noteMayBeThere = true;
      continue;
    }
    run.messages.held = &run.report.messages[i];
    if (noteMayBeThere) {
      plat::dispatch([&] {
        RollBackAppendJournal(run.folder);
        noteMayBeThere = false;
      });
    }
    if (!noteMayBeThere) run.work.files.push_back(i);
  }
}

// One lane's thread (or the calling thread's, as lane 1): imports the
// queued histories it takes, with `own` as its record. Each lane keeps the
// folder's names apart, kept true by the system's notices, so that asking
// whether a stock file stands there in another spelling takes no lock that
// the lanes would wait for in turn.
void RunLane(BatchRun& run, State& own, int lane) {
  HeldMessages messages;
  plat::FolderNames names;
  names.open(run.folder);
  for (std::size_t i = 0; run.work.take(i);) {
    messages.held = &run.report.messages[i];
    own.CurrentFileName = run.paths[i];
    try {
      if (!ImportHistoryInLane(own, run.batch, lane, names)) {
        // Its turn reads the history again and shows what the lane's
        // reading showed.
        run.report.messages[i].clear();
        run.leftForTurn[i] = 1;
      }
    } catch (...) {
      run.laneErrors[i] = std::current_exception();
    }
  }
}

// Runs `lanes` lanes over the queued histories, the calling thread as lane 1
// with the caller's record, every other lane with a copy of it; then shows
// each lane's error among its history's messages and imports in turn what a
// lane left.
void RunLanes(BatchRun& run, std::size_t lanes) {
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<State>> laneStates;
  try {
    for (std::size_t lane = 2; lane <= lanes; ++lane) {
      laneStates.push_back(std::make_unique<State>(run.s));
      threads.emplace_back(RunLane, std::ref(run), std::ref(*laneStates.back()),
                           static_cast<int>(lane));
    }
  } catch (const std::system_error&) {
    // No thread to be had: this one takes every lane's histories.
  }
  RunLane(run, run.s, 1);
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    if (run.leftForTurn[i]) run.importInTurn(i);
  }
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    if (!run.laneErrors[i]) continue;
    run.messages.held = &run.report.messages[i];
    plat::dispatch([&run, i] { std::rethrow_exception(run.laneErrors[i]); });
  }
}

// Ends the batch and puts the errors that kept histories, and a failed
// flush, into the report, each as the error box that shows it.
void FinishAndReport(BatchRun& run) {
  const BatchOutcome outcome = FinishHistoryBatch(run.batch);
  // The batch lists its histories as they were stored; the report names
  // them by their place among the paths.
  std::unordered_map<std::string, std::size_t> pathOf;
  for (std::size_t i = 0; i < run.paths.size(); ++i) {
    if (!run.paths[i].empty()) pathOf.emplace(run.paths[i], i);
  }
  const std::vector<std::string>& stored = run.batch.shared->histories;
  for (std::size_t i = 0; i < outcome.kept.size(); ++i) {
    if (!outcome.kept[i]) continue;
    run.messages.held = &run.report.kept[pathOf.at(stored[i])];
    const std::exception_ptr& raised = outcome.kept[i];
    plat::dispatch([&raised] { std::rethrow_exception(raised); });
  }
  if (outcome.flushFailure) {
    run.messages.held = &run.report.ofTheBatch;
    plat::dispatch([&outcome] { std::rethrow_exception(outcome.flushFailure); });
  }
}

}  // namespace

BatchReport ImportHistoryBatch(State& s, const std::vector<std::string>& paths) {
  BatchRun run(s, paths);
  std::vector<bool> inLane;
  const std::size_t lanes = ChooseLaneHistories(s, run.folder, paths, inLane);
  // What lanes of a batch cut short left goes first, however few lanes run now.
  RemoveLaneTemporaries(s, run.folder);
  ImportInTurnAndQueueLanes(run, inLane);
  // The lanes begin once the imports in turn are done: their names are made
  // and renamed as named, without the look-ups of other spellings that
  // those imports make, which would find the folder changed under them.
  if (lanes >= 2) RunLanes(run, lanes);
  FinishAndReport(run);
  return std::move(run.report);
}
