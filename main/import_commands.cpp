#include "main/import_commands.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/batch_import.h"
#include "data/daily_topup.h"
#include "data/stock_date.h"
#include "main/command_files.h"
#include "platform/runtime/file_system.h"
#include "state/state.h"

namespace {

// The history list's click for each FILE of `line`: the full path of the
// history, or empty for a FILE not taken, whose lines (why it is left
// alone) are kept in `held` until its turn to print.
std::vector<std::string> TakeHistories(const State& s, const CommandLine& line,
                                       std::vector<std::vector<std::string>>& held,
                                       PrintingSink& sink) {
  const std::string mask = "*" + s.HistoryExt;
  const std::string refused = "not a price history of the working folder; the history list "
                              "takes the " + mask + " files of " + plat::currentFolder() + ".";
  const std::vector<bool> givenBefore = GivenBefore(line);
  const ListedFiles listed(plat::listFiles("", mask));
  const WorkingFolder here;
  std::vector<std::string> paths(line.files.size());
  held.assign(line.files.size(), {});
  for (std::size_t i = 0; i < line.files.size(); ++i) {
    sink.subject = line.files[i];
    sink.held = &held[i];
    const std::string name = TakeListedFile(
        i, line, givenBefore, listed, here, [](const std::string&) { return true; }, refused,
        sink);
    if (!name.empty()) paths[i] = plat::joinPath(here.text, name);
  }
  sink.held = nullptr;
  return paths;
}

// Prints each FILE's lines in the command line's order: why it was left
// alone, or what its import showed; then what kept histories whose days
// were stored, and what befell the batch as a whole.
void PrintBatch(const CommandLine& line, const std::vector<std::vector<std::string>>& held,
                const BatchReport& report, PrintingSink& sink) {
  for (std::size_t i = 0; i < line.files.size(); ++i) {
    sink.subject = line.files[i];
    for (const std::string& text : held[i]) sink.say(text);
    for (const plat::MessageRecord& record : report.messages[i]) sink.receive(record);
  }
  for (std::size_t i = 0; i < line.files.size(); ++i) {
    sink.subject = line.files[i];
    for (const plat::MessageRecord& record : report.kept[i]) sink.receive(record);
  }
  sink.subject = kProgramName;
  for (const plat::MessageRecord& record : report.ofTheBatch) sink.receive(record);
}

// The day the top-up stamps on the daily file `name`, as a number that
// orders days; 0 when its date can't be read (the top-up then says why).
DayNumber DailyFileDay(const std::string& name) {
  const std::optional<std::time_t> time = plat::fileModificationTime(name);
  if (!time) return 0;
  return ParseStockDate(FormatDailyDate(*time)).value_or(0);
}

// When a command takes none of its FILEs (each retired by the same batch
// that was cut short), what that batch left half done is still settled, as
// a click on any file would settle it.
void SettleRunCutShort(PrintingSink& sink) {
  sink.subject = kAppendJournalName;
  plat::dispatch([] { RollBackAppendJournal(""); });
}

}  // namespace

void RunTopUp(State& s, const CommandLine& line, PrintingSink& sink) {
  const std::string mask = "*" + s.DailyExt;
  std::string prefix = s.DailyPrefix.str();
  for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string kinds = prefix + "w, " + prefix + "s, " + prefix + "t, " + prefix + "p and " +
                            prefix + "d files (" + mask + ")";
  const std::string refused = "not a daily price file of the working folder; the daily list "
                              "takes the " + kinds + " of " + plat::currentFolder() + ".";
  // The list shows every file of the extension, but only these kinds add
  // anything; a click on another one would merely merge leftovers.
  const auto ofAKind = [&s](const std::string& name) {
    return DailyFileKindOf(name, s.DailyPrefix.str()) != DailyFileKind::None;
  };
  struct DailyFile {
    std::string given;  // as the command line names it
    std::string name;   // as the daily list shows it
    DayNumber day;
  };
  std::vector<DailyFile> batch;
  if (line.files.empty()) {
    for (const std::string& name : plat::listFiles("", mask)) {
      if (ofAKind(name)) batch.push_back({name, name, DailyFileDay(name)});
    }
    // Nothing to do is no failure and no news: a scheduled run on a
    // holiday ends with status 0 and leaves its log empty.
    if (batch.empty()) return;
  }
  const std::vector<bool> givenBefore = GivenBefore(line);
  const ListedFiles listed(plat::listFiles("", mask));
  const WorkingFolder here;
  for (std::size_t i = 0; i < line.files.size(); ++i) {
    sink.subject = line.files[i];
    const std::string name =
        TakeListedFile(i, line, givenBefore, listed, here, ofAKind, refused, sink);
    if (name.empty()) continue;
    batch.push_back({line.files[i], name, DailyFileDay(name)});
  }
  if (batch.empty()) SettleRunCutShort(sink);
  // The days are taken oldest first, whatever order the files came in: each
  // is then appended after the days already stored, where a day out of
  // order would have each stock file written anew to put it in its place.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const DailyFile& a, const DailyFile& b) { return a.day < b.day; });
  for (const DailyFile& daily : batch) {
    sink.subject = daily.given;
    // As the daily list's click: the full path in the folder the list shows.
    s.CurrentFileName = plat::joinPath(here.text, daily.name);
    plat::dispatch([&s] { TopUpDailyFile(s); });
  }
}

void RunImport(State& s, const CommandLine& line, PrintingSink& sink) {
  std::vector<std::vector<std::string>> held;
  const std::vector<std::string> paths = TakeHistories(s, line, held, sink);
  if (std::all_of(paths.begin(), paths.end(), [](const std::string& p) { return p.empty(); })) {
    BatchReport none;
    none.messages.resize(paths.size());
    none.kept.resize(paths.size());
    PrintBatch(line, held, none, sink);
    SettleRunCutShort(sink);
    return;
  }
  const BatchReport report = ImportHistoryBatch(s, paths);
  PrintBatch(line, held, report, sink);
}
