#include "main/stock_commands.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <ostream>

#include "data/append_journal.h"
#include "data/stock_file_check.h"
#include "data/stock_split.h"
#include "main/command_files.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_scan.h"
#include "state/state.h"

bool FindStockFiles(const State& s, const CommandLine& line, PrintingSink& sink,
                    std::vector<std::string>& stocks) {
  const std::string mask = "*" + s.StockExt;
  if (line.files.empty()) {
    stocks = plat::listFiles("", mask);
    return true;
  }
  for (const std::string& file : line.files) {
    std::string name = ListedName(LocateFile(file, line.startFolder), mask);
    if (name.empty()) name = ListedName(LocateFile(file + s.StockExt, line.startFolder), mask);
    if (name.empty()) {
      sink.subject = file;
      sink.say("no such stock file (" + mask + ") in " + plat::currentFolder() + ".");
      return false;
    }
    stocks.push_back(name);
  }
  return true;
}

bool RunCheck(const std::vector<std::string>& stocks, std::ostream& out, PrintingSink& sink,
              bool& warned) {
  bool sound = true;
  warned = false;
  // The note of a run cut short: its days are still in the stock files until
  // the next start, import or top-up takes them back.
  if (plat::fileExists(kAppendJournalName)) {
    out << kAppendJournalName
        << ": an import or top-up did not finish; the next start, import or top-up finishes "
           "it or takes back what it added.\n";
    sound = false;
  }
  // The files are checked a share at a time, so that what is found is
  // shown as the check goes on.
  constexpr std::size_t kShare = 512;
  for (std::size_t first = 0; first < stocks.size(); first += kShare) {
    const std::vector<std::string> share(
        stocks.begin() + static_cast<std::ptrdiff_t>(first),
        stocks.begin() + static_cast<std::ptrdiff_t>(std::min(stocks.size(), first + kShare)));
    const std::vector<StockFileFindings> found = CheckStockFiles(share, FindSplitJumps);
    for (std::size_t i = 0; i < share.size(); ++i) {
      sink.subject = share[i];
      plat::dispatch([&] {
        if (found[i].error) std::rethrow_exception(found[i].error);
        for (const std::string& problem : found[i].problems) {
          out << plat::toLocalText(problem) << '\n';
          sound = false;
        }
        for (const std::string& warning : found[i].warnings) {
          out << plat::toLocalText(warning) << '\n';
          warned = true;
        }
      });
    }
  }
  return sound;
}

void RunRepair(const std::vector<std::string>& stocks, std::ostream& out, PrintingSink& sink) {
  // A run cut short is taken back first: its note names where each stock
  // file ended, which a rewritten file no longer matches.
  sink.subject = kAppendJournalName;
  const int before = sink.count;
  plat::dispatch([] { RollBackAppendJournal(""); });
  if (sink.count > before) return;
  for (const std::string& stock : stocks) {
    sink.subject = stock;
    plat::dispatch([&] { out << plat::toLocalText(RepairStockFile(stock)) << '\n'; });
  }
}

int RunSplit(const std::string& stock, const CommandLine& line, std::ostream& out,
             PrintingSink& sink) {
  sink.subject = stock;
  SplitOutcome outcome = SplitOutcome::Done;
  plat::dispatch([&] {
    std::string said;
    outcome = SplitStockFile(stock, line.splitDay, {line.splitNewShares, line.splitOldShares},
                             line.force, said);
    if (outcome == SplitOutcome::Done) out << plat::toLocalText(said) << '\n';
  });
  if (outcome == SplitOutcome::MadeBefore) sink.say("--force makes it again.");
  return outcome == SplitOutcome::DayNotInFile ? kExitUsage : kExitDone;
}
