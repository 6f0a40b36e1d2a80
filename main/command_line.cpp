/*
 * Reads the program's arguments into a CommandLine, answers the requests that need no folder or
 * stock, and carries a command through to its exit status. Reading leaves a fault in usageError as
 * a sentence; AnswerAtOnce deals with that fault, the help and the version, and RunCommand takes
 * the rest without looking at usageError again. RunCommand loads and checks the settings, takes
 * the folder's lock, and then hands one State and one PrintingSink to the command's own function.
 * The sink's count decides the status where no step has returned one before.
 */
#include "main/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "data/layer_choice.h"
#include "main/command_files.h"
#include "main/config_file.h"
#include "main/import_commands.h"
#include "main/stock_commands.h"
#include "main/working_folder.h"
#include "data/stock_split.h"
#include "platform/runtime/command_line.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "state/state.h"

namespace {

constexpr const char* kProgram = kProgramName;
// The chart is laid out for 800 x 600 pixels: a smaller screen would cut its
// grid and labels off.
constexpr int kSmallestScreenWidth = 800;
constexpr int kSmallestScreenHeight = 600;
constexpr int kLargestScreen = 10000;
// A line number of a stock file: 1 to this.
constexpr std::int64_t kLargestLineNumber = 999999999;

// One table serves both the parser and the help text, so the two can't drift apart. The last
// string of an entry names the option's value and is empty for an option that takes none: --import
// and --topup are such options, and their FILEs arrive as plain arguments. The table is built at
// the first call and kept, so the reference returned stays valid.
const std::vector<plat::CommandLineOption>& Options() {
  static const std::vector<plat::CommandLineOption> options = {
      {{"workdir"}, "Work in the folder DIR (default: the current folder). Only the window makes a missing "
       "one: ~/Kelvanto at once, another after asking.",
       "DIR"},
      {{"import"}, "Import each FILE, a price history, as a click on it in the history list.", ""},
      {{"topup"},
       "Top the stock files up from each FILE, a daily price file, as a click on it in the "
       "daily list, oldest day (modification date) first; without FILE, from every daily "
       "price file of the working folder.", ""},
      {{"check"},
       "Check each stock file STOCK (without STOCK: every one of the working folder) and print "
       "a line for each day doubled or out of date order, unreadable line, unended last line "
       "or text hidden after a character 26; exit status 1 when there is one. Warns of a "
       "close that jumps by a common split ratio. Writes nothing.",
       ""},
      {{"repair"},
       "Rewrite each stock file STOCK in date order, one line per day (the first of a doubled "
       "day stays); unreadable lines are added to STOCK.bad, the file as it was is kept as "
       "STOCK~.", ""},
      {{"split"},
       "Adjust the stock file STOCK for a share split or consolidation: every day before DATE "
       "(2024-06-03 or 03Jun2024) has its prices divided by RATIO (2:1 a split, 1:10 a "
       "consolidation) and its volume multiplied by it; the file as it was is kept as STOCK~ "
       "and the split noted in Kelvanto.spl. Takes STOCK DATE RATIO.", ""},
      {{"force"}, "Make a split that Kelvanto.spl notes as made before again.", ""},
      {{"strict"}, "With --check: warnings of likely unadjusted splits count as problems.", ""},
      {{"chart"},
       "Draw the chart of the stock file STOCK into the picture given by --png; with "
       "--png-dir, of each STOCK named (or --all-stocks) into a picture of its own.",
       "STOCK"},
      {{"png"}, "The PNG picture that --chart writes.", "OUT.png"},
      {{"png-dir"},
       "The folder, which must exist, where --chart writes each stock's picture, named as "
       "the stock file with the extension .png (BHP.stk: BHP.png).",
       "DIR"},
      {{"all-stocks"}, "Chart every stock file of the working folder (with --png-dir).", ""},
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
      {{"ma"},
       "Draw the moving averages of the close over A and B days (2 to 500 each), as the "
       "chart's M key.", "A,B"},
      {{"volume"}, "Draw the volume strip, as the chart's V key.", ""},
      {{"log"}, "Draw on a logarithmic price scale, as the chart's L key.", ""},
      {{"weekly"}, "Draw a bar a week, as the chart's W key.", ""},
      {{"monthly"}, "Draw a bar a month, as the chart's W key twice.", ""},
      {{"help", "h"}, "Show this help.", ""},
      {{"version", "v"}, "Show the version.", ""},
  };
  return options;
}

// A whole number from an option's value, or nothing.
bool ReadWholeNumber(const std::string& text, std::int64_t& value) {
  try {
    // A failed conversion throws before the assignment, so value keeps what it held.
    value = plat::strToInt(text);
    return true;
  } catch (const plat::PlatformError&) {
    return false;
  }
}

// A line number of --from or --to: digits only (no sign, point or
// exponent), from 1 to kLargestLineNumber.
bool ReadLineNumber(const std::string& text, std::int32_t& value) {
  // Nine digits at most keep the sum below far from overflowing and the result within 32 bits.
  // Leading zeros count as digits: "000000012" is 12, but one more zero in front is refused.
  if (text.empty() || text.size() > 9) return false;
  std::int64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // "120" goes through 1 and 12 to 120.
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > kLargestLineNumber) return false;
  value = static_cast<std::int32_t>(number);
  return true;
}

// The chart's layers asked for.
std::string ReadLayerOptions(const plat::ParsedCommandLine& parsed, ChartLayers& layers) {
  // Gives an empty string when the layers are in order, else the sentence for usageError. The
  // averages are switched on after their periods were read, and the bars keep their default when
  // neither --weekly nor --monthly is given.
  if (parsed.isSet("ma")) {
    if (!ReadAveragePeriods(parsed.value("ma"), layers)) {
      return "--ma takes two periods from " + std::to_string(kShortestAverage) + " to " +
             std::to_string(kLongestAverage) + " days, as 20,50, not \"" + parsed.value("ma") +
             "\".";
    }
    layers.averages = true;
  }
  layers.volume = parsed.isSet("volume");
  layers.logScale = parsed.isSet("log");
  if (parsed.isSet("weekly") && parsed.isSet("monthly")) {
    return "choose one of --weekly and --monthly.";
  }
  if (parsed.isSet("weekly")) layers.bars = LayerBars::Week;
  if (parsed.isSet("monthly")) layers.bars = LayerBars::Month;
  return {};
}

// The checks of the options that only make sense together.
std::string CheckChartOptions(const plat::ParsedCommandLine& parsed, CommandLine& line) {
  const bool chart = line.action == CommandAction::Chart;
  // An option that belongs to --chart alone has to stand in this list too; left out, it would be
  // accepted with other commands and have no effect there.
  for (const char* option : {"png", "png-dir", "all-stocks", "all", "days", "from", "to", "width",
                             "height", "ma", "volume", "log", "weekly", "monthly"}) {
    if (!chart && parsed.isSet(option)) return std::string("--") + option + " belongs to --chart.";
  }
  if (!chart) return {};
  if (parsed.isSet("png") && parsed.isSet("png-dir")) return "choose one of --png and --png-dir.";
  if (parsed.isSet("png-dir")) {
    // The folder's name was made absolute before this check, and an empty name stays empty on the
    // way, so --png-dir= is caught here.
    if (line.pictureFolder.empty()) return "--png-dir needs a folder.";
    if (line.allStocks && !line.stock.empty()) {
      return "--all-stocks charts every stock file: name no STOCK with it.";
    }
    if (!line.allStocks && line.stock.empty()) return "--chart needs a STOCK or --all-stocks.";
  } else {
    if (parsed.value("png").empty()) return "--chart needs --png OUT.png.";
    if (line.allStocks) return "--all-stocks needs --png-dir DIR.";
    if (line.stock.empty()) return "--chart needs a STOCK.";
    // Further STOCKs are in files, the first one in stock; one --png picture can't take several
    // charts, so a second name is refused by quoting it.
    if (!line.files.empty()) {
      return "unexpected argument \"" + line.files.front() +
             "\" (one STOCK with --png; several with --png-dir).";
    }
  }

  // Counts the kinds of range asked for, with --from and --to as one kind. The later kind
  // overwrites line.range, which does no harm because a count above 1 is refused below. With none
  // given the range stays LastYear.
  int ranges = 0;
  if (parsed.isSet("all")) {
    line.range = ChartRange::All;
    ++ranges;
  }
  if (parsed.isSet("days")) {
    const std::string days = parsed.value("days");
    // The text itself is compared, not its value, so "0100" is refused as "50" is.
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
    // The order matters: the two numbers are compared once both have been read. For --from 5 --to
    // 5 a single line passes, while --from 6 --to 5 is refused.
    if (!ReadLineNumber(parsed.value("from"), line.fromLine) ||
        !ReadLineNumber(parsed.value("to"), line.toLine) || line.fromLine > line.toLine) {
      return "--from N --to M take whole line numbers with 1 <= N <= M, not \"" +
             parsed.value("from") + "\" and \"" + parsed.value("to") + "\".";
    }
    line.range = ChartRange::FromTo;
    ++ranges;
  }
  if (ranges > 1) return "choose one of --all, --days and --from/--to.";

  // Ties an option to its least value and to the field it fills, so that one loop checks both
  // sizes alike. The pointers lead into line, which outlives the loop.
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
    // The limits are tested on the 64-bit value, before it is narrowed to int; a huge number is
    // refused and not cut down to one that would fit. A width of 799 is refused and 800 taken, up
    // to 10000.
    if (!ReadWholeNumber(parsed.value(option.name), value) || value < option.smallest ||
        value > kLargestScreen) {
      return std::string("--") + option.name + " takes a number of pixels from " +
             std::to_string(option.smallest) + " to " + std::to_string(kLargestScreen) + ".";
    }
    *option.size = static_cast<int>(value);
  }
  return ReadLayerOptions(parsed, line.layers);
}

// STOCK DATE RATIO of --split, with the checks of --chart's options that
// apply to every command but --chart.
std::string CheckSplitArguments(const plat::ParsedCommandLine& parsed, CommandLine& line) {
  // The three arguments are known by their place alone, so the count is checked before files[1]
  // and files[2] are read.
  if (line.files.size() != 3) return "--split needs STOCK DATE RATIO (--split BHP 2024-06-03 2:1).";
  const std::optional<DayNumber> day = ParseSplitDate(line.files[1]);
  if (!day) {
    return "--split takes a DATE such as 2024-06-03 or 03Jun2024, not \"" + line.files[1] + "\".";
  }
  const std::optional<SplitRatio> ratio = ParseSplitRatio(line.files[2]);
  if (!ratio) {
    return "--split takes a RATIO of two positive whole numbers such as 2:1 or 1:10, not \"" +
           line.files[2] + "\".";
  }
  // Stored once both texts are known to be good; after an error the fields keep their defaults.
  line.splitDay = *day;
  line.splitNewShares = ratio->newShares;
  line.splitOldShares = ratio->oldShares;
  return CheckChartOptions(parsed, line);
}

// The arguments with a --chart that names no stock of its own (followed by
// another option, as in --chart --all-stocks, or by nothing) given an empty
// value: the option would otherwise take the next option for its stock.
std::vector<std::string> WithChartsOwnStocks(std::vector<std::string> arguments) {
  // The list is a copy, changed in place: {"--chart", "--all-stocks"} becomes {"--chart=",
  // "--all-stocks"}, while {"--chart", "BHP"} stays as it is and BHP is the option's value.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // After a bare "--" the rest are plain arguments, so a "--chart" there is left as typed.
    if (arguments[i] == "--") break;
    if (arguments[i] != "--chart") continue;
    const bool nextIsOption = i + 1 < arguments.size() && arguments[i + 1].size() > 2 &&
                              arguments[i + 1].rfind("--", 0) == 0;
    if (i + 1 == arguments.size() || nextIsOption) arguments[i] = "--chart=";
  }
  return arguments;
}

// --- running a command

// The settings a click in the window would work with: the configuration
// (its defaults when there is none; the file is left for the window's first
// start to write) and the program's file names.
void LoadSettings(State& s, PrintingSink& sink) {
  // Messages raised while the settings are read stand under the configuration file's name. The
  // subject stays so after the return, until another step sets it.
  sink.subject = kConfigFileName;
  plat::dispatch([&s] {
    if (plat::fileExists(kConfigFileName)) {
      ReadConfig(s);
    } else {
      SetDefaultConfig(s);
    }
  });
  // Comes after the settings, since the name is put together from ListExt as they leave it.
  s.StockListFileName = "Kelvanto" + s.ListExt;
  s.ResultsFileName = "Kelvanto.res";
  s.NotesFileName = "Kelvanto.swl";
  s.DailyPrefix = "C";
}

}  // namespace

// Builds the whole CommandLine without carrying anything out. It returns at the first fault found,
// so the fields are complete only when usageError is empty. The start folder and the home folder
// are parameters, which lets a caller give others than the process's own.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const std::string& startFolder, const std::string& home) {
  CommandLine line;
  line.startFolder = startFolder;
  const plat::ParsedCommandLine parsed =
      plat::parseCommandLine(WithChartsOwnStocks(arguments), Options());
  if (!parsed.ok) {
    line.usageError = parsed.error;
    return line;
  }
  // Help and version are looked at before the commands, so --help with an --import that lacks its
  // FILE still shows the help.
  if (parsed.isSet("help")) {
    line.action = CommandAction::Help;
    return line;
  }
  if (parsed.isSet("version")) {
    line.action = CommandAction::Version;
    return line;
  }
  if (parsed.isSet("workdir")) {
    // "~" must be expanded first: "~/shares" isn't an absolute path, and AbsolutePath would put it
    // under the start folder.
    line.workingFolder = AbsolutePath(ExpandHome(parsed.value("workdir"), home), startFolder);
    if (line.workingFolder.empty()) {
      line.usageError = "--workdir needs a folder.";
      return line;
    }
  }

  // Each command sets the action, so a second one would replace the first; the count is what tells
  // them apart from a single command. With none the action stays Window.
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
  if (parsed.isSet("split")) {
    line.action = CommandAction::Split;
    ++commands;
  }
  if (parsed.isSet("chart")) {
    line.action = CommandAction::Chart;
    line.stock = parsed.value("chart");
    // Both are made absolute here, against the start folder, because relative names would
    // otherwise depend on the current folder at the time of painting.
    line.picture = AbsolutePath(parsed.value("png"), startFolder);
    line.pictureFolder = AbsolutePath(parsed.value("png-dir"), startFolder);
    line.allStocks = parsed.isSet("all-stocks");
    ++commands;
  }
  if (commands > 1) {
    line.usageError = "choose one of --import, --topup, --check, --repair, --split and --chart.";
    return line;
  }

  line.files = parsed.arguments;
  // A chart's further STOCKs follow its first; --png takes one (said below).
  const bool takesFiles = line.action == CommandAction::Import ||
                          line.action == CommandAction::TopUp ||
                          line.action == CommandAction::Check ||
                          line.action == CommandAction::Repair ||
                          line.action == CommandAction::Split ||
                          line.action == CommandAction::Chart;
  if (line.action == CommandAction::Import && line.files.empty()) {
    line.usageError = "--import needs at least one FILE.";
  } else if (line.action == CommandAction::Repair && line.files.empty()) {
    line.usageError = "--repair needs at least one STOCK.";
  } else if (line.action == CommandAction::Split) {
    // CheckSplitArguments goes on to CheckChartOptions itself, so this branch refuses the chart's
    // options as the last one does.
    line.usageError = CheckSplitArguments(parsed, line);
  } else if (!takesFiles && !line.files.empty()) {
    line.usageError = "unexpected argument \"" + line.files.front() + "\".";
  } else {
    // --topup and --check without files pass through here, since an empty list is allowed for
    // them.
    line.usageError = CheckChartOptions(parsed, line);
  }
  // Tested only while no fault has been found, so that the first sentence isn't replaced by a
  // later one.
  if (line.usageError.empty() && parsed.isSet("force") && line.action != CommandAction::Split) {
    line.usageError = "--force belongs to --split.";
  }
  if (line.usageError.empty() && parsed.isSet("strict") && line.action != CommandAction::Check) {
    line.usageError = "--strict belongs to --check.";
  }
  line.force = parsed.isSet("force");
  line.strict = parsed.isSet("strict");
  return line;
}

// Takes the current folder as the start folder, so it has to be called before the program changes
// to its working folder. The program's own name in argv[0] is skipped, and an unset HOME is passed
// on as an empty text.
CommandLine ReadProgramCommandLine(int argc, char** argv) {
  const char* home = std::getenv("HOME");
  return ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc), plat::currentFolder(),
                         home != nullptr ? home : "");
}

// An exit status means that the program is done; no value means that the caller has to go on to
// the window or a command. The fault is looked at first because a faulty line may still carry an
// action.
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
      "Exit status of a command: 0 done or nothing to do, 1 messages were printed\n"
      "(--check: problems found; a missing FILE), 2 wrong command line, missing\n"
      "STOCK or working folder (or no display for the window), 3 the working folder\n"
      "was in use for 10 seconds.",
      Options(),
      "[--import FILE... | --topup [FILE...] | --check [--strict] [STOCK...] |\n"
      "  --repair STOCK... | --split STOCK DATE RATIO [--force] |\n"
      "  --chart STOCK --png OUT.png | --chart STOCK... --png-dir DIR |\n"
      "  --chart --all-stocks --png-dir DIR] [--ma A,B] [--volume] [--log]\n"
      "  [--weekly|--monthly]");
}

// Works in the current folder and doesn't read line.workingFolder, so the caller must have changed
// to that folder before. The steps go from what changes nothing to what writes: settings, their
// check, the lock, the command.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err,
               ChartPainter paintChart) {
  // Made before the settings are read so that their messages are printed and counted too; its
  // destructor puts the former sink back on every way out.
  PrintingSink sink(err);

  // A FILE that is missing is said and left, and the others are taken: a
  // batch that was cut short has retired some of its files, and the same
  // command given again finishes it.
  CommandLine taken = line;
  if (line.action == CommandAction::Import || line.action == CommandAction::TopUp) {
    for (const std::string& file : line.files) {
      // Looked up before the wait for the lock, one entry for each FILE in the same order.
      // TakeListedFile can then tell a file that went during the wait from one that wasn't there
      // at all.
      taken.foundAtStart.push_back(!LocateExistingFile(file, line.startFolder).empty());
    }
  }

  State s;
  const int saidBefore = sink.count;
  LoadSettings(s, sink);
  // Settings that would put files in the wrong place stop every command
  // before it writes or lists anything, even the lock's file; a fault
  // already said is not said twice.
  if (!SettingsPlaceFilesSafely(s, sink.count == saidBefore)) return kExitMessages;

  // Declared outside the switch so that it lives until the function returns, past the end of the
  // command's work.
  plat::FolderLock lock;
  // A folder that can't hold the lock file can't take a command's writes
  // either; the command then meets its own file errors.
  if (lock.acquire(kLockWaitMilliseconds) == plat::FolderLock::Result::Busy) {
    // Written straight to err and not through the sink, whose subject still is the one left by the
    // settings; the count doesn't matter here, as the status is returned at once.
    err << kProgram << ": the working folder " << plat::currentFolder()
        << " is in use by another Kelvanto; gave up after "
        << kLockWaitMilliseconds / 1000 << " seconds.\n";
    return kExitLocked;
  }

  switch (line.action) {
    case CommandAction::Import:
      RunImport(s, taken, sink);
      break;
    case CommandAction::TopUp:
      RunTopUp(s, taken, sink);
      break;
    case CommandAction::Check:
    case CommandAction::Repair: {
      std::vector<std::string> stocks;
      if (!FindStockFiles(s, line, sink, stocks)) return kExitUsage;
      if (line.action == CommandAction::Repair) {
        RunRepair(stocks, out, sink);
      } else {
        bool warned = false;
        const bool sound = RunCheck(stocks, out, sink, warned);
        // Problems end in kExitMessages at once. Warnings alone do so with --strict; without it
        // the sink's count decides at the end, as for the other commands.
        if (!sound || (warned && line.strict)) return kExitMessages;
      }
      break;
    }
    case CommandAction::Split: {
      CommandLine one = line;
      // files holds STOCK, DATE and RATIO, and the search would take all three for stocks. For
      // "BHP 2024-06-03 2:1" the copy keeps BHP, while RunSplit gets the full line with the day
      // and ratio already read.
      one.files = {line.files.front()};
      std::vector<std::string> stocks;
      if (!FindStockFiles(s, one, sink, stocks)) return kExitUsage;
      const int status = RunSplit(stocks.front(), line, out, sink);
      if (status != kExitDone) return status;
      break;
    }
    case CommandAction::Chart: {
      // Only the program with the windows can paint; the other never gets here.
      if (paintChart == nullptr) return kExitUsage;
      const int status = paintChart(s, line, out, sink);
      // A status of kExitDone isn't returned here but goes on to the count, so a message raised
      // during the painting still shows in the exit status.
      if (status != kExitDone) return status;
      break;
    }
    default:
      break;
  }
  // One message is enough for kExitMessages, even when the command did the rest of its work: of
  // three FILEs with one missing, the other two may be taken and the status is still 1.
  return sink.count > 0 ? kExitMessages : kExitDone;
}
