// The history import: a comma-separated price history that the user has
// downloaded into the working folder becomes a stock file, or tops up the
// stock file of the same name with the days after its newest stored day.
//
// A history line holds code, date, high, low, close and volume, separated by
// commas, with double quotes and blanks anywhere. The import reads the
// history once, each line re-formatted into blank-separated columns (a work
// line) and read as a stock line, and holds its days in memory, turned round
// when histories come newest day first; it then writes or appends the stock
// file from there. Afterwards the history file is gone. A history that gives
// no price line at all stays where it is. A history whose header names its
// columns is read by its own reader, which hands its days over as work lines.
//
// Nothing stored is lost when a write fails (a full disk) or the run is
// killed: the history file is deleted only once the stock file holds its
// days; a new stock file is written under a temporary name and takes its
// place only when complete; days appended to an existing stock file are cut
// off again when the append fails, so it never ends in half a line, and a
// stock file left without a line end is repaired before anything is appended.
// The append journal (append_journal.h) notes where the stock file ends
// before anything is written, so that an import that fails, or is killed in
// the middle, is undone (at once, or at the next start or click) and a
// repeated click stores each day once.
// File errors are raised as plat::InOutError for the event dispatch to show;
// files are closed, the history stays and the temporary files go.
//
// Temporary files have short names of their own ("zh1.$$$", "zh2.$$$") in the
// history's folder, never the history's or the stock file's name, and every
// path is formed from the history file's own name, so the files written lie
// in the history file's folder whatever its lines hold.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "state/state.h"

namespace plat {
class FolderNames;
}  // namespace plat

// The stock file made from a history: the history's path with the extension
// of its file name replaced by `stockExt` ("BHP.csv" gives "BHP.stk", "a.x"
// gives "a.stk"), in the history's folder.
std::string HistoryStockFileName(std::string_view historyPath, std::string_view stockExt);

// Status text once a history is in its work file.
inline constexpr const char* kImportDoneStatus =
    "D o n e !  Click on another file or press the Graph button.";

// What an import did to an existing stock file.
struct AddedDays {
  std::int32_t count = 0;
  bool merged = false;   // the stock file was rewritten in date order
  bool refused = false;  // nothing was stored
};

// Status text once days were merged into a stock file in date order.
std::string MergedDaysStatus(std::int32_t count, std::string_view stockFile);

// Imports the history file CurrentFileName: sets StockFileName and LineCount
// (the history's data lines) and, when the history file exists, reads it.
// When no line makes a stock line (head, high, low, close and volume, all
// four above 0), shows "No price line found in " + the history's name, with
// the cause where it can be told (ShowNoTradingDay), and leaves everything
// as it was; a history in UTF-16 is refused so before its lines are read. Otherwise calls `showStatus` with
// kImportDoneStatus and makes the stock file of every such line, each day
// once, oldest first, where every date reads (OrderNewStockDays; a message
// tells when days were out of order or doubled), else in the order read, or,
// when it
// existed before the import began, adds the days it lacks: ordinarily the
// lines after the last one whose head equals the head of the stock file's
// newest whole line (all of them when none does), appended. Where the dates
// show that this would store a day twice or out of order (the newest stored
// day is not in the history, the history holds days older than it that the
// stock file lacks, or repeats a day), every trading day whose date is not
// stored is taken once and merged with the stored lines in date order, into
// a new file that replaces the stock file once it is complete and on the
// disk; stored lines keep their bytes, and the status then says how many
// (MergedDaysStatus). Where a date does not read, the lines after the match
// are appended. A stock file that is a symbolic link is not merged: a
// message says so, nothing is stored, and the history stays. The lines are
// taken in reverse order when ReverseOption is "reverse" in any letter case.
// A line whose numbers cannot be read is reported with "A faulty found in
// line: " + head + " " + k (k the lines read well before it) and left out;
// one run shows at most ten such messages and then their count. At last the
// history file is deleted.
// When the history file is missing, shows "The file " + CurrentFileName +
// " does not exist any more!" and touches nothing. A history with an
// end-of-file mark before its end stores nothing and stays
// (RefuseFileWithEarlyEndMark). An existing stock file is made fit to be
// appended to first (TidyStockFileEnd). An import or top-up cut short
// earlier is rolled back first; this one is journalled and rolled back when
// it fails, and its errors name the stock file, never a temporary file.
//
// With `batch`, the import is one of many run together (batch_import.h):
// it flushes nothing and deletes no history, but hands the history to
// `batch` once its days are stored, and the batch deletes it once they are
// on the disk.
// Not to be called from several threads at once but through
// ImportHistoryInLane.
struct StoredHistories;
void ImportHistoryFile(State& s, const std::function<void(const std::string&)>& showStatus,
                       StoredHistories* batch = nullptr);

// Deletes the history `history`, whose days are stored and on the disk;
// raises plat::InOutError naming it when it stays. May be called from
// several threads at once.
void DeleteImportedHistory(const std::string& history);

// The histories of a batch whose days are stored, to be deleted once a
// flush has put those days on the disk (batch_import.h keeps them), each
// with the stock file that holds its days. add() may be called from several
// threads at once.
struct StoredHistories {
  virtual ~StoredHistories() = default;
  virtual void add(const std::string& history, const std::string& stockFile) = 0;
};

// A batch's histories whose stock files are new and made by no other
// history of the batch may be imported in lanes, several at a time, each
// lane a thread that writes the stock file unnamed and names it once whole,
// or where the system makes no unnamed files, under a temporary name of its
// own: lane 1 under the import's own ("zh2.$$$"), lane k under
// "zh<k+1>.$$$". Only the batch's own thread imports in turn, through the
// append journal, and it alone rolls a journal back.
inline constexpr int kBatchLanes = 4;

// Whether the extensions of `s` keep the lanes' temporary names apart from
// every history and stock file: neither is ".$$$" or empty, and they differ.
bool BatchLanesAllowed(const State& s);

// Removes what a batch cut short left under the lanes' temporary names, in
// any spelling, in `folder` (a path ending in a separator, or empty for the
// working folder), where BatchLanesAllowed(s); elsewhere those names may be
// the user's files. For the start of a batch, before anything is written.
void RemoveLaneTemporaries(const State& s, std::string_view folder);

// Imports CurrentFileName in lane `lane` (1 to kBatchLanes) of `batch`, as
// ImportHistoryFile does with a batch, for a history whose stock file did
// not exist when the batch began and that no other history of the batch
// makes: no journal is rolled back (the batch's thread did so in the
// history's turn), and the stock file is written unnamed, or under the
// lane's temporary name. `names` is the lane's own view of the working
// folder, asked just before the stock file is made whether it stands there
// in any spelling. Returns false, having stored nothing, when it does (or
// can't tell): another program made it meanwhile, and the history is then
// to be imported in turn, which shows again what reading it showed. Messages go to the calling thread's sink. Safe to
// call from several threads at once, each with a State, a lane and names of
// its own, beside one thread that imports in turn.
bool ImportHistoryInLane(State& s, StoredHistories& batch, int lane, plat::FolderNames& names);
