#include "main/command_line.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/append_journal.h"
#include "data/daily_topup.h"
#include "data/history_import.h"
#include "data/stock_date.h"
#include "data/stock_file_check.h"
#include "main/config_file.h"
#include "state/state.h"
#include "main/working_folder.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/processors.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgram = kProgramName;
// The chart is laid out for 800 x 600 pixels: a smaller screen would cut its
// grid and labels off.
constexpr int kSmallestScreenWidth = 800;
constexpr int kSmallestScreenHeight = 600;
constexpr int kLargestScreen = 10000;
// A line number of a stock file: 1 to this.
constexpr std::int64_t kLargestLineNumber = 999999999;

const std::vector<plat::CommandLineOption>& Options() {
  static const std::vector<plat::CommandLineOption> options = {
      {{"workdir"}, "Work in the folder DIR, made when missing (default: the current folder).",
       "DIR"},
      {{"import"}, "Import each FILE, a price history, as a click on it in the history list.", ""},
      {{"topup"},
       "Top the stock files up from each FILE, a daily price file, as a click on it in the "
       "daily list, oldest day (modification date) first; without FILE, from every daily "
       "price file of the working folder.", ""},
      {{"check"},
       "Check each stock file STOCK (without STOCK: every one of the working folder) and print "
       "a line for each day doubled or out of date order, unreadable line, unended last line "
       "or text hidden after a character 26; exit status 1 when there is one. Writes nothing.",
       ""},
      {{"repair"},
       "Rewrite each stock file STOCK in date order, one line per day (the first of a doubled "
       "day stays); unreadable lines are added to STOCK.bad, the file as it was is kept as "
       "STOCK~.", ""},
      {{"chart"}, "Draw the chart of the stock file STOCK into the picture given by --png.",
       "STOCK"},
      {{"png"}, "The PNG picture that --chart writes.", "OUT.png"},
      {{"all"}, "Chart all days (the \"All\" box).", ""},
      {{"days"}, "Chart the last 100 or 200 days (the \"100\" and \"200\" boxes).", "N"},
      {{"from"},
       "Chart from line N of the stock file (Detail's From box); needs --to. 1 <= N <= M.",
       "N"},
      {{"to"},
       "Chart up to line M of the stock file (Detail's To box), or its last line; needs "
       "--from.", "M"},
      {{"width"}, "Draw for a screen W pixels wide (default and least 800).", "W"},
      {{"height"}, "Draw for a screen H pixels high (default and least 600).", "H"},
      {{"help", "h"}, "Show this help.", ""},
      {{"version", "v"}, "Show the version.", ""},
  };
  return options;
}

// A whole number from an option's value, or nothing.
bool ReadWholeNumber(const std::string& text, std::int64_t& value) {
  try {
    value = plat::strToInt(text);
    return true;
  } catch (const plat::PlatformError&) {
    return false;
  }
}

// A line number of --from or --to: digits only (no sign, point or
// exponent), from 1 to kLargestLineNumber.
bool ReadLineNumber(const std::string& text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > kLargestLineNumber) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

std::string Absolute(const std::string& name, const std::string& folder) {
  if (name.empty() || fs::path(name).is_absolute()) return name;
  return (fs::path(folder) / name).lexically_normal().string();
}

// The checks of the options that only make sense together.
std::string CheckChartOptions(const plat::ParsedCommandLine& parsed, CommandLine& line) {
  const bool chart = line.action == CommandAction::Chart;
  for (const char* option : {"png", "all", "days", "from", "to", "width", "height"}) {
    if (!chart && parsed.isSet(option)) return std::string("--") + option + " belongs to --chart.";
  }
  if (!chart) return {};
  if (parsed.value("png").empty()) return "--chart needs --png OUT.png.";

  int ranges = 0;
  if (parsed.isSet("all")) {
    line.range = ChartRange::All;
    ++ranges;
  }
  if (parsed.isSet("days")) {
    const std::string days = parsed.value("days");
    if (days == "100") {
      line.range = ChartRange::Last100;
    } else if (days == "200") {
      line.range = ChartRange::Last200;
    } else {
      return "--days takes 100 or 200, not \"" + days + "\".";
    }
    ++ranges;
  }
  if (parsed.isSet("from") != parsed.isSet("to")) return "--from and --to go together.";
  if (parsed.isSet("from")) {
    if (!ReadLineNumber(parsed.value("from"), line.fromLine) ||
        !ReadLineNumber(parsed.value("to"), line.toLine) || line.fromLine > line.toLine) {
      return "--from N --to M take whole line numbers with 1 <= N <= M, not \"" +
             parsed.value("from") + "\" and \"" + parsed.value("to") + "\".";
    }
    line.range = ChartRange::FromTo;
    ++ranges;
  }
  if (ranges > 1) return "choose one of --all, --days and --from/--to.";

  struct ScreenOption {
    const char* name;
    int smallest;
    int* size;
  };
  for (const ScreenOption& option :
       {ScreenOption{"width", kSmallestScreenWidth, &line.screenWidth},
        ScreenOption{"height", kSmallestScreenHeight, &line.screenHeight}}) {
    if (!parsed.isSet(option.name)) continue;
    std::int64_t value = 0;
    if (!ReadWholeNumber(parsed.value(option.name), value) || value < option.smallest ||
        value > kLargestScreen) {
      return std::string("--") + option.name + " takes a number of pixels from " +
             std::to_string(option.smallest) + " to " + std::to_string(kLargestScreen) + ".";
    }
    *option.size = static_cast<int>(value);
  }
  return {};
}

// --- running a command

// The settings a click in the window would work with: the configuration
// (its defaults when there is none; the file is left for the window's first
// start to write) and the program's file names.
void LoadSettings(State& s, PrintingSink& sink) {
  sink.subject = kConfigFileName;
  plat::dispatch([&s] {
    if (plat::fileExists(kConfigFileName)) {
      ReadConfig(s);
    } else {
      SetDefaultConfig(s);
    }
  });
  s.StockListFileName = "Kelvanto" + s.ListExt;
  s.ResultsFileName = "Kelvanto.res";
  s.NotesFileName = "Kelvanto.swl";
  s.DailyPrefix = "C";
}

// The path a FILE argument names: an absolute one as it is; a relative one
// in the start folder when it is there, else in the working folder.
std::string LocateFile(const std::string& name, const std::string& startFolder) {
  if (fs::path(name).is_absolute()) return name;
  const std::string started = Absolute(name, startFolder);
  if (plat::fileExists(started)) return started;
  return plat::joinPath(plat::currentFolder(), name);
}

// The file that LocateFile finds, as its name stands on the disk, and its
// stamp in `stamp` when asked; empty when there is no such file. One look-up
// for each FILE of a batch of thousands, where LocateFile and the checks
// after it took several.
std::string LocateExistingFile(const std::string& name, const std::string& startFolder,
                               plat::FileStamp* stamp = nullptr) {
  if (fs::path(name).is_absolute()) return plat::existingFileName(name, stamp).value_or("");
  const std::string started = Absolute(name, startFolder);
  if (std::optional<std::string> found = plat::existingFileName(started, stamp)) return *found;
  return plat::existingFileName(plat::joinPath(plat::currentFolder(), name), stamp).value_or("");
}

// The working folder as a command finds it once: the command never leaves
// it, and asking the system for it for each of thousands of FILEs costs more
// than their import.
struct WorkingFolder {
  WorkingFolder() : text(plat::currentFolder()), path(text) {}
  // Whether `folder` is this one: the same path as written, else the same
  // folder on the disk.
  bool holds(const fs::path& folder) const {
    if (folder == path) return true;
    std::error_code ec;
    return fs::equivalent(folder, path, ec) && !ec;
  }
  const std::string text;
  const fs::path path;
};

// What a list of the window shows, looked up by name: a batch of thousands
// of files looks each one up, and a scan of the list for each would cost
// the square of their number.
class ListedFiles {
 public:
  explicit ListedFiles(std::vector<std::string> names) : names_(std::move(names)) {
    for (const std::string& name : names_) {
      exact_.insert(name);
      byLowerCase_.emplace(plat::lowerCased(name), name);  // the first in the list wins
    }
  }
  // The entry that names `wanted`: the same name exactly, else regardless of
  // letter case; empty when none does.
  std::string find(const std::string& wanted) const {
    if (exact_.count(wanted) != 0) return wanted;
    const auto found = byLowerCase_.find(plat::lowerCased(wanted));
    return found == byLowerCase_.end() ? std::string() : found->second;
  }

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> byLowerCase_;
};

// The name under which a list of the window would show the file at `path`
// with `mask`: only a file of the working folder itself, matching the mask.
std::string ListedName(const std::string& path, const std::string& mask) {
  std::error_code ec;
  const fs::path onDisk(plat::resolveName(path));
  if (!fs::equivalent(onDisk.parent_path(), fs::current_path(), ec) || ec) return {};
  return FindListed(plat::listFiles("", mask), onDisk.filename().string());
}

// The file each FILE of `line` names, as one text for every way of typing
// it, found before any of them is worked on (an import removes its file).
std::vector<std::string> FileIdentities(const CommandLine& line) {
  std::vector<std::string> identities;
  for (const std::string& file : line.files) {
    // A file that is there is known by its device and number, whatever the
    // path to it (a link, "..", a second name); one that is not by its path
    // made plain.
    plat::FileStamp stamp;
    if (!LocateExistingFile(file, line.startFolder, &stamp).empty()) {
      identities.push_back(std::to_string(stamp.device) + ":" + std::to_string(stamp.inode));
      continue;
    }
    const std::string path = plat::resolveName(LocateFile(file, line.startFolder));
    std::error_code ec;
    identities.push_back("path " + fs::weakly_canonical(path, ec).string());
  }
  return identities;
}

// For each FILE of `line`, whether an earlier FILE names the same file.
std::vector<bool> GivenBefore(const CommandLine& line) {
  std::unordered_set<std::string> seen;
  std::vector<bool> before;
  for (const std::string& identity : FileIdentities(line)) {
    before.push_back(!seen.insert(identity).second);
  }
  return before;
}

// The name under which the list with `mask` shows the `index`-th FILE of
// `line`, when `takes` accepts it; empty otherwise, and the sink then says
// why it is left alone: given before (`givenBefore` from GivenBefore),
// gone while the command waited for the working folder, outside the working
// folder, or `refused` (not a file the list takes). `listed` is the list,
// read once for the whole command: a batch of thousands would otherwise
// read the folder thousands of times.
std::string TakeListedFile(std::size_t index, const CommandLine& line,
                           const std::vector<bool>& givenBefore, const ListedFiles& listed,
                           const WorkingFolder& here,
                           const std::function<bool(const std::string&)>& takes,
                           const std::string& refused, PrintingSink& sink) {
  if (givenBefore[index]) {
    sink.say("given more than once; it is taken once.");
    return {};
  }
  const std::string found = LocateExistingFile(line.files[index], line.startFolder);
  if (found.empty()) {
    sink.say("no such file any more; it went while this command waited for the working folder.");
    return {};
  }
  const fs::path onDisk(found);
  const fs::path parent = onDisk.parent_path().empty() ? fs::path(".") : onDisk.parent_path();
  if (!here.holds(parent)) {
    sink.say("not in the working folder " + here.text +
             "; only the files of that folder are taken.");
    return {};
  }
  const std::string name = listed.find(onDisk.filename().string());
  if (name.empty() || !takes(name)) {
    sink.say(refused);
    return {};
  }
  return name;
}

// A lane thread's sink: the lines of the FILE it imports, kept until that
// FILE's turn to print. Questions are answered No, as PrintingSink does.
class HoldingSink : public plat::MessageSink {
 public:
  bool receive(const plat::MessageRecord& record) override {
    held->push_back(PrintingSink::lineOf(record));
    return false;
  }
  bool showsEveryMessage() const override { return true; }
  std::vector<std::string>* held = nullptr;
};

// The histories of a batch that lanes import, FILE indexes in the command
// line's order; each lane takes the next one left.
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

// Marks in `inLane` the histories of `paths` (FILE indexes; empty: not
// taken) that lanes import: those whose stock file is not there under any
// spelling (nor a link in its place) and is made by no other history given;
// those that share one go in turn, in order. Returns how many lanes to run;
// below 2 nothing is marked.
std::size_t ChooseLaneHistories(const State& s, const WorkingFolder& here,
                                const std::vector<std::string>& paths, std::vector<bool>& inLane) {
  const std::size_t files = paths.size();
  inLane.assign(files, false);
  std::size_t laneHistories = 0;
  if (BatchLanesAllowed(s)) {
    // Every name of the folder, of any kind, read once: a look-up of each
    // stock file's name in every spelling costs more for thousands.
    std::unordered_set<std::string> present;
    std::error_code listing;
    for (fs::directory_iterator entry(here.path, listing), end; !listing && entry != end;
         entry.increment(listing)) {
      present.insert(plat::lowerCased(entry->path().filename().string()));
    }
    std::unordered_map<std::string, int> makers;
    std::vector<std::string> stocks(files);
    for (std::size_t i = 0; i < files; ++i) {
      if (paths[i].empty()) continue;
      stocks[i] = plat::lowerCased(HistoryStockFileName(paths[i], s.StockExt.str()));
      ++makers[stocks[i]];
    }
    for (std::size_t i = 0; i < files; ++i) {
      if (listing || paths[i].empty() || makers[stocks[i]] > 1) continue;
      if (present.count(stocks[i].substr(stocks[i].rfind('/') + 1)) != 0) continue;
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

void RunImport(State& s, const CommandLine& line, PrintingSink& sink) {
  const std::string mask = "*" + s.HistoryExt;
  const std::string refused = "not a price history of the working folder; the history list "
                              "takes the " + mask + " files of " + plat::currentFolder() + ".";
  const std::vector<bool> givenBefore = GivenBefore(line);
  const ListedFiles listed(plat::listFiles("", mask));
  const WorkingFolder here;
  const std::size_t files = line.files.size();
  // Each FILE's lines, printed in the command line's order at the end.
  std::vector<std::vector<std::string>> lines(files);
  std::vector<std::string> paths(files);  // as the history list's click: empty when not taken
  for (std::size_t i = 0; i < files; ++i) {
    sink.subject = line.files[i];
    sink.held = &lines[i];
    const std::string name = TakeListedFile(
        i, line, givenBefore, listed, here, [](const std::string&) { return true; }, refused,
        sink);
    if (!name.empty()) paths[i] = plat::joinPath(here.text, name);
  }
  std::vector<bool> inLane;
  const std::size_t lanes = ChooseLaneHistories(s, here, paths, inLane);
  // What lanes of a batch cut short left goes first, however few lanes run now.
  const std::string folder = plat::joinPath(here.text, "");
  RemoveLaneTemporaries(s, folder);

  // The whole batch is flushed to the disk once, at its end; only then does
  // each imported history go.
  HistoryBatch batch;
  LaneWork work;
  std::vector<std::exception_ptr> laneErrors(files);
  std::vector<char> leftForTurn(files, 0);  // a lane found the stock file made meanwhile
  const auto runLane = [&](State& own, int lane) {
    HoldingSink holding;
    plat::MessageSink* const replaced = plat::setThreadMessageSink(&holding);
    for (std::size_t i = 0; work.take(i);) {
      holding.held = &lines[i];
      own.CurrentFileName = paths[i];
      try {
        if (!ImportHistoryInLane(own, batch, lane)) leftForTurn[i] = 1;
      } catch (...) {
        laneErrors[i] = std::current_exception();
      }
    }
    plat::setThreadMessageSink(replaced);
  };
  // Only this thread writes the journal: once a roll-back found no note, none
  // is there until its next import in turn.
  bool noteMayBeThere = true;
  for (std::size_t i = 0; i < files; ++i) {
    if (paths[i].empty()) continue;
    sink.subject = line.files[i];
    sink.held = &lines[i];
    s.CurrentFileName = paths[i];
    if (inLane[i]) {
      // The history's turn: a run cut short is undone before a lane writes.
      if (noteMayBeThere) {
        plat::dispatch([&] {
          RollBackAppendJournal(folder);
          noteMayBeThere = false;
        });
      }
      if (!noteMayBeThere) work.files.push_back(i);
      continue;
    }
    plat::dispatch([&s, &batch] { ImportHistoryFile(s, [](const std::string&) {}, &batch); });
    noteMayBeThere = true;
  }
  // The lanes begin once the imports in turn are done: their names are made
  // and renamed as named, without the look-ups of other spellings that
  // those imports make, which would find the folder changed under them.
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<State>> laneStates;
  if (lanes >= 2) {
    try {
      for (std::size_t lane = 2; lane <= lanes; ++lane) {
        laneStates.push_back(std::make_unique<State>());
        State& own = *laneStates.back();
        own.StockExt = s.StockExt;
        own.HistoryExt = s.HistoryExt;
        own.ReverseOption = s.ReverseOption;
        threads.emplace_back(runLane, std::ref(own), static_cast<int>(lane));
      }
    } catch (const std::system_error&) {
      // No thread to be had: this one takes every lane's histories.
    }
  }
  if (lanes >= 2) runLane(s, 1);
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < files; ++i) {
    if (!leftForTurn[i]) continue;
    sink.subject = line.files[i];
    sink.held = &lines[i];
    s.CurrentFileName = paths[i];
    plat::dispatch([&s, &batch] { ImportHistoryFile(s, [](const std::string&) {}, &batch); });
  }
  sink.held = nullptr;
  for (std::size_t i = 0; i < files; ++i) {
    sink.subject = line.files[i];
    for (const std::string& text : lines[i]) sink.say(text);
    if (laneErrors[i]) plat::dispatch([&] { std::rethrow_exception(laneErrors[i]); });
  }

  const BatchOutcome outcome = FinishHistoryBatch(batch);
  // The batch lists its histories as they were stored; they are named here
  // as the command line gives them, in its order.
  std::unordered_map<std::string, std::size_t> fileOf;
  for (std::size_t i = 0; i < files; ++i) {
    if (!paths[i].empty()) fileOf.emplace(paths[i], i);
  }
  std::vector<std::pair<std::size_t, std::exception_ptr>> kept;
  for (std::size_t i = 0; i < outcome.kept.size(); ++i) {
    if (outcome.kept[i]) kept.emplace_back(fileOf.at(batch.histories[i]), outcome.kept[i]);
  }
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [file, error] : kept) {
    sink.subject = line.files[file];
    // A structured binding is captured by way of a plain name: clang before
    // version 16 captures no binding.
    const std::exception_ptr& raised = error;
    plat::dispatch([&] { std::rethrow_exception(raised); });
  }
  if (outcome.flushFailure) {
    sink.subject = kProgram;
    plat::dispatch([&] { std::rethrow_exception(outcome.flushFailure); });
  }
}

// The day the top-up stamps on the daily file `name`, as a number that
// orders days; 0 when its date can't be read (the top-up then says why).
DayNumber DailyFileDay(const std::string& name) {
  const std::optional<std::time_t> time = plat::fileModificationTime(name);
  if (!time) return 0;
  return ParseStockDate(FormatDailyDate(*time)).value_or(0);
}

// `err` gets the word that there was nothing to top up from: not counted as
// a message, so that a scheduled run on a day without files is no failure.
void RunTopUp(State& s, const CommandLine& line, std::ostream& err, PrintingSink& sink) {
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
    if (batch.empty()) {
      err << kProgram << ": no daily price files to top up from; the daily list takes the "
          << kinds << " of " << plat::currentFolder() << ".\n";
      return;
    }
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
  // Each stock file takes its days oldest first, whatever order the files
  // came in: a day is only appended after the days already stored.
  std::stable_sort(batch.begin(), batch.end(),
                   [](const DailyFile& a, const DailyFile& b) { return a.day < b.day; });
  for (const DailyFile& daily : batch) {
    sink.subject = daily.given;
    // As the daily list's click: the full path in the folder the list shows.
    s.CurrentFileName = plat::joinPath(here.text, daily.name);
    plat::dispatch([&s] { TopUpDailyFile(s); });
  }
}

// The stock files that the STOCK arguments name, as the stock list shows
// them: a name with or without the extension, or a path to a file of the
// working folder; every stock file of the folder when none is named. False,
// after saying which, when one names no stock file.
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

// Prints the problems of each stock file; true when there are none.
bool RunCheck(const std::vector<std::string>& stocks, std::ostream& out, PrintingSink& sink) {
  bool sound = true;
  // The note of a run cut short: its days are still in the stock files until
  // the next start, import or top-up takes them back.
  if (plat::fileExists(kAppendJournalName)) {
    out << kAppendJournalName
        << ": an import or top-up did not finish; the next start, import or top-up finishes "
           "it or takes back what it added.\n";
    sound = false;
  }
  for (const std::string& stock : stocks) {
    sink.subject = stock;
    plat::dispatch([&] {
      for (const std::string& problem : CheckStockFile(stock)) {
        out << plat::toLocalText(problem) << '\n';
        sound = false;
      }
    });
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

}  // namespace

PrintingSink::PrintingSink(std::ostream& err) : err_(err), previous_(plat::messageSink()) {
  plat::setMessageSink(this);
}

PrintingSink::~PrintingSink() { plat::setMessageSink(previous_); }

bool PrintingSink::receive(const plat::MessageRecord& record) {
  say(lineOf(record));
  return false;
}

std::string PrintingSink::lineOf(const plat::MessageRecord& record) {
  std::string text = plat::toLocalText(record.text);
  // One line each: the box's line breaks become blanks.
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += text[i];
    }
  }
  if (record.kind == plat::MessageRecord::Kind::Question) line += " (answered No)";
  return line;
}

void PrintingSink::say(const std::string& text) {
  if (held != nullptr) {
    held->push_back(text);
    return;
  }
  err_ << subject << ": " << text << '\n';
  ++count;
}

std::string FindListed(const std::vector<std::string>& listed, const std::string& wanted) {
  return ListedFiles(listed).find(wanted);
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const std::string& startFolder, const std::string& home) {
  CommandLine line;
  line.startFolder = startFolder;
  const plat::ParsedCommandLine parsed = plat::parseCommandLine(arguments, Options());
  if (!parsed.ok) {
    line.usageError = parsed.error;
    return line;
  }
  if (parsed.isSet("help")) {
    line.action = CommandAction::Help;
    return line;
  }
  if (parsed.isSet("version")) {
    line.action = CommandAction::Version;
    return line;
  }
  if (parsed.isSet("workdir")) {
    line.workingFolder = Absolute(ExpandHome(parsed.value("workdir"), home), startFolder);
    if (line.workingFolder.empty()) {
      line.usageError = "--workdir needs a folder.";
      return line;
    }
  }

  int commands = 0;
  if (parsed.isSet("import")) {
    line.action = CommandAction::Import;
    ++commands;
  }
  if (parsed.isSet("topup")) {
    line.action = CommandAction::TopUp;
    ++commands;
  }
  if (parsed.isSet("check")) {
    line.action = CommandAction::Check;
    ++commands;
  }
  if (parsed.isSet("repair")) {
    line.action = CommandAction::Repair;
    ++commands;
  }
  if (parsed.isSet("chart")) {
    line.action = CommandAction::Chart;
    line.stock = parsed.value("chart");
    line.picture = Absolute(parsed.value("png"), startFolder);
    ++commands;
  }
  if (commands > 1) {
    line.usageError = "choose one of --import, --topup, --check, --repair and --chart.";
    return line;
  }

  line.files = parsed.arguments;
  const bool takesFiles = line.action == CommandAction::Import ||
                          line.action == CommandAction::TopUp ||
                          line.action == CommandAction::Check ||
                          line.action == CommandAction::Repair;
  if (line.action == CommandAction::Import && line.files.empty()) {
    line.usageError = "--import needs at least one FILE.";
  } else if (line.action == CommandAction::Repair && line.files.empty()) {
    line.usageError = "--repair needs at least one STOCK.";
  } else if (!takesFiles && !line.files.empty()) {
    line.usageError = "unexpected argument \"" + line.files.front() + "\".";
  } else if (line.action == CommandAction::Chart && line.stock.empty()) {
    line.usageError = "--chart needs a STOCK.";
  } else {
    line.usageError = CheckChartOptions(parsed, line);
  }
  return line;
}

CommandLine ReadProgramCommandLine(int argc, char** argv) {
  const char* home = std::getenv("HOME");
  return ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), plat::currentFolder(),
                         home != nullptr ? home : "");
}

std::optional<int> AnswerAtOnce(const CommandLine& line, std::ostream& out, std::ostream& err) {
  if (!line.usageError.empty()) {
    err << kProgram << ": " << line.usageError << "\nTry Kelvanto --help.\n";
    return kExitUsage;
  }
  if (line.action == CommandAction::Help) {
    out << CommandLineHelp();
    return kExitDone;
  }
  if (line.action == CommandAction::Version) {
    out << kVersionText << '\n';
    return kExitDone;
  }
  return std::nullopt;
}

std::string CommandLineHelp() {
  return plat::commandLineHelp(
      kProgram,
      "Kelvanto, share charts for the private investor.\n"
      "Without a command it opens its window in the working folder.\n"
      "Exit status of a command: 0 done, 1 messages were printed (--check: problems\n"
      "found), 2 wrong command line or missing file, 3 the working folder was in use\n"
      "for 10 seconds.",
      Options(),
      "[--import FILE... | --topup [FILE...] | --check [STOCK...] | --repair STOCK... |\n"
      "  --chart STOCK --png OUT.png]");
}

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err,
               ChartPainter paintChart) {
  PrintingSink sink(err);

  if (line.action == CommandAction::Import || line.action == CommandAction::TopUp) {
    for (const std::string& file : line.files) {
      if (LocateExistingFile(file, line.startFolder).empty()) {
        err << kProgram << ": " << file << ": no such file.\n";
        return kExitUsage;
      }
    }
  }

  plat::FolderLock lock;
  // A folder that can't hold the lock file can't take a command's writes
  // either; the command then meets its own file errors.
  if (lock.acquire(kLockWaitMilliseconds) == plat::FolderLock::Result::Busy) {
    err << kProgram << ": the working folder " << plat::currentFolder()
        << " is in use by another Kelvanto; gave up after "
        << kLockWaitMilliseconds / 1000 << " seconds.\n";
    return kExitLocked;
  }

  State s;
  LoadSettings(s, sink);
  switch (line.action) {
    case CommandAction::Import:
      RunImport(s, line, sink);
      break;
    case CommandAction::TopUp:
      RunTopUp(s, line, err, sink);
      break;
    case CommandAction::Check:
    case CommandAction::Repair: {
      std::vector<std::string> stocks;
      if (!FindStockFiles(s, line, sink, stocks)) return kExitUsage;
      if (line.action == CommandAction::Repair) {
        RunRepair(stocks, out, sink);
      } else if (!RunCheck(stocks, out, sink)) {
        return kExitMessages;
      }
      break;
    }
    case CommandAction::Chart: {
      // Only the program with the windows can paint; the other never gets here.
      if (paintChart == nullptr) return kExitUsage;
      const int status = paintChart(s, line, out, sink);
      if (status != kExitDone) return status;
      break;
    }
    default:
      break;
  }
  return sink.count > 0 ? kExitMessages : kExitDone;
}
