/*
 * Checks the command line from reading arguments to the exit status, mostly by running commands in
 * a scratch folder and comparing files, messages and pictures. Arguments become a CommandLine,
 * which a fixture hands to RunCommand in the current folder; two string streams catch what was
 * said. Imports, top-ups and charts are also done through the window's forms, and the results must
 * match byte for byte or pixel for pixel. Batches in lanes are repeated on one processor, killed
 * part way or made to fail, then given again. Some tests start the built program through the
 * shell, for its real exit status, its loaded libraries or its own painting.
 */
#include "main/chart_command.h"
#include "main/command_line.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_window.h"
#include "data/append_journal.h"
#include "data/batch_import.h"
#include "data/history_import.h"
#include "data/layer_choice.h"
#include "platform/runtime/errors.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/stock_selection.h"
#include "main/working_folder.h"
#include "main/workflow.h"
#include "platform/gui/application.h"
#include "platform/gui/screen.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/folder_lock.h"
#include "platform/runtime/processors.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace fs = std::filesystem;

namespace {

// --- reading the command line

struct LineCase {
  std::vector<std::string> args;
  // The action is expected even where the line is wrong, so a row with a usage error still pins
  // down which command the reader had settled on.
  CommandAction action;
  bool usageError;
};

// Puts a space before each argument, the first one too. The result can therefore be appended
// straight after a shell command, as the chart test that starts the program does; arguments that
// hold spaces would fall apart there.
std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += " " + arg;
  return text;
}

TEST(ReadCommandLine, ActionsAndUsageErrors) {
  using A = CommandAction;
  // Some rows fix limits from both sides: width 799 is refused and 800 taken, height 599 and 600
  // likewise, and averages run from 2 to 500, with 1 and 501 refused. Where two commands are
  // given, the later one is the action reported: --import a.csv --topup gives TopUp together with
  // a usage error. 2024-06-31 is refused because June has 30 days.
  const std::vector<LineCase> cases = {
      {{}, A::Window, false},
      {{"--workdir", "w"}, A::Window, false},
      {{"--help"}, A::Help, false},
      {{"-h"}, A::Help, false},
      {{"--version"}, A::Version, false},
      {{"--import", "a.csv", "b.csv"}, A::Import, false},
      {{"a.csv", "--import"}, A::Import, false},
      {{"--topup", "cw.txt"}, A::TopUp, false},
      {{"--topup"}, A::TopUp, false},
      {{"--check"}, A::Check, false},
      {{"--check", "BHP", "RIO.stk"}, A::Check, false},
      {{"--repair", "BHP"}, A::Repair, false},
      {{"--chart", "BHP", "--png", "o.png"}, A::Chart, false},
      {{"--chart=BHP", "--png=o.png", "--days", "200", "--width", "1024", "--height", "768"},
       A::Chart, false},
      {{"--chart", "BHP", "--png", "o.png", "--from", "5", "--to", "50"}, A::Chart, false},
      // Usage errors.
      {{"--bogus"}, A::Window, true},
      {{"-workdir", "w"}, A::Window, true},
      {{"--workdir"}, A::Window, true},
      {{"a.csv"}, A::Window, true},
      {{"--import"}, A::Import, true},
      {{"--import", "a.csv", "--topup"}, A::TopUp, true},
      {{"--repair"}, A::Repair, true},
      {{"--check", "--repair", "BHP"}, A::Repair, true},
      {{"--split", "BHP", "2024-06-03", "2:1"}, A::Split, false},
      {{"--split", "BHP", "03Jun2024", "1:10", "--force"}, A::Split, false},
      {{"--check", "--strict"}, A::Check, false},
      {{"--split", "BHP", "2024-06-03"}, A::Split, true},
      {{"--split", "BHP", "2024-06-31", "2:1"}, A::Split, true},
      {{"--split", "BHP", "2024-06-03", "2.5:1"}, A::Split, true},
      {{"--split", "BHP", "2024-06-03", "0:1"}, A::Split, true},
      {{"--split", "BHP", "2024-06-03", "2:1", "--days", "100"}, A::Split, true},
      {{"--repair", "BHP", "--force"}, A::Repair, true},
      {{"--split", "BHP", "2024-06-03", "2:1", "--strict"}, A::Split, true},
      {{"--check", "BHP", "--days", "100"}, A::Check, true},
      {{"--chart", "BHP"}, A::Chart, true},
      {{"--png", "o.png"}, A::Window, true},
      {{"--import", "a.csv", "--days", "100"}, A::Import, true},
      {{"--chart", "BHP", "--png", "o.png", "--days", "150"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--all", "--days", "100"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--from", "5"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--from", "x", "--to", "5"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--width", "20"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--width", "799"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--height", "599"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--width", "800", "--height", "600"}, A::Chart, false},
      {{"--chart", "BHP", "--png", "o.png", "extra"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "20,50", "--volume", "--log", "--weekly"},
       A::Chart, false},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "2,500", "--monthly"}, A::Chart, false},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "1,50"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "20,501"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "20"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--ma", "20,+50"}, A::Chart, true},
      {{"--chart", "BHP", "--png", "o.png", "--weekly", "--monthly"}, A::Chart, true},
      {{"--check", "BHP", "--volume"}, A::Check, true},
      // A folder of pictures.
      {{"--chart", "BHP", "RIO", "--png-dir", "pics"}, A::Chart, false},
      {{"--chart", "--all-stocks", "--png-dir", "pics", "--days", "100"}, A::Chart, false},
      {{"--png-dir", "pics", "--all-stocks", "--chart"}, A::Chart, false},
      {{"--chart", "BHP", "--png", "o.png", "--png-dir", "pics"}, A::Chart, true},
      {{"--chart", "--all-stocks", "--png", "o.png"}, A::Chart, true},
      {{"--chart", "BHP", "--all-stocks", "--png-dir", "pics"}, A::Chart, true},
      {{"--chart", "--png-dir", "pics"}, A::Chart, true},
      {{"--chart", "--png", "o.png"}, A::Chart, true},
      {{"--chart", "BHP", "--png-dir", ""}, A::Chart, true},
      {{"--check", "--png-dir", "pics"}, A::Check, true},
      {{"--check", "--all-stocks"}, A::Check, true},
  };
  for (const LineCase& c : cases) {
    // The start and home folders are made up and need not exist, as these rows look at the action
    // and the usage error alone.
    const CommandLine line = ReadCommandLine(c.args, "/start", "/home/me");
    EXPECT_EQ(line.action, c.action) << Joined(c.args);
    // An empty usageError means that the line was accepted; the text is printed on a mismatch so
    // that a refusal for the wrong reason can be told apart.
    EXPECT_EQ(!line.usageError.empty(), c.usageError) << Joined(c.args) << ": " << line.usageError;
  }
}

TEST(ReadCommandLine, AFromToRangeTakesWholeLineNumbersInOrder) {
  struct RangeCase {
    const char* from;
    const char* to;
    bool ok;
  };
  // Both numbers must be plain digits, at least 1 and in order. One line alone is a range (1 to
  // 1), 200 to 100 is reversed, and 9999999999 is above 2147483647, the largest value of a 32-bit
  // int. A sign, a blank, a fraction or an exponent is refused even where the value itself would
  // be a whole number, as in 1e2.
  const RangeCase cases[] = {
      {"1", "1", true},    {"5", "50", true},  {"200", "100", false}, {"0", "5", false},
      {"-3", "5", false},  {"1.5", "9", false}, {"5", "1e2", false},  {"+5", "9", false},
      {"5", "", false},    {" 5", "9", false},  {"5", "9999999999", false},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    // The picture is named so that nothing but the range can be wrong with the line; otherwise a
    // refusal would not prove anything about the numbers.
    const CommandLine line = ReadCommandLine(
        {"--chart", "BHP", "--png", "o.png", "--from", c.from, "--to", c.to}, "/start", "/h");
    EXPECT_EQ(line.usageError.empty(), c.ok) << line.usageError;
    // The message says what is allowed.
    if (!c.ok) {
      EXPECT_NE(line.usageError.find("1 <= N <= M"), std::string::npos);
    }
  }
}

TEST(ReadCommandLine, FoldersAndTheChartsRange) {
  // A leading ~ is replaced by the home folder, while a relative picture path is taken from the
  // start folder and not from --workdir: pics/o.png becomes /start/pics/o.png although the command
  // works in /home/me/Kelvanto.
  CommandLine line = ReadCommandLine({"--workdir", "~/Kelvanto", "--chart", "BHP", "--png",
                                      "pics/o.png", "--from", "5", "--to", "50"},
                                     "/start", "/home/me");
  EXPECT_EQ(line.workingFolder, "/home/me/Kelvanto");
  EXPECT_EQ(line.picture, "/start/pics/o.png");
  EXPECT_EQ(line.stock, "BHP");
  EXPECT_EQ(line.range, ChartRange::FromTo);
  EXPECT_EQ(line.fromLine, 5);
  EXPECT_EQ(line.toLine, 50);
  // Without --width and --height the chart is laid out for a screen of 800 by 600.
  EXPECT_EQ(line.screenWidth, 800);
  EXPECT_EQ(line.screenHeight, 600);

  line = ReadCommandLine({"--workdir", "data", "--import", "x.csv", "/abs/y.csv"}, "/start", "/h");
  EXPECT_EQ(line.workingFolder, "/start/data");
  // FILE arguments stay as they were typed, unlike the folders, which are made absolute. Messages
  // name a file in the typed form, and the place to look for it is settled when the command runs.
  EXPECT_EQ(line.files, (std::vector<std::string>{"x.csv", "/abs/y.csv"}));

  // With none of --days, --all or --from and --to, the range is the last year, as the third of
  // these lines shows.
  EXPECT_EQ(ReadCommandLine({"--chart", "B", "--png", "o", "--days", "100"}, "/", "/").range,
            ChartRange::Last100);
  EXPECT_EQ(ReadCommandLine({"--chart", "B", "--png", "o", "--all"}, "/", "/").range,
            ChartRange::All);
  EXPECT_EQ(ReadCommandLine({"--chart", "B", "--png", "o"}, "/", "/").range, ChartRange::LastYear);
}

TEST(ReadCommandLine, AFolderOfPicturesTakesItsStocksAfterTheFirst) {
  // An option between the stocks does not end their list: AMC comes after --png-dir and its value
  // and still counts as a stock.
  CommandLine line = ReadCommandLine({"--chart", "BHP", "RIO.stk", "--png-dir", "pics", "AMC"},
                                     "/start", "/h");
  ASSERT_EQ(line.usageError, "");
  EXPECT_EQ(line.pictureFolder, "/start/pics");
  EXPECT_EQ(line.picture, "");
  // The first STOCK goes to stock and the further ones to files, so code that walks the stocks of
  // a chart command has to take both, in that order.
  EXPECT_EQ(line.stock, "BHP");
  EXPECT_EQ(line.files, (std::vector<std::string>{"RIO.stk", "AMC"}));
  EXPECT_FALSE(line.allStocks);

  line = ReadCommandLine({"--chart", "--all-stocks", "--png-dir", "/p"}, "/start", "/h");
  ASSERT_EQ(line.usageError, "");
  // With --all-stocks both places for names stay unset, and the flag alone says that the stocks
  // come from the folder.
  EXPECT_EQ(line.stock, "");
  EXPECT_TRUE(line.allStocks);
  EXPECT_EQ(line.pictureFolder, "/p");
}

// The tilde counts only as the whole path or before a slash at its start. ~other/K, the shell's
// form for another user's home, and a tilde further inside a path are left alone.
TEST(WorkingFolder, ExpandHome) {
  EXPECT_EQ(ExpandHome("~", "/home/me"), "/home/me");
  EXPECT_EQ(ExpandHome("~/Kelvanto", "/home/me"), "/home/me/Kelvanto");
  EXPECT_EQ(ExpandHome("~other/K", "/home/me"), "~other/K");
  EXPECT_EQ(ExpandHome("/data/~/K", "/home/me"), "/data/~/K");
}

// --- running commands

// `count` days from 2 January 2004 on, prices wandering between 1.00 and 3.00.
// `count` days of `code`, their prices `scale` times those of BHP's.
std::string StockText(int count, const char* code = "BHP", double scale = 1.0) {
  // The table makes month names independent of the locale. A made-up month has 28 days, so each
  // date exists in every month: i = 0 is 01Jan2004, i = 28 is 01Feb2004 and i = 336 is 01Jan2005.
  // The dates rise with i and none comes twice.
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text;
  for (int i = 0; i < count; ++i) {
    // The factor 37 shares no divisor with 100, so the remainders run through 100 different values
    // before one repeats and the bars jump about. At i = 0 and scale 1 the line has high 1.300,
    // low 1.000, close 1.100 and volume 100000; the close lies between low and high by
    // construction.
    const double low = (1.0 + 1.5 * ((i * 37) % 100) / 100.0 + i / 400.0) * scale;
    char line[96];
    std::snprintf(line, sizeof line, "%-5s  %02d%s%04d %7.3f %7.3f %7.3f  %d\r\n", code,
                  1 + i % 28, kMonths[(i / 28) % 12], 2004 + i / 336, low + 0.3 * scale, low,
                  low + 0.1 * scale, 100000 + 977 * i);
    text += line;
  }
  return text;
}

// Runs commands inside the process, in the scratch folder that the base fixture provides. out and
// err belong to the fixture and are emptied before each run, so they describe the latest run
// alone; a test that needs earlier output has to copy it first.
class CommandTest : public plat::testing::WorkingFolderTest {
 protected:
  // Runs the command line `args` in the current folder.
  int run(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    // The current folder serves as the start folder, so plain file names mean the files the test
    // has just written. The home folder is one that doesn't exist, which keeps a stray ~ away from
    // the real user's files.
    const CommandLine line = ReadCommandLine(args, plat::currentFolder(), "/nonexistent");
    // This is EXPECT and not ASSERT because a fatal assertion returns without a value and so can't
    // stand in a function that returns int.
    EXPECT_EQ(line.usageError, "");
    return RunCommand(line, out, err, PaintChartCommand);
  }
  std::vector<std::string> errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Makes the folder, parents included, and changes into it, so that relative names written
  // afterwards land there. Tests that move between folders keep an absolute root first, since a
  // relative path would be taken from the folder entered last.
  static void enter(const std::string& sub) {
    fs::create_directories(sub);
    fs::current_path(sub);
  }
  std::ostringstream out;
  std::ostringstream err;
};

const char* const kHistory =
    "\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"\r\n"
    "BHP,02 Jan 2004,12.34,12.10,12.20,1234567\r\n"
    "BHP,05 Jan 2004,12.50,12.20,12.40,1500000\r\n"
    "BHP,06 Jan 2004,12.60,12.30,12.55,990000\r\n";

// Gives two folders the same files, lets the window work in one and the command in the other, and
// compares the stock files. RIO.stk already holds 2 January 2004 with other prices, so a day that
// is stored already is covered beside BHP's new file.
TEST_F(CommandTest, AnImportWritesWhatTheHistoryListsClickWrites) {
  const std::string stored = "BHP    31Dec2003  12.000  11.900  11.950  1000\r\n"
                             "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n";
  const std::string root = plat::currentFolder();
  for (const char* sub : {"window", "command"}) {
    enter(root + "/" + sub);
    writeFile("BHP.csv", kHistory);
    writeFile("RIO.csv", "RIO,02 Jan 2004,55.5,54.1,55.0,300\r\n");
    writeFile("RIO.stk", stored);
  }

  enter(root + "/window");
  {
    // The block ends the form and its State before the command runs, so nothing the window holds
    // in memory can reach the command.
    State s;
    TForm1 form(s);
    form.FormCreate();
    RunStart(s);
    for (const char* name : {"BHP.csv", "RIO.csv"}) plat::testing::clickListEntry(form.FLBox2, name);
  }
  enter(root + "/command");
  EXPECT_EQ(run({"--import", "BHP.csv", "RIO.csv"}), kExitDone) << err.str();
  EXPECT_EQ(err.str(), "");

  for (const char* name : {"BHP.stk", "RIO.stk"}) {
    EXPECT_EQ(readFile(root + "/command/" + name), readFile(root + "/window/" + name)) << name;
  }
  // Two missing or empty files would have passed the comparison above; this makes sure that
  // something was stored.
  EXPECT_NE(readFile("BHP.stk"), "");
  EXPECT_FALSE(plat::fileExists("BHP.csv"));
  EXPECT_FALSE(plat::fileExists("BHP.x"));
  // The configuration is left for the window's first start to write.
  EXPECT_FALSE(plat::fileExists("Zazeza.cfg"));
}

// The day of a record comes from the file's modification date and not from its text, so both
// folders must get the same file days before anything is compared.
TEST_F(CommandTest, ATopUpWritesWhatTheDailyListsClickWrites) {
  const std::string root = plat::currentFolder();
  for (const char* sub : {"window", "command"}) {
    enter(root + "/" + sub);
    writeFile("BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
    writeFile("cw1.txt",
              "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
              "NEW\r\n      1.40 1.45 1.30 0.05 1.35 1.50 1.20 2,000\r\n");
    writeFile("CS2.TXT", "BHP\r\n      12.50 12.55 12.40 0.05 12.45 12.60 12.30 900\r\n");
    // Of 5 and 6 October 2001.
    setFileDay("cw1.txt", 2001, 10, 5);
    setFileDay("CS2.TXT", 2001, 10, 6);
  }

  enter(root + "/window");
  {
    State s;
    TForm1 form(s);
    form.FormCreate();
    RunStart(s);
    for (const char* name : {"cw1.txt", "CS2.TXT"}) plat::testing::clickListEntry(form.FLBox1, name);
  }
  enter(root + "/command");
  EXPECT_EQ(run({"--topup", "cw1.txt", "CS2.TXT"}), kExitDone) << err.str();

  for (const char* name : {"BHP.stk", "NEW.stk", "cw1.bak", "CS2.bak"}) {
    EXPECT_EQ(readFile(root + "/command/" + name), readFile(root + "/window/" + name)) << name;
    EXPECT_TRUE(plat::fileExists(name)) << name;
  }
  // In the record 12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000 the sixth number is stored as
  // the high, the seventh as the low and the third as the close, and the volume loses its commas.
  // The day before it in the file stays as it was.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n"
                                 "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n"
                                 "BHP    06Okt2001  12.600  12.300  12.400  900\r\n");
  EXPECT_FALSE(plat::fileExists("cw1.txt"));

  // Files the daily list would not take are refused, naming the kinds.
  writeFile("readme.txt", "x");
  // This one has the right prefix and the wrong extension, while readme.txt has the right
  // extension and the wrong prefix: a daily file needs both.
  writeFile("cw3.csv", "x");
  EXPECT_EQ(run({"--topup", "readme.txt", "cw3.csv"}), kExitMessages);
  const std::vector<std::string> lines = errLines();
  ASSERT_EQ(lines.size(), 2u) << err.str();
  // rfind with position 0 can match at the very start alone, so comparing it with 0 is a test for
  // a prefix. The rest of the line holds the scratch folder's path, which differs from run to run.
  EXPECT_EQ(lines[0].rfind("readme.txt: not a daily price file of the working folder; the daily "
                           "list takes the cw, cs, ct, cp and cd files (*.txt) of ",
                           0),
            0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("cw3.csv: not a daily price file", 0), 0u) << lines[1];
}

TEST_F(CommandTest, MessagesGoToStandardErrorAfterTheFilesName) {
  writeFile("BHP.csv", "BHP,02 Jan 2004,12.34,12.10,12.20,1234567\r\n"
                       "BHP,05 Jan 2004,12.50,x,12.40,1500000\r\n");
  writeFile("notes.txt", "x");
  fs::create_directories("elsewhere");
  writeFile("elsewhere/ABC.csv", "ABC,02 Jan 2004,1,1,1,1\r\n");

  EXPECT_EQ(run({"--import", "BHP.csv", "notes.txt", "elsewhere/ABC.csv"}), kExitMessages);
  const std::vector<std::string> lines = errLines();
  ASSERT_EQ(lines.size(), 3u) << err.str();
  EXPECT_EQ(lines[0].rfind("BHP.csv: A faulty found in line: BHP    05Jan2004 1", 0), 0u)
      << lines[0];
  EXPECT_EQ(lines[1].rfind("notes.txt: not a price history of the working folder; the history "
                           "list takes the *.csv files of ",
                           0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2].rfind("elsewhere/ABC.csv: not in the working folder ", 0), 0u) << lines[2];
  // A faulty line costs that line alone: 2 January is stored although the history's second line
  // has x for a price.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  EXPECT_TRUE(plat::fileExists("elsewhere/ABC.csv"));  // untouched
  EXPECT_TRUE(messages().empty());  // nothing reached the window's boxes
}

// Each FILE that is not taken is named with its own cause, and the command
// ends with status 1; the others are imported as usual.
TEST_F(CommandTest, FilesThatAreNotTakenAreNamedWithTheirCause) {
  const std::string outsideTail = "; only the files of that folder are taken.";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> lines;  // what standard error says, line by line
  } const cases[] = {
      {"a FILE given twice", {"--import", "BHP.csv", "./BHP.csv", "BHP.csv"},
       {"./BHP.csv: given more than once; it is taken once.",
        "BHP.csv: given more than once; it is taken once."}},
      {"a FILE outside the working folder", {"--import", "sub/RIO.csv", "BHP.csv"},
       {"sub/RIO.csv: not in the working folder " + plat::currentFolder() + outsideTail}},
      {"a daily FILE given twice", {"--topup", "cw.txt", "CW.txt"},
       {"CW.txt: given more than once; it is taken once."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh files, since the case before may have retired its input or made
    // stock files. The folder sub may still be there, which create_directories accepts.
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    writeFile("BHP.csv", kHistory);
    writeFile("cw.txt", "BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n");
    fs::create_directories("sub");
    writeFile("sub/RIO.csv", "RIO,02 Jan 2004,55.5,54.1,55.0,300\r\n");

    EXPECT_EQ(run(c.args), kExitMessages);

    EXPECT_EQ(errLines(), c.lines);
    // The file of the command that ran is retired and the file of the other one must not be
    // touched, so which of the two is left follows from the command.
    EXPECT_EQ(plat::fileExists("BHP.csv"), c.args.front() == "--topup");
    EXPECT_EQ(plat::fileExists("cw.txt"), c.args.front() == "--import");
    EXPECT_TRUE(plat::fileExists("sub/RIO.csv"));
    // The first and the last place of the day are the same when it is stored once, so a daily file
    // taken twice would show here. They are also the same when the day is absent, as after an
    // import, because both searches then give npos.
    EXPECT_EQ(readFile("BHP.stk").find("05Okt2001"), readFile("BHP.stk").rfind("05Okt2001"));
  }
}

// A log gets every message: no count in place of the faults after the
// tenth, and a daily file with no price line in it is named (status 1).
TEST_F(CommandTest, EveryMessageIsPrinted) {
  std::string history;
  // With 25 faults, well above ten, a summary in place of the later ones would change the number
  // of lines counted below. The valid line at the end shows that reading goes on to the end of the
  // file.
  for (int i = 0; i < 25; ++i) history += "BHP,02 Jan 2004,x,1,1,1\r\n";
  writeFile("BHP.csv", history + "BHP,05 Jan 2004,12.50,12.20,12.40,1500000\r\n");
  writeFile("cw.txt", "<html>Sorry, no prices today.</html>\r\n");

  EXPECT_EQ(run({"--import", "BHP.csv"}), kExitMessages);
  const std::vector<std::string> lines = errLines();
  ASSERT_EQ(lines.size(), 25u) << err.str();
  EXPECT_EQ(lines.back(), "BHP.csv: A faulty found in line: BHP    02Jan2004 0");

  EXPECT_EQ(run({"--topup", "cw.txt"}), kExitMessages);
  ASSERT_FALSE(errLines().empty());
  EXPECT_EQ(errLines().back(), "cw.txt: No price line found in cw.txt");
  // A daily file that gave no price is not retired, so the user can look at what was downloaded in
  // its place.
  EXPECT_TRUE(plat::fileExists("cw.txt"));
}

// A clock whose first sleep runs `onSleep`: what another program does
// while a command waits for the working folder.
struct WaitingClock : plat::FakeClock {
  void sleep(std::uint32_t milliseconds) override {
    FakeClock::sleep(milliseconds);
    // The function is taken out before it is called, so it runs once even if it sleeps itself, and
    // later sleeps find it empty and only move the fake time on.
    if (onSleep) std::exchange(onSleep, {})();
  }
  std::function<void()> onSleep;
};

TEST_F(CommandTest, AFileThatWentWhileTheCommandWaitedIsNamed) {
  writeFile("BHP.csv", kHistory);
  writeFile("RIO.csv", "RIO,02 Jan 2004,55.5,54.1,55.0,300\r\n");
  plat::FolderLock other;
  // A second lock object in the same process is enough to keep the command waiting, so no other
  // process is needed for this test.
  ASSERT_EQ(other.acquire(0), plat::FolderLock::Result::Held);
  WaitingClock clock;
  // The other program imports BHP.csv and lets the folder go.
  clock.onSleep = [&] {
    plat::deleteFile("BHP.csv");
    other.release();
  };
  plat::setClock(&clock);
  const int status = run({"--import", "BHP.csv", "RIO.csv"});
  // The local clock must not stay registered after this function returns, so the fixture's clock
  // is put back right after the run.
  plat::setClock(&fakeClock);

  EXPECT_EQ(status, kExitMessages);
  // The wording differs from the plain "no such file." of a name that was never there: this file
  // was present when the command began to wait.
  EXPECT_EQ(errLines(), std::vector<std::string>{
                            "BHP.csv: no such file any more; it went while this command waited "
                            "for the working folder."});
  EXPECT_TRUE(plat::fileExists("RIO.stk"));
}

// A batch stores every history's days, flushes once and only then retires
// the histories; one that can't be deleted is named, the others go.
TEST_F(CommandTest, ABatchNamesAHistoryItCouldNotRetire) {
  writeFile("BHP.csv", kHistory);
  writeFile("RIO.csv", "RIO,02 Jan 2004,55.5,54.1,55.0,300\r\n");
  // The hook refuses one kind of operation on one file. The path is compared with its slash, so
  // another file whose name merely ends in RIO.csv would not be caught.
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Delete && path.ends_with("/RIO.csv")) {
      throw plat::InOutError(plat::kAccessDenied);
    }
  });
  const int status = run({"--import", "BHP.csv", "RIO.csv"});
  // The hook is removed before the checks, so that it can't interfere with what follows.
  plat::setFileFaultHook({});

  EXPECT_EQ(status, kExitMessages);
  EXPECT_EQ(errLines(), std::vector<std::string>{"RIO.csv: File access denied: RIO.csv"});
  EXPECT_FALSE(plat::fileExists("BHP.csv"));
  EXPECT_TRUE(plat::fileExists("RIO.csv"));
  // The days are stored although the history could not be deleted, which shows that storing comes
  // first. Giving the history again later finds its day already there.
  EXPECT_EQ(readFile("RIO.stk"), "RIO    02Jan2004  55.500  54.100  55.000  300\r\n");
}

// --- a batch in lanes

// A history of `days` made-up trading days of `code`, the first `first`.
std::string LaneHistory(const std::string& code, int first, int days) {
  std::string text = "\"Stock\",\"Date\",\"High\",\"Low\",\"Close\",\"Volume\"\r\n";
  // Each made-up year has its January alone, with 28 days: i = 0 is 01 Jan 2000, i = 27 is 28 Jan
  // 2000 and i = 28 is 01 Jan 2001. Histories with overlapping values of i thus share days, which
  // the merging cases build on.
  for (int i = first; i < first + days; ++i) {
    char line[96];
    // Prices have two digits before the point and volumes start at 1000, so a stored line takes 48
    // bytes while the volume has four digits and the code at most five letters. Tests below work
    // out offsets and file sizes from that.
    std::snprintf(line, sizeof line, "%s,%02d Jan %04d,%d.50,%d.10,%d.25,%d\r\n", code.c_str(),
                  1 + i % 28, 2000 + i / 28, 10 + i % 9, 10 + i % 9, 10 + i % 9, 1000 + i);
    text += line;
  }
  return text;
}

// Adds a large mixed batch and a way to compare whole folders. Both helpers work in the current
// folder, so the caller enters the right one first.
class LaneBatchTest : public CommandTest {
 protected:
// Enough new histories for several lanes, and beside them everything that
// must go in turn or be refused: a top-up of a stock file, days merged in
// date order, two histories that make one stock file in different letter
// case, a stock file's name taken by a link, faulty lines, a file of no
// prices, a FILE given twice. Returns the command line.
static std::vector<std::string> PrepareLaneBatch(int newHistories) {
  std::vector<std::string> args = {"--import"};
  for (int i = 0; i < newHistories; ++i) {
    const std::string code = "N" + std::to_string(100 + i);
    // Lengths run from 20 to 24 days and each history starts one day later than the one before, so
    // the stock files differ and one written under another's name would be noticed.
    std::string text = LaneHistory(code, i, 20 + i % 5);
    // 31 Jan can't come from the generator, whose days end at 28, and its x is no price. Among 70
    // histories i is 4, 13, 22, 31, 40, 49, 58 and 67, so the eight files N104 to N167 give one
    // message each.
    if (i % 9 == 4) text += code + ",31 Jan 2001,x,1,1,1\r\n";
    writeFile(code + ".csv", text);
    args.push_back(code + ".csv");
    // The special files are spread among the plain ones, so that messages and stores which have to
    // go in turn fall between histories that lanes can take. N111.csv is given twice within two
    // arguments, N100.csv once more at the very end.
    if (i == 7) args.push_back("RIO.csv");
    if (i == 11) args.push_back("./" + code + ".csv");
    if (i == 15) args.push_back("ccc.csv");
  }
  writeFile("RIO.csv", LaneHistory("RIO", 0, 30));
  writeFile(
      "RIO.stk", "RIO    01Jan2000  10.500  10.100  10.250  1000\r\n");
  // The history holds i = 0 to 29 and the stock file already holds i = 19, the 20th of January
  // 2000. New days therefore belong both before and after the stored line, which plain appending
  // could not do.
  writeFile("CCC.csv", LaneHistory("CCC", 0, 30));
  writeFile(
      "CCC.stk", "CCC    20Jan2000  10.500  10.100  10.250  1019\r\n");
  // Its days, i = 10 to 39, overlap those of CCC.csv, so the result depends on the order in which
  // the two are taken.
  writeFile("ccc.csv", LaneHistory("ccc", 10, 30));
  writeFile("DNG.csv", LaneHistory("DNG", 0, 5));
  // The link points to a file that doesn't exist: the name DNG.stk is taken although no stock file
  // can be read through it.
  fs::create_symlink("nowhere.stk", "DNG.stk");
  writeFile("JUNK.csv", "<html>no prices</html>\r\n");
  for (const char* more : {"CCC.csv", "DNG.csv", "JUNK.csv", "N100.csv"}) args.push_back(more);
  return args;
}

// Every name of the folder with its bytes (a link as where it points), but
// the command's lock file.
static std::map<std::string, std::string> FolderContents() {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // The lock file says nothing about what the batch stored, so it is left out of comparisons and
    // of the counts of files.
    if (name.ends_with(".lck")) continue;
    // A link is recorded by its target and not followed, so a link and a regular file with the
    // same bytes still compare as different, and one that leads nowhere can be listed too.
    contents[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                        : readFile(name);
  }
  return contents;
}

};

// Pins the calling thread to one processor while it lives: a batch then
// finds no processor for a second lane.
class OneProcessor {
 public:
  OneProcessor() {
    sched_getaffinity(0, sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the lowest processor the thread was already allowed to use, for example 2 from the set
    // 2, 3 and 6. Taking processor 0 without looking could fail where the process has been limited
    // to others.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    sched_setaffinity(0, sizeof one, &one);
  }
  ~OneProcessor() { sched_setaffinity(0, sizeof before_, &before_); }

 private:
  cpu_set_t before_;
};

// The same batch, imported in lanes and with one import at a time, prints
// the same lines in the same order, ends with the same status and leaves
// the same files, byte for byte; with histories in either order.
TEST_F(LaneBatchTest, ABatchInLanesPrintsAndStoresWhatOneImportAtATimeDoes) {
  const std::string root = plat::currentFolder();
  // What is compared between two ways of running one batch: the status, the messages in their
  // order and the folder's contents afterwards.
  struct Run {
    int status = 0;
    std::string err;
    std::map<std::string, std::string> files;
  };
  std::string order;  // the configuration's reverse option
  const auto importIn = [&](const std::string& sub, bool oneAtATime) {
    // Each run gets a folder of its own below the name of the order, so no run finds stock files
    // of an earlier one.
    enter(root + "/" + order + "/" + sub);
    {
      State settings;
      WriteDefaultConfig(settings);
    }
    std::string config = readFile(kConfigFileName);
    // The default configuration must contain the word Noreverse, which has 9 letters; if find gave
    // npos, replace would throw. For the order Noreverse the word is replaced by itself.
    config.replace(config.find("Noreverse"), 9, order);
    writeFile(kConfigFileName, config);
    const std::vector<std::string> args = PrepareLaneBatch(70);
    std::unique_ptr<OneProcessor> pinned;
    // The pinning begins after the files are prepared and ends before they are read back, so it
    // covers the run and nothing else.
    if (oneAtATime) pinned = std::make_unique<OneProcessor>();
    // Initialisers in braces are evaluated from left to right, so the command has finished before
    // its messages are copied. With parentheses that order would not be guaranteed.
    Run result{run(args), err.str(), {}};
    pinned.reset();
    result.files = FolderContents();
    return result;
  };
  // Asked before any pinning, so it tells how many processors the test really has.
  if (plat::processorsAvailable() < 2) GTEST_SKIP() << "one processor: no lanes to compare";
  Run alone;
  for (const char* reverse : {"reverse", "Noreverse"}) {
    order = reverse;
    alone = importIn("alone", true);
    // Lanes may interleave differently each time, so the batch is repeated three times against the
    // one run without lanes.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(order + ", round " + std::to_string(round));
      const Run lanes = importIn("lanes" + std::to_string(round), false);
      EXPECT_EQ(lanes.status, alone.status);
      EXPECT_EQ(lanes.err, alone.err);
      EXPECT_EQ(lanes.files, alone.files);
    }
  }
  // What the batch was to show, in the command line's order.
  std::vector<std::string> firstWords;
  // errLines reads the fixture's stream, which now holds the last run in lanes with Noreverse.
  // Cutting each line at its first blank leaves the file's name with its colon.
  for (const std::string& line : errLines()) firstWords.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(firstWords, (std::vector<std::string>{
                            "N104.csv:", "./N111.csv:", "N113.csv:", "N122.csv:", "N131.csv:",
                            "N140.csv:", "N149.csv:", "N158.csv:", "N167.csv:", "JUNK.csv:",
                            "N100.csv:"}))
      << err.str();
  EXPECT_EQ(alone.status, kExitMessages);
  EXPECT_EQ(alone.files.count("N100.csv"), 0u);
  // The link that named nothing gave way to the new stock file, as ever.
  EXPECT_EQ(std::count(alone.files.at("DNG.stk").begin(), alone.files.at("DNG.stk").end(), '\n'),
            5);
  // Lines have 48 bytes and the days i = 0 to 18 come first, so the line stored before the import
  // now starts at byte 19 * 48 = 912. It was at byte 0, so the older days were merged in before
  // it.
  EXPECT_EQ(alone.files.at("CCC.stk").find("CCC    20Jan2000"), 19 * 48u);
}

// The kill tests of a batch go in parts, each part a test case of its own
// that takes every kKillParts-th kill point, so that the parts run side by
// side.
constexpr int kKillParts = 4;

// The parameter is the number of the part, from 0 to kKillParts - 1; adding 1 gives the part's
// first kill point or seed.
class LaneBatchKillTest : public LaneBatchTest, public ::testing::WithParamInterface<int> {
 protected:
  // Gives the batch `args` (after a kill) again, as it stands: each history
  // it had retired is named in one line, and nothing else is said.
  void ExpectTheSameCommandFinishes(const std::vector<std::string>& args) {
    // The missing histories are collected before the command is run again, because that run
    // retires the others too. The list follows the command line, as the messages must, and starts
    // at index 1 because args[0] is the option.
    std::vector<std::string> gone;
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (!plat::fileExists(args[i])) gone.push_back(args[i] + ": no such file.");
    }
    // Messages about retired histories alone make the status kExitMessages; a kill before the
    // first deletion leaves none missing, and then the repeated command must end with kExitDone.
    EXPECT_EQ(run(args), gone.empty() ? kExitDone : kExitMessages) << err.str();
    EXPECT_EQ(errLines(), gone);
  }
};

// Range leaves out its end, so the parts are 0, 1, 2 and 3. The names that tests get from this let
// a runner start the parts as separate cases.
INSTANTIATE_TEST_SUITE_P(Part, LaneBatchKillTest, ::testing::Range(0, kKillParts));

// A batch in lanes killed before any of its file operations, then given
// again, the same command: every stock file as an undisturbed batch leaves
// it, and nothing else left in the folder.
TEST_P(LaneBatchKillTest, ABatchInLanesKilledAnywhereLosesAndDoublesNothing) {
  if (plat::processorsAvailable() < 2) GTEST_SKIP() << "one processor: no lanes";
  // Empties the folder, lock and stock files included, and writes the same batch again. The
  // counted run and the killed runs must start from equal folders, or the operation numbers would
  // not mean the same steps.
  const auto prepare = [&] {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    std::vector<std::string> args = {"--import"};
    for (int i = 0; i < 40; ++i) {
      const std::string code = "K" + std::to_string(100 + i);
      writeFile(code + ".csv", LaneHistory(code, i, 10));
      args.push_back(code + ".csv");
    }
    writeFile("CCC.csv", LaneHistory("CCC", 0, 30));
    writeFile("CCC.stk", "CCC    20Jan2000  10.500  10.100  10.250  1019\r\n");
    args.push_back("CCC.csv");
    return args;
  };
  const std::vector<std::string> args = prepare();
  EXPECT_EQ(run(args), kExitDone) << err.str();
  const std::map<std::string, std::string> expected = FolderContents();
  // 40 new stock files and CCC.stk make 41. A history or a scratch file left behind would raise
  // the number, so the result that later runs are held against is itself checked.
  ASSERT_EQ(expected.size(), 41u);
  prepare();
  const int operations = plat::testing::CountFileOperations([&] { run(args); });
  // More than 160 operations give each of the four parts at least 40 kill points; a batch that did
  // far less would make the sweep below say little.
  EXPECT_GT(operations, 160);
  // Part 2, for example, takes operations 3, 7, 11 and so on. The parts don't overlap and together
  // cover each number from 1 to operations.
  for (int killAt = 1 + GetParam(); killAt <= operations; killAt += kKillParts) {
    prepare();
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [&] { run(args); }));
    ExpectTheSameCommandFinishes(args);
    EXPECT_EQ(FolderContents(), expected) << "killed before operation " << killAt;
  }
}

// A batch large enough for the helper's flushes and deletions while the
// lanes go on, killed at random moments (fixed seeds, so that a failure
// repeat) and given again, the same command: every stock file
// holds each day once, and nothing else is left.
TEST_P(LaneBatchKillTest, ALargeBatchKilledAtARandomMomentLosesAndDoublesNothing) {
  if (plat::processorsAvailable() < 2) GTEST_SKIP() << "one processor: no lanes";
  constexpr int kSeeds = 8;
  // The size follows kFlushRound, so the batch stays above two rounds if that constant is changed.
  const int histories = static_cast<int>(2 * kFlushRound + 100);
  std::vector<std::string> args = {"--import"};
  for (int i = 0; i < histories; ++i) args.push_back("L" + std::to_string(1000 + i) + ".csv");
  const auto prepare = [&] {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    // args[i] is a name such as L1000.csv, and its first five characters are the code. That holds
    // while the numbers have four digits, that is, up to 9000 histories.
    for (std::size_t i = 1; i < args.size(); ++i) {
      writeFile(args[i], LaneHistory(args[i].substr(0, 5), static_cast<int>(i), 3));
    }
  };
  prepare();
  // The undisturbed run is timed with a clock that never goes back, so that the kills can be
  // spread over the time this machine needs for the batch.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run(args), kExitDone) << err.str();
  const long took = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
  const std::map<std::string, std::string> expected = FolderContents();
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(histories));
  // With eight seeds and four parts each part takes two: part 0 has seeds 1 and 5, part 3 has 4
  // and 8.
  for (int seed = 1 + GetParam(); seed <= kSeeds; seed += kKillParts) {
    std::mt19937 random(static_cast<unsigned>(seed));
    // The range goes a quarter past the measured time: 80000 microseconds give delays from 0 to
    // 100000. A kill can so fall near the end of a run that is slower than the measured one, and a
    // run may also finish before its kill comes.
    const long delay = std::uniform_int_distribution<long>(0, took + took / 4)(random);
    prepare();
    plat::testing::RunKilledAfter(delay, [&] { run(args); });
    ExpectTheSameCommandFinishes(args);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both maps with the bytes of
    // hundreds of files; the seed and the delay are shown instead.
    EXPECT_TRUE(FolderContents() == expected)
        << "seed " << seed << ", killed after " << delay << " microseconds";
  }
}

// A file operation of a lane that fails names the stock file under its
// history's FILE; that history stays and the others are stored, and the
// same command given again stores it too.
TEST_F(LaneBatchTest, AFailureInALaneKeepsItsHistoryAndNamesItsStockFile) {
  if (plat::processorsAvailable() < 2) GTEST_SKIP() << "one processor: no lanes";
  std::vector<std::string> args = {"--import"};
  for (int i = 0; i < 40; ++i) args.push_back("F" + std::to_string(100 + i) + ".csv");
  // Each case fails one operation, chosen by its kind and its number among operations of that kind
  // on stock files. The files are dealt to lanes as the threads run, so which stock file is hit is
  // not known beforehand.
  struct Case {
    plat::FileOp op;
    int which;  // the failing one of the operations of this kind, from 1
    const char* cause;
  } const cases[] = {
      {plat::FileOp::Create, 1, "Disk full: "},  {plat::FileOp::Create, 23, "Disk full: "},
      {plat::FileOp::Write, 9, "Disk full: "},   {plat::FileOp::Write, 40, "Disk full: "},
      {plat::FileOp::Rename, 2, "File access denied: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("failing " + std::to_string(static_cast<int>(c.op)) + " number " +
                 std::to_string(c.which));
    for (const auto& entry : fs::directory_iterator(".")) fs::remove(entry.path());
    for (std::size_t i = 1; i < args.size(); ++i) {
      writeFile(args[i], LaneHistory(args[i].substr(0, 4), 0, 10));
    }
    // Lanes call the hook at the same time. The atomic increment gives each call its own number,
    // so exactly one of them can reach the wanted one.
    std::atomic<int> seen{0};
    std::mutex failedLock;
    std::string failed;  // the file whose operation failed
    plat::setFileFaultHook([&](plat::FileOp op, const std::string& path) {
      // A lane writes its stock file unnamed, or where the system makes no
      // unnamed files, under a temporary name.
      const bool lanes = path.ends_with(".stk") || path.ends_with(".$$$");
      // The conditions are tested from left to right, so an operation of another kind or on
      // another file is not counted. For which = 23 the first 22 matching operations pass and the
      // 23rd fails.
      if (op != c.op || !lanes || ++seen != c.which) return;
      const std::lock_guard<std::mutex> held(failedLock);
      failed = path;
      // The hook raises the same error for a rename, yet the line expected in that case says that
      // access was denied. The expected cause thus goes with the operation and not simply with the
      // error raised here.
      throw plat::InOutError(plat::kDiskFull);
    });
    const int status = run(args);
    plat::setFileFaultHook({});
    EXPECT_EQ(status, kExitMessages);
    ASSERT_FALSE(failed.empty());
    const std::vector<std::string> lines = errLines();
    ASSERT_EQ(lines.size(), 1u) << err.str();
    // The stock that failed is learnt from the message itself, and its four letters, F100 to F139,
    // are then used to check the file left behind.
    const std::string code = lines[0].substr(0, 4);
    EXPECT_EQ(lines[0], code + ".csv: " + c.cause + code + ".stk");
    // Anything that is no stock file counts as left over, so a scratch file of the failed lane
    // would be found here as well as a history wrongly kept.
    std::vector<std::string> left;
    for (const auto& [name, bytes] : FolderContents()) {
      if (!name.ends_with(".stk")) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{code + ".csv"});
    EXPECT_FALSE(plat::fileExists(code + ".stk"));

    EXPECT_EQ(run({"--import", code + ".csv"}), kExitDone) << err.str();
    EXPECT_EQ(FolderContents().size(), 40u);
    // Ten days of 48 bytes are 480: the repeated import stored the whole history, with no piece of
    // the failed attempt doubled.
    EXPECT_EQ(readFile(code + ".stk").size(), 10 * 48u);
  }
}

TEST_F(CommandTest, AnUnknownOptionIsShownAsItWasTyped) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } const cases[] = {
      {{"--frobnicate"}, "Unknown option '--frobnicate'."},
      {{"--import", "--frobnicate=3", "x.csv"}, "Unknown option '--frobnicate'."},
      {{"-q"}, "Unknown option '-q'."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ReadCommandLine(c.args, plat::currentFolder(), "/nonexistent").usageError, c.error);
  }
}

TEST_F(CommandTest, FilesAreFoundFromTheStartFolderThenInTheWorkingFolder) {
  const std::string root = plat::currentFolder();
  writeFile("BHP.csv", kHistory);
  writeFile("RIO.csv", "RIO,02 Jan 2004,55.5,54.1,55.0,300\r\n");
  fs::create_directories("start");
  // Started in start/ with --workdir naming the folder above it.
  CommandLine line = ReadCommandLine({"--workdir", "..", "--import", "BHP.csv", "../RIO.csv"},
                                     root + "/start", "/nonexistent");
  ASSERT_EQ(line.usageError, "");
  EXPECT_EQ(RunCommand(line, out, err, PaintChartCommand), kExitDone) << err.str();
  EXPECT_TRUE(plat::fileExists("BHP.stk"));
  EXPECT_TRUE(plat::fileExists("RIO.stk"));
}

// A batch cut short has retired some of its files: the same command given
// again names each of them in one line and takes the others.
TEST_F(CommandTest, AMissingFileIsNamedAndTheOthersAreTaken) {
  writeFile("BHP.csv", kHistory);
  EXPECT_EQ(run({"--import", "GONE.csv", "BHP.csv"}), kExitMessages);
  EXPECT_EQ(err.str(), "GONE.csv: no such file.\n");
  EXPECT_FALSE(plat::fileExists("BHP.csv"));
  // The first 16 characters are the padded code and the date, which is enough to show that BHP.csv
  // was imported after the missing file had been named.
  EXPECT_EQ(readFile("BHP.stk").substr(0, 16), "BHP    02Jan2004");

  writeFile("cw1.txt", "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n");
  // 7 January follows the last day of the imported history, 6 January, so the daily record is new
  // and its date can be looked for in the stock file.
  setFileDay("cw1.txt", 2004, 1, 7);
  EXPECT_EQ(run({"--topup", "cw1.txt", "cw0.txt"}), kExitMessages);
  EXPECT_EQ(err.str(), "cw0.txt: no such file.\n");
  EXPECT_TRUE(plat::fileExists("cw1.bak"));
  EXPECT_NE(readFile("BHP.stk").find("BHP    07Jan2004"), std::string::npos);

  writeFile("BHP.stk", StockText(3));
  // A missing STOCK is a usage error, while a missing FILE is a message: histories and daily files
  // are expected to go once they are taken, stock files are not.
  EXPECT_EQ(run({"--chart", "RIO", "--png", "o.png"}), kExitUsage);
  EXPECT_NE(err.str().find("RIO: no such stock file"), std::string::npos) << err.str();
}

TEST_F(CommandTest, ALockedFolderGivesUpAfterTenSecondsWithStatusThree) {
  writeFile("BHP.csv", kHistory);
  plat::FolderLock other;
  ASSERT_EQ(other.acquire(0), plat::FolderLock::Result::Held);

  EXPECT_EQ(run({"--import", "BHP.csv"}), kExitLocked);
  EXPECT_NE(err.str().find("in use by another Kelvanto"), std::string::npos) << err.str();
  // The time passes on the fake clock, so 100 sleeps of 100 ms cost the test no ten real seconds.
  // The count would change if either the interval or the limit did.
  EXPECT_EQ(fakeClock.sleeps(), 100u);  // polled every 100 ms for 10 s
  EXPECT_TRUE(plat::fileExists("BHP.csv"));

  // The window's import waits the same way and says why nothing happened.
  State s;
  TForm1 form(s);
  // The test sets by hand the few settings that the clicks need, without FormCreate or RunStart:
  // the stock extension here, the daily prefix and the list masks further on.
  s.StockExt = ".stk";
  form.FLBox2.setMask("*.csv");
  plat::testing::clickListEntry(form.FLBox2, "BHP.csv");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "The working folder is in use by another Kelvanto (an import or top-up "
                            "started from the command line).\rNothing was changed. Please try again "
                            "in a moment."});
  EXPECT_TRUE(plat::fileExists("BHP.csv"));
  // So does its top-up.
  writeFile("cw1.txt", "BHP\r\n      1 1 1 1 1 1 1 1\r\n");
  s.DailyPrefix = "C";
  form.FLBox1.setMask("*.txt");
  plat::testing::clickListEntry(form.FLBox1, "cw1.txt");
  // The messages pile up over both clicks, so the list holds the import's and the top-up's. The
  // constant is the same text that was spelt out above.
  EXPECT_EQ(messages(), (std::vector<std::string>{kFolderInUseMessage, kFolderInUseMessage}));
  EXPECT_TRUE(plat::fileExists("cw1.txt"));
  EXPECT_FALSE(plat::fileExists("BHP.stk"));

  other.release();
  // The same command works once the lock is released, which shows that the earlier refusals left
  // nothing behind that would block it.
  EXPECT_EQ(run({"--import", "BHP.csv"}), kExitDone) << err.str();
  EXPECT_FALSE(plat::fileExists("BHP.csv"));
}

TEST_F(CommandTest, TheProgramsExitStatusTellsWhatHappened) {
  writeFile("BHP.csv", kHistory);
  writeFile("BAD.csv", "BAD,02 Jan 2004,1,1,1,1\r\nBAD,05 Jan 2004,1,x,1,1\r\n");
  struct Case {
    const char* arguments;
    int status;
    const char* errorStart;  // what standard error begins with
  };
  // The rows share one folder and depend on their order. BAD.csv stores its first line in BAD.stk,
  // which is the one stock file that --check then finds; BHP.csv is imported just before the split
  // that fails because its days, all of January 2004, lack 3 June 2024.
  const Case cases[] = {
      {"--bogus", kExitUsage, "Kelvanto: "},
      {"--import", kExitUsage, "Kelvanto: --import needs at least one FILE."},
      {"--import GONE.csv", kExitMessages, "GONE.csv: no such file."},
      {"--chart BHP", kExitUsage, "Kelvanto: --chart needs --png OUT.png."},
      {"--import BAD.csv", kExitMessages, "BAD.csv: A faulty found in line: "},
      {"--repair", kExitUsage, "Kelvanto: --repair needs at least one STOCK."},
      {"--topup", kExitDone, ""},  // nothing to do
      {"--check", kExitDone, ""},   // the one stock file is sound
      {"--check GONE", kExitUsage, "GONE: no such stock file"},
      {"--split GONE 2024-06-03 2:1", kExitUsage, "GONE: no such stock file"},
      {"--split BHP 2024-06-03 x", kExitUsage, "Kelvanto: --split takes a RATIO"},
      {"--import BHP.csv", kExitDone, ""},
      {"--split BHP 2024-06-03 2:1", kExitUsage, "BHP.stk: BHP.stk holds no day 03Jun2024"},
  };
  for (const Case& c : cases) {
    // The program itself, in the working folder.
    const std::string command =
        std::string("'") + KELVANTO_PROGRAM + "' " + c.arguments + " >out.txt 2>err.txt";
    // The shell adds nothing to the status, and the quotes around the program's path keep a blank
    // in it from splitting it. Output goes to files because system gives back the status alone.
    const int status = std::system(command.c_str());
    const std::string errors = readFile("err.txt");
    // A program ended by a signal has no exit status; -1 stands for that and equals none of the
    // expected values.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.arguments << ": "
                                                                      << errors;
    // An empty errorStart matches any text, so rows with status 0 get their real check from the
    // comparison with an empty text below.
    EXPECT_EQ(errors.rfind(c.errorStart, 0), 0u) << c.arguments << ": " << errors;
    // Status 0 means that nothing was said.
    if (c.status == kExitDone) {
      EXPECT_EQ(errors, "") << c.arguments;
    }
  }
  EXPECT_NE(readFile("BHP.stk"), "");
}

TEST_F(CommandTest, AConfigurationThatWouldMisplaceFilesStopsEveryCommand) {
  writeFile("BHP.stk", "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
  writeFile("AAA.csv", "AAA,02 Jan 2004,1,1,1,1\r\n");
  writeFile("cw1.txt", "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500\r\n");
  setFileDay("cw1.txt", 2024, 6, 3);
  struct Case {
    std::string config;
    int line;
    std::string what;
  };
  const Case cases[] = {
      {".lst\r\n.csv\r\n.txt\r\n", 4, "stock file extension must be an extension such as .stk"},
      {".lst\r\n\r\n.txt\r\n.stk\r\n", 2, "history extension must be an extension such as .csv"},
      {".lst\r\n.csv\r\n.txt\r\n../x\r\n", 4,
       "stock file extension must be an extension such as .stk"},
  };
  const std::vector<std::string> before = plat::listFiles("", "*");
  for (const Case& c : cases) {
    writeFile("Zazeza.cfg", c.config);
    // The first list spells out its type, and the bare braces after it take theirs from it. Each
    // command runs with each faulty configuration, the ones that only read included.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--topup", "cw1.txt"}, {"--topup"}, {"--import", "AAA.csv"},
          {"--check"}, {"--repair", "BHP"}}) {
      SCOPED_TRACE(c.config + " " + args.front());
      EXPECT_EQ(run(args), kExitMessages);
      const std::string word = c.what.substr(0, c.what.find(" must"));
      EXPECT_EQ(err.str(), "Zazeza.cfg: Error in file Zazeza.cfg Line " + std::to_string(c.line) +
                               " (" + word + ")" + c.what.substr(word.size()) +
                               " Menu/View/Long Manual explains every line under "
                               "\"Configuring\".\n");
      EXPECT_EQ(out.str(), "");
      // The list was taken before the configuration was written, so exactly one more file is
      // allowed. No stock file, backup or note may have been made before the command stopped.
      EXPECT_EQ(plat::listFiles("", "*").size(), before.size() + 1);  // with Zazeza.cfg alone
      EXPECT_EQ(readFile("BHP.stk"), "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
    }
  }
}

TEST_F(CommandTest, TheWindowWithoutADisplaySaysSoInOneLineWithStatusTwo) {
  const std::string root = plat::currentFolder();
  // No display named at all, and one named that isn't there.
  for (const char* display : {"-u DISPLAY", "DISPLAY=:97"}) {
    SCOPED_TRACE(display);
    // Both variables are cleared because either could give the toolkit a platform without an X
    // display; the window would then start and the program would not end with this message.
    const std::string command = std::string("env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") +
                                display + " '" + KELVANTO_PROGRAM + "' --workdir '" + root +
                                "/Kelvnato' >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kExitUsage);
    EXPECT_EQ(readFile("err.txt"),
              "Kelvanto: the window needs a graphical display, and none was found; the commands "
              "(--import, --topup, --check, --repair, --chart) work without one: see Kelvanto "
              "--help.\n");
    EXPECT_EQ(readFile("out.txt"), "");
    // The folder named on the command line doesn't exist, so this also fixes the order: the
    // display is looked for before the working folder is made.
    EXPECT_FALSE(fs::exists(root + "/Kelvnato"));  // no folder made for a window never shown
  }
}

// --- batches of daily files, checks and repairs

// The dates of the lines of a stock file, in file order, with the close of
// each ("04Jun2024 12.300").
std::vector<std::string> StoredDays(const std::string& bytes) {
  std::vector<std::string> days;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string code, date, high, low, close;
    // The fields are split at blanks: "BHP    31May2024  12.500  12.200   1.000  1500" gives
    // "31May2024 1.000". The closes differ from file to file in the tests, so each entry shows
    // which daily file its day came from.
    fields >> code >> date >> high >> low >> close;
    days.push_back(date + " " + close);
  }
  return days;
}

TEST_F(CommandTest, ABatchOfDailyFilesIsToppedUpOldestDayFirst) {
  struct File {
    const char* name;
    int day;  // of June 2024
    const char* close;
  };
  struct Case {
    const char* name;
    std::vector<File> files;            // made in the folder
    std::vector<std::string> arguments;  // after --topup
    std::vector<std::string> stored;     // BHP.stk's days, as StoredDays gives them
    std::vector<std::string> untouched;  // files that must stay as they are
    int status = kExitDone;
  };
  // In the second case CS2.TXT and cw1.txt are both of 4 June and CS2.TXT is named first, so its
  // close 4.200 is stored; cs3.txt is named last but goes first, being of 3 June. In the third,
  // the files not taken are dated 3 June with close 9.000, so a wrongly taken one would add a day.
  const std::vector<Case> cases = {
      {"given newest first",
       {{"cw3.txt", 5, "5.000"}, {"cw2.txt", 4, "4.000"}, {"cw1.txt", 3, "3.000"}},
       {"cw3.txt", "cw2.txt", "cw1.txt"},
       {"31May2024 1.000", "03Jun2024 3.000", "04Jun2024 4.000", "05Jun2024 5.000"},
       {}},
      {"one day's files in the order given",
       {{"cw1.txt", 4, "4.100"}, {"CS2.TXT", 4, "4.200"}, {"cs3.txt", 3, "3.000"}},
       {"CS2.TXT", "cw1.txt", "cs3.txt"},
       // The second file of the day adds nothing, and says so.
       {"31May2024 1.000", "03Jun2024 3.000", "04Jun2024 4.200"},
       {},
       kExitMessages},
      {"without FILE: every daily file, any letter case",
       {{"CW2.TXT", 5, "5.000"}, {"cw1.txt", 4, "4.000"}, {"readme.txt", 3, "9.000"},
        {"cw3.csv", 3, "9.000"}, {"cw4.lst", 3, "9.000"}},
       {},
       {"31May2024 1.000", "04Jun2024 4.000", "05Jun2024 5.000"},
       {"readme.txt", "cw3.csv", "cw4.lst"}},
  };
  const std::string root = plat::currentFolder();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance of the case from the start of the vector is its index, which gives the folders
    // 0, 1 and 2, so the cases don't meet each other's stock files.
    enter(root + "/" + std::to_string(&c - cases.data()));
    writeFile("BHP.stk", "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
    // Watch-list daily files of one record for BHP.
    for (const File& f : c.files) {
      // The varying price is put third, the place from which the close is stored; the high and the
      // low stay the same in each file.
      writeFile(f.name, std::string("BHP\r\n      12.40 12.45 ") + f.close +
                            " 0.05 12.35 12.50 12.20 1500\r\n");
      setFileDay(f.name, 2024, 6, f.day);
    }
    std::vector<std::string> args = {"--topup"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(run(args), c.status) << err.str();
    EXPECT_EQ(StoredDays(readFile("BHP.stk")), c.stored);
    for (const File& f : c.files) {
      const bool untouched =
          std::find(c.untouched.begin(), c.untouched.end(), f.name) != c.untouched.end();
      // Each daily file must be gone unless it is listed as untouched. That includes the second
      // file of one day, which is retired although it added nothing.
      EXPECT_EQ(plat::fileExists(f.name), untouched) << f.name;
    }
  }
}

TEST_F(CommandTest, ATopUpWithoutFileAndNoDailyFileSaysNothingAndChangesNothing) {
  writeFile("readme.txt", "not a daily price file\r\n");
  writeFile("BHP.stk", "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
  EXPECT_EQ(run({"--topup"}), kExitDone);
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(readFile("readme.txt"), "not a daily price file\r\n");
  EXPECT_EQ(readFile("BHP.stk"), "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
}

const char* const kSoundStock = "BHP    03Jun2024  12.500  12.200  12.300  1500\r\n"
                                "BHP    04Jun2024  12.500  12.200  12.400  1500\r\n";
// The third line repeats 3 June with another close, 12.500 in place of 12.300. The closes tell
// which of the two lines a repair keeps: it is the first one.
const char* const kDoubledStock = "RIO    03Jun2024  12.500  12.200  12.300  1500\r\n"
                                  "RIO    04Jun2024  12.500  12.200  12.400  1500\r\n"
                                  "RIO    03Jun2024  12.500  12.200  12.500  1500\r\n";
const char* const kRepairedStock = "RIO    03Jun2024  12.500  12.200  12.300  1500\r\n"
                                   "RIO    04Jun2024  12.500  12.200  12.400  1500\r\n";

TEST_F(CommandTest, ACheckPrintsEachProblemAndWritesNothing) {
  writeFile("BHP.stk", kSoundStock);
  writeFile("RIO.stk", kDoubledStock);
  writeFile("ANZ.stk", std::string(kSoundStock) + "torn");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> printed;
  };
  const std::string doubled =
      "RIO.stk: line 3 holds 03Jun2024 a second time (line 1 holds it first); 1 line is doubled "
      "or out of date order in all";
  // The torn line of ANZ.stk is two problems, since it can't be read and has no line end. Files
  // are reported in the order of the list without STOCK, and names are matched with or without the
  // extension and in any letter case.
  const std::vector<Case> cases = {
      {{"--check"},
       kExitMessages,
       {"ANZ.stk: line 3 can't be read as a stock line: \"torn\"",
        "ANZ.stk: line 3, the last, has no line end", doubled}},
      {{"--check", "BHP"}, kExitDone, {}},
      {{"--check", "bhp.stk", "rio"}, kExitMessages, {doubled}},
  };
  const auto before = plat::listFiles("", "*");
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    EXPECT_EQ(run(c.args), c.status) << err.str();
    std::vector<std::string> printed;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) printed.push_back(l);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(err.str(), "");
  }
  // Nothing written but the folder's lock.
  std::vector<std::string> after = plat::listFiles("", "*");
  // The lock file is the one thing a check may leave; erase does nothing if it isn't there.
  std::erase(after, std::string(plat::kFolderLockFileName));
  EXPECT_EQ(after, before);
  EXPECT_EQ(readFile("RIO.stk"), kDoubledStock);

  // A name that is no stock file of the folder changes nothing.
  EXPECT_EQ(run({"--check", "BHP", "GONE"}), kExitUsage);
  EXPECT_EQ(out.str(), "");
  EXPECT_NE(err.str().find("GONE: no such stock file (*.stk)"), std::string::npos) << err.str();
}

TEST_F(CommandTest, ARepairLeavesFilesTheCheckPasses) {
  writeFile("BHP.stk", kSoundStock);
  writeFile("RIO.stk", kDoubledStock);
  EXPECT_EQ(run({"--repair", "RIO", "BHP.stk"}), kExitDone) << err.str();
  // The reports follow the command line, so RIO comes before BHP although the folder lists them
  // the other way round. A sound file is neither rewritten nor backed up.
  EXPECT_EQ(out.str(),
            "RIO.stk: 2 days in date order, 1 doubled line moved to RIO.stk.bad; the file as "
            "it was is RIO.stk~.\n"
            "BHP.stk: sound; left as it is.\n");
  EXPECT_EQ(readFile("RIO.stk"), kRepairedStock);
  EXPECT_EQ(readFile("RIO.stk~"), kDoubledStock);
  EXPECT_EQ(readFile("BHP.stk"), kSoundStock);
  // The check of the whole folder passes with RIO.stk~ and RIO.stk.bad still beside the stock
  // files, so these side files are not taken for stock files.
  EXPECT_EQ(run({"--check"}), kExitDone) << out.str();
}

// A stock file whose side file is a link is named with the reason and
// left as it is; the other stock files are repaired.
TEST_F(CommandTest, ARepairRefusesALinkBesideOneStockFileAndGoesOn) {
  writeFile("RIO.stk", kDoubledStock);
  writeFile("ANZ.stk", kDoubledStock);
  writeFile("elsewhere.txt", "not the side file\r\n");
  // The link leads to an existing file, so writing through it would change elsewhere.txt; its text
  // is compared at the end.
  fs::create_symlink("elsewhere.txt", "RIO.stk.bad");
  EXPECT_EQ(run({"--repair", "RIO", "ANZ"}), kExitMessages);
  EXPECT_EQ(errLines(), std::vector<std::string>{
                            "RIO.stk: RIO.stk.bad is a link to another file, and nothing is "
                            "written through it: RIO.stk was left as it is. Move RIO.stk.bad "
                            "away and try again."});
  EXPECT_EQ(out.str().rfind("ANZ.stk: 2 days in date order", 0), 0u) << out.str();
  EXPECT_EQ(readFile("RIO.stk"), kDoubledStock);
  EXPECT_EQ(readFile("elsewhere.txt"), "not the side file\r\n");
  // There is no backup either: the link is found before the first step of the repair, not between
  // the backup and the rewriting.
  EXPECT_FALSE(plat::fileExists("RIO.stk~"));
  EXPECT_EQ(readFile("ANZ.stk.bad"), "RIO    03Jun2024  12.500  12.200  12.500  1500\r\n");
}

TEST_F(CommandTest, ARepairTakesBackAnImportCutShortFirst) {
  // An import was killed after appending to RIO.stk: its note says where
  // the file ended. The repair must not rewrite the file before that is
  // taken back, or the next start would cut the rewritten file short.
  writeFile("RIO.stk", kDoubledStock);
  writeFile("RIO.csv", "RIO,05 Jun 2024,1,1,1,1\r\n");
  // The journal has to be begun while RIO.stk still has its old length, because that is what it
  // notes. The write below then stands for the import's append, after which the import is taken to
  // have been killed.
  BeginAppendJournal("", "RIO.csv", {"RIO.stk"});
  writeFile("RIO.stk", std::string(kDoubledStock) +
                           "RIO    05Jun2024   1.000   1.000   1.000  1\r\n");
  EXPECT_EQ(run({"--check", "RIO"}), kExitMessages);
  // The check reports the unfinished import and leaves it in place, since it writes nothing;
  // taking it back is left to the repair below.
  EXPECT_EQ(out.str().rfind("zj3.$$$: an import or top-up did not finish", 0), 0u) << out.str();

  EXPECT_EQ(run({"--repair", "RIO"}), kExitDone) << err.str();
  // The appended 5 June is gone and the doubled 3 June too: the file was first cut back to its
  // noted length and then repaired. In the other order the old length would have been applied to a
  // file of another size.
  EXPECT_EQ(readFile("RIO.stk"), kRepairedStock);
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
  EXPECT_EQ(run({"--check"}), kExitDone) << out.str();
}

TEST_F(CommandTest, ASplitAdjustsTheDaysBeforeItOnceAndTheCheckWarnsOfOneNotMade) {
  // The close falls from 24.600 to 12.300, a ratio of exactly 2. The two lines follow each other
  // in the file although a weekend lies between, so the day before means the line before.
  const std::string unsplit = "BHP    31May2024  24.800  24.200  24.600  1500\r\n"
                              "BHP    03Jun2024  12.500  12.200  12.300  3000\r\n";
  writeFile("BHP.stk", unsplit);
  writeFile("RIO.stk", kSoundStock);
  const std::string warning =
      "BHP.stk: warning: 03Jun2024 closes at 12.300 after 24.600 the day before, near 2:1; if "
      "the shares were split then, --split BHP 03Jun2024 2:1 adjusts the days before\n";
  EXPECT_EQ(run({"--check"}), kExitDone) << err.str();
  EXPECT_EQ(out.str(), warning);
  // RIO's closes of 12.300 and 12.400 are too near each other for a warning, so --strict passes
  // it. With BHP included the same warning turns the status from kExitDone to kExitMessages, while
  // its text stays as it was.
  EXPECT_EQ(run({"--check", "--strict", "RIO"}), kExitDone);
  EXPECT_EQ(run({"--check", "--strict"}), kExitMessages);
  EXPECT_EQ(out.str(), warning);

  EXPECT_EQ(run({"--split", "bhp", "2024-06-03", "2:1"}), kExitDone) << err.str();
  EXPECT_EQ(out.str(), "BHP.stk: 1 day before 03Jun2024 adjusted for the split 2:1; the file as "
                       "it was is BHP.stk~.\n");
  // For 2:1 the prices before the split are halved and the volume doubled: 24.800, 24.200, 24.600
  // and 1500 become 12.400, 12.100, 12.300 and 3000. The line of the split's own day is not
  // changed.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    31May2024  12.400  12.100  12.300  3000\r\n"
                                 "BHP    03Jun2024  12.500  12.200  12.300  3000\r\n");
  EXPECT_EQ(readFile("BHP.stk~"), unsplit);
  EXPECT_EQ(readFile("Kelvanto.spl"), "BHP 03Jun2024 2:1\r\n");
  EXPECT_EQ(run({"--check", "--strict"}), kExitDone) << out.str();

  const std::string adjusted = readFile("BHP.stk");
  // The date is written in another form and the stock in other letter case than the first time,
  // and the split is still recognised as the one noted.
  EXPECT_EQ(run({"--split", "BHP", "03Jun2024", "2:1"}), kExitMessages);
  EXPECT_EQ(errLines(), (std::vector<std::string>{
                            "BHP.stk: The split 2:1 of 03Jun2024 of BHP.stk was made before "
                            "(Kelvanto.spl notes it); nothing was changed.",
                            "BHP.stk: --force makes it again."}));
  EXPECT_EQ(readFile("BHP.stk"), adjusted);
  EXPECT_EQ(run({"--split", "BHP", "03Jun2024", "2:1", "--force"}), kExitDone) << err.str();
  // A forced split makes a new backup over the old one: STOCK~ now holds the file adjusted once,
  // and the prices from before the first split are no longer kept there.
  EXPECT_EQ(readFile("BHP.stk~"), adjusted);

  // A day the file lacks is refused before anything is written.
  EXPECT_EQ(run({"--split", "RIO", "2024-06-05", "2:1"}), kExitUsage);
  EXPECT_EQ(readFile("RIO.stk"), kSoundStock);
  EXPECT_FALSE(plat::fileExists("RIO.stk~"));
}

// The commands that work on files start without the toolkit: the dynamic
// loader's record of the files it opened shows none of its libraries, which
// a chart's offscreen painting loads with its platform plug-in (in the
// window program that the chart is handed over to).
TEST_F(CommandTest, FileCommandsRunWithoutTheToolkit) {
  writeFile("BHP.csv", kHistory);
  writeFile("cw1.txt", "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n");
  setFileDay("cw1.txt", 2004, 1, 7);
  struct Case {
    const char* arguments;
    bool toolkit;
  };
  // The rows run in order in one folder: the chart at the end draws the stock file that the import
  // and the top-up before it have made.
  const Case cases[] = {{"--version", false},
                        {"--help", false},
                        {"--import BHP.csv", false},
                        {"--topup cw1.txt", false},
                        {"--chart BHP --png chart.png", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string record = folder + "/loaded";
    // The loader adds the process number to the name given, so a command that starts another
    // process leaves one record for each.
    const std::string command = "LD_DEBUG=files LD_DEBUG_OUTPUT='" + record + "' '" +
                                KELVANTO_PROGRAM + "' " + c.arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kExitDone) << readFile("err.txt");
    // The loader writes its record to "loaded.PID".
    std::string loaded;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("loaded.", 0) != 0) continue;
      // The records of all processes are joined, so a library counts whichever process opened it.
      // Each is removed after reading, or the next command would be judged by it as well.
      loaded += readFile(entry.path().string());
      fs::remove(entry.path());
    }
    // An empty record would satisfy the rows that expect no toolkit without showing anything.
    ASSERT_NE(loaded, "") << "the loader kept no record";
    EXPECT_EQ(loaded.find("libQt6Core") != std::string::npos, c.toolkit);
    EXPECT_EQ(loaded.find("/platforms/") != std::string::npos, c.toolkit);
  }
  EXPECT_EQ(readFile("BHP.stk"), "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
                                 "BHP    05Jan2004  12.500  12.200  12.400  1500000\r\n"
                                 "BHP    06Jan2004  12.600  12.300  12.550  990000\r\n"
                                 "BHP    07Jan2004  12.500  12.200  12.300  1500000\r\n");
  EXPECT_TRUE(plat::fileExists("chart.png"));
}

// --- chart pictures

// The chart the window paints after the user chose `range` and pressed the
// stock: the window's client image.
QImage WindowChart(ChartRange range, int from, int to, const ChartLayers& layers = {}) {
  State s;
  TForm1 form1(s);
  TForm2 form2(s);
  form1.FormCreate();
  // The layers are set after FormCreate and before the chart is drawn, so that the choice under
  // test is in place when the stock is pressed.
  s.Layers = layers;
  RunStart(s);
  RunGraph(s);
  if (range == ChartRange::All) form1.CheckBAll.setChecked(true);
  // The box names don't tell the number of days: CheckB140 stands for the last 200 and CheckB70
  // for the last 100.
  if (range == ChartRange::Last200) form1.CheckB140.setChecked(true);
  if (range == ChartRange::Last100) form1.CheckB70.setChecked(true);
  form1.FLBox3.setItemIndex(0);
  form1.FLBox3.onMouseDown(plat::MouseButton::Left, {}, 10, 10);
  if (range == ChartRange::FromTo) {
    // Back from the chart by a click, then Detail, From and To.
    form2.FormMouseDown(plat::MouseButton::Left, {}, 10, 10);
    RunDetail(s);
    char enter = '\r';
    form1.Edit1.setText(std::to_string(from));
    Edit1KeyPress(s, enter);
    // Set again before the second field, so that its handler gets a carriage return whatever the
    // first one left in the variable.
    enter = '\r';
    form1.Edit2.setText(std::to_string(to));
    Edit2KeyPress(s, enter);
  }
  form2.FormActivate();
  form2.FormPaint();
  QImage image(form2.clientWidth(), form2.clientHeight(), QImage::Format_RGB888);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const plat::Color c = form2.canvas().pixel(x, y);
      // A plat::Color holds red in bits 16 to 23, green in bits 8 to 15 and blue in the lowest
      // eight: 0x102030 becomes QColor(16, 32, 48).
      image.setPixelColor(x, y, QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
    }
  }
  return image;
}

TEST_F(CommandTest, AChartPictureIsTheWindowsPaintingPixelForPixel) {
  struct RangeCase {
    std::vector<std::string> options;
    ChartRange range;
    int from, to;
  };
  // The stock has 420 days, so the last 100, the last 200 and the whole file are different ranges,
  // and an option that was ignored would give another picture.
  const std::vector<RangeCase> cases = {
      {{}, ChartRange::LastYear, 0, 0},
      {{"--all"}, ChartRange::All, 0, 0},
      {{"--days", "200"}, ChartRange::Last200, 0, 0},
      {{"--days", "100"}, ChartRange::Last100, 0, 0},
      {{"--from", "40", "--to", "90"}, ChartRange::FromTo, 40, 90},
  };
  const std::string root = plat::currentFolder();
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(Joined(c.options));
    enter(root + "/window");
    writeFile("BHP.stk", StockText(420));
    writeFile("Kelvanto.lst", "BHP  Broken Hill Proprietary         1\r\n");
    const QImage expected = WindowChart(c.range, c.from, c.to);
    sink.clear();  // the first-run message of the window

    enter(root + "/command");
    writeFile("BHP.stk", StockText(420));
    writeFile("Kelvanto.lst", "BHP  Broken Hill Proprietary         1\r\n");
    std::vector<std::string> args = {"--chart", "bhp", "--png", "chart.png"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();

    QImage picture(QStringLiteral("chart.png"));
    ASSERT_FALSE(picture.isNull());
    // The picture is the window's inner area and not the whole screen: 800 by 600 leaves 794 by
    // 547, that is 6 less in width and 53 less in height.
    EXPECT_EQ(picture.size(), QSize(794, 547));
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB888) == expected);
    // The title cuts the company's name to 20 characters, so "Broken Hill Proprietary" ends at
    // "Propriet". The stock was typed as bhp and is still shown in capitals.
    EXPECT_EQ(out.str().rfind("BHP   Broken Hill Propriet   Days=", 0), 0u) << out.str();
    EXPECT_TRUE(messages().empty());
  }
}

TEST_F(CommandTest, ChartLayerOptionsPaintAsTheWindowsLayers) {
  ChartLayers averages;
  averages.averages = true;
  averages.averagePeriods[0] = 10;
  averages.averagePeriods[1] = 30;
  ChartLayers volume;
  volume.volume = true;
  ChartLayers log;
  log.logScale = true;
  ChartLayers weekly;
  weekly.bars = LayerBars::Week;
  ChartLayers monthly;
  monthly.bars = LayerBars::Month;
  // Starts from the averages with their periods 10 and 30, then adds the other layers, so the
  // combined case uses the same periods as the single one.
  ChartLayers all = averages;
  all.volume = all.logScale = true;
  all.bars = LayerBars::Week;
  struct LayerCase {
    std::vector<std::string> options;
    ChartLayers layers;
    const char* note;  // the title's word for the bars
  };
  const std::vector<LayerCase> cases = {
      {{"--ma", "10,30"}, averages, ""},
      {{"--volume"}, volume, ""},
      {{"--log"}, log, ""},
      {{"--weekly"}, weekly, " (weekly)"},
      {{"--monthly"}, monthly, " (monthly)"},
      {{"--ma", "10,30", "--volume", "--log", "--weekly"}, all, " (weekly)"},
  };
  const std::string root = plat::currentFolder();
  enter(root + "/plain");
  writeFile("BHP.stk", StockText(420));
  ASSERT_EQ(run({"--chart", "BHP", "--png", "plain.png", "--all"}), kExitDone) << err.str();
  // A chart of the same days without any layer. Each layered picture must differ from it;
  // otherwise an option that neither the window nor the command painted would pass.
  const QImage plain = QImage(QStringLiteral("plain.png")).convertToFormat(QImage::Format_RGB888);
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(Joined(c.options));
    enter(root + "/window");
    writeFile("BHP.stk", StockText(420));
    const QImage expected = WindowChart(ChartRange::All, 0, 0, c.layers);
    sink.clear();

    enter(root + "/command");
    writeFile("BHP.stk", StockText(420));
    out.str("");
    std::vector<std::string> args = {"--chart", "BHP", "--png", "layers.png", "--all"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    const QImage picture =
        QImage(QStringLiteral("layers.png")).convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(picture == expected);
    EXPECT_FALSE(picture == plain);
    // The title counts days even when the bars are weeks or months: 420 stays, and a word for the
    // bars follows it. For layers that keep daily bars the note is empty and the blank comes
    // straight after the number.
    EXPECT_NE(out.str().find(std::string("Days=420") + c.note + " "), std::string::npos)
        << out.str();
    // The options choose the layers for the picture alone: no file keeps them.
    EXPECT_FALSE(plat::fileExists(kLayersFileName));
  }
}

TEST_F(CommandTest, AStockTheWindowRefusesGivesItsMessageAndNoPicture) {
  // A stock file with a single day is refused as empty, although it holds a line; a chart needs at
  // least two, as the two-day stock drawn in a later test shows.
  writeFile("ONE.stk", "ONE    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  EXPECT_EQ(run({"--chart", "ONE.stk", "--png", "one.png"}), kExitMessages);
  EXPECT_EQ(err.str(), "ONE.stk: The file \"" + plat::joinPath(plat::currentFolder(), "ONE.stk") +
                           "\" is empty!\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(plat::fileExists("one.png"));

  writeFile("BAD.stk", StockText(5) + "BAD    09Jan2004   x.xx   1.000   1.000  100\r\n");
  EXPECT_EQ(run({"--chart", "BAD", "--png", "bad.png"}), kExitMessages);
  EXPECT_NE(err.str().find("BAD.stk: A fault found in Stock: BAD   line No: 6"), std::string::npos)
      << err.str();
  EXPECT_FALSE(plat::fileExists("bad.png"));
}

TEST_F(CommandTest, ARangePastTheFilesEndIsCutThereAndTheTitleSaysWhichLines) {
  writeFile("BHP.stk", StockText(120));
  struct Case {
    std::vector<std::string> range;
    const char* lines;  // how the printed title ends
  };
  // Lines count from 1 and both ends belong to the range: 40 to 90 is 51 days. 100 to 300 is cut
  // at the last line, 120. 200 to 300 lies wholly past the end and gives the last two lines, 119
  // and 120, so there is still something to draw.
  const Case cases[] = {
      {{"--from", "40", "--to", "90"}, "   Days=51"},
      {{"--from", "100", "--to", "300"}, "   Lines=100-120"},
      {{"--from", "200", "--to", "300"}, "   Lines=119-120"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.range));
    out.str("");
    std::vector<std::string> args = {"--chart", "BHP", "--png", "range.png"};
    args.insert(args.end(), c.range.begin(), c.range.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    const std::string title = out.str();
    EXPECT_NE(title.find(c.lines), std::string::npos) << title;
    EXPECT_EQ(title.find("H= "), std::string::npos) << title;  // a day was drawn
    EXPECT_TRUE(plat::fileExists("range.png"));
  }
  EXPECT_NE(out.str().find("Days=2 "), std::string::npos) << out.str();
}

TEST_F(CommandTest, TheScreenSizeShapesThePicture) {
  writeFile("BHP.stk", StockText(120));
  ASSERT_EQ(run({"--chart", "BHP", "--png", "big.png", "--width", "1024", "--height", "768"}),
            kExitDone)
      << err.str();
  // The same borders come off as on the small screen: 1024 - 6 = 1018 and 768 - 53 = 715.
  EXPECT_EQ(QImage(QStringLiteral("big.png")).size(), QSize(1018, 715));
}

// On a screen of another size, with layers over the bars, the picture is
// still the window's painting pixel for pixel.
TEST_F(CommandTest, AChartPictureOfAnotherScreenIsTheWindowsPainting) {
  ChartLayers layers;
  layers.averages = true;
  layers.averagePeriods[0] = 10;
  layers.averagePeriods[1] = 30;
  layers.volume = true;
  const std::string root = plat::currentFolder();
  struct ScreenCase {
    int width, height;
    ChartRange range;
    std::vector<std::string> options;
  };
  const ScreenCase cases[] = {
      {1024, 768, ChartRange::All, {"--all", "--ma", "10,30", "--volume"}},
      {1280, 1024, ChartRange::Last200, {"--days", "200", "--ma", "10,30", "--volume"}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(Joined(c.options) + " on " + std::to_string(c.width));
    enter(root + "/window" + std::to_string(c.width));
    writeFile("RIO.stk", StockText(700, "RIO", 30.0));
    writeFile("Kelvanto.lst", "RIO  Rio Tinto                      1\r\n");
    plat::setScreenSizeForTesting(c.width, c.height);
    const QImage expected = WindowChart(c.range, 0, 0, layers);
    // The screen is put back to 800 by 600 before the command runs, so the command has to get its
    // size from --width and --height and not from the setting the window used.
    plat::setScreenSizeForTesting(800, 600);
    sink.clear();

    enter(root + "/command" + std::to_string(c.width));
    writeFile("RIO.stk", StockText(700, "RIO", 30.0));
    writeFile("Kelvanto.lst", "RIO  Rio Tinto                      1\r\n");
    std::vector<std::string> args = {"--chart", "RIO", "--png", "chart.png", "--width",
                                     std::to_string(c.width), "--height",
                                     std::to_string(c.height)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    const QImage picture =
        QImage(QStringLiteral("chart.png")).convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(picture.size(), expected.size());
    EXPECT_TRUE(picture == expected);
  }
}

// The program paints its charts without windows, on a toolkit started for
// pictures alone: the picture it saves is the one painted here, beside the
// window's own, pixel for pixel.
TEST_F(CommandTest, TheProgramsChartIsTheOnePaintedBesideTheWindows) {
  writeFile("RIO.stk", StockText(700, "RIO", 30.0));
  writeFile("Kelvanto.lst", "RIO  Rio Tinto                      1\r\n");
  const std::vector<std::vector<std::string>> optionSets = {
      {"--all"},
      {"--days", "100", "--ma", "10,30", "--volume", "--width", "1024", "--height", "768"},
      {"--from", "50", "--to", "600", "--log", "--weekly"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(Joined(options));
    std::vector<std::string> args = {"--chart", "RIO", "--png", "here.png"};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    // Joined begins with a blank, so the options follow program.png directly. None of them holds a
    // blank or a character special to the shell.
    const std::string command = std::string("'") + KELVANTO_PROGRAM +
                                "' --chart RIO --png program.png " + Joined(options) +
                                " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    ASSERT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kExitDone) << readFile("err.txt");
    // The title must agree as well as the picture, since it goes to standard output and not into
    // the PNG.
    EXPECT_EQ(readFile("out.txt"), out.str());
    const QImage here = QImage(QStringLiteral("here.png")).convertToFormat(QImage::Format_RGB888);
    const QImage program =
        QImage(QStringLiteral("program.png")).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(program.isNull());
    EXPECT_TRUE(program == here);
  }
}

// --- a folder of pictures

// Nothing of one chart reaches the next in a folder: stocks of other
// lengths, price ranges, codes and names (one not in the stock list, whose
// title names no company) each give the picture and title they give alone,
// with layers, ranges and screen sizes too.
TEST_F(CommandTest, AFolderOfPicturesStartsEachChartFromTheSettingsAlone) {
  const std::string root = plat::currentFolder();
  struct Stock {
    const char* code;
    int days;
    double scale;
  };
  // Long and short files and large and small prices alternate: RIO has 760 days at 40 times the
  // base prices, LYR after it 45 days at 0.05 times. A scale, a range or a day count kept from the
  // chart before would show in the next one. XYZ is missing from the stock list on purpose.
  const Stock stocks[] = {{"RIO", 760, 40.0}, {"LYR", 45, 0.05}, {"AMC", 420, 1.0},
                          {"XYZ", 300, 300.0}, {"CBA", 120, 7.5}};
  for (const Stock& stock : stocks) {
    writeFile(std::string(stock.code) + ".stk", StockText(stock.days, stock.code, stock.scale));
  }
  writeFile("Kelvanto.lst",
            "RIO  Rio Tinto                      1\r\n"
            "AMC  Amcor Limited                  2\r\n"
            "CBA  Commonwealth Bank of Australia 3\r\n"
            "LYR  Lyrian Resources               4\r\n");
  fs::create_directory("alone");
  const std::vector<std::vector<std::string>> optionSets = {
      {},
      {"--all", "--ma", "10,30", "--volume"},
      {"--log", "--weekly", "--width", "1024", "--height", "768"},
      {"--from", "30", "--to", "400", "--monthly"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    SCOPED_TRACE(Joined(options));
    std::string titles;
    for (const Stock& stock : stocks) {
      std::vector<std::string> args = {"--chart", stock.code, "--png",
                                       root + "/alone/" + stock.code + ".png"};
      args.insert(args.end(), options.begin(), options.end());
      ASSERT_EQ(run(args), kExitDone) << err.str();
      // The titles of the single runs are collected in the order of the stocks; the folder run has
      // to print exactly this text.
      titles += out.str();
    }
    // The pictures of the option set before are removed, so one that was not drawn this time can't
    // pass as an old file.
    fs::remove_all("pics");
    fs::create_directory("pics");
    std::vector<std::string> args = {"--chart"};
    for (const Stock& stock : stocks) args.push_back(stock.code);
    args.insert(args.end(), {"--png-dir", "pics"});
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    EXPECT_EQ(out.str(), titles);
    EXPECT_NE(titles.find("XYZ    "), std::string::npos) << titles;
    for (const Stock& stock : stocks) {
      SCOPED_TRACE(stock.code);
      const QImage alone(QString::fromStdString(root + "/alone/" + stock.code + ".png"));
      const QImage inFolder(QString::fromStdString(root + "/pics/" + stock.code + ".png"));
      ASSERT_FALSE(alone.isNull());
      EXPECT_TRUE(inFolder.convertToFormat(QImage::Format_RGB888) ==
                  alone.convertToFormat(QImage::Format_RGB888));
    }
  }
}

// Each picture of a folder is the one that --chart --png draws of that stock
// alone, pixel for pixel, whichever stocks come before it; the titles are
// printed in the order of the charts.
TEST_F(CommandTest, AFolderOfPicturesHoldsEachStocksOwnChart) {
  const std::string root = plat::currentFolder();
  // LYR has two days, the fewest the window draws. The range 20 to 300 runs past the end of LYR,
  // BHP and RIO but lies within AMC's 420 days, so both cut and uncut ranges are in one folder
  // run.
  const std::vector<std::pair<std::string, int>> stocks = {
      {"AMC", 420}, {"BHP", 30}, {"RIO", 260}, {"LYR", 2}};
  for (const auto& [code, days] : stocks) writeFile(code + ".stk", StockText(days));
  writeFile("Kelvanto.lst", "BHP  Broken Hill Proprietary         1\r\n");
  fs::create_directory("pics");
  fs::create_directory("alone");
  for (const std::vector<std::string>& range :
       {std::vector<std::string>{}, {"--days", "100"}, {"--from", "20", "--to", "300"}}) {
    SCOPED_TRACE(Joined(range));
    std::string titles;
    for (const char* code : {"RIO", "LYR", "BHP", "AMC"}) {
      std::vector<std::string> args = {"--chart", code, "--png",
                                       root + "/alone/" + code + ".png"};
      args.insert(args.end(), range.begin(), range.end());
      ASSERT_EQ(run(args), kExitDone) << err.str();
      titles += out.str();
    }
    // The names are typed in three ways, and the pictures are still looked for as RIO.png and
    // LYR.png: the file name comes from the stock file and not from the argument.
    std::vector<std::string> args = {"--chart", "rio", "LYR.stk", "BHP", "AMC", "--png-dir", "pics"};
    args.insert(args.end(), range.begin(), range.end());
    ASSERT_EQ(run(args), kExitDone) << err.str();
    EXPECT_EQ(out.str(), titles);
    for (const auto& [code, days] : stocks) {
      SCOPED_TRACE(code);
      const QImage alone(QString::fromStdString(root + "/alone/" + code + ".png"));
      const QImage inFolder(QString::fromStdString(root + "/pics/" + code + ".png"));
      ASSERT_FALSE(alone.isNull());
      EXPECT_TRUE(inFolder.convertToFormat(QImage::Format_RGB888) ==
                  alone.convertToFormat(QImage::Format_RGB888));
    }
  }

  // Every stock file of the folder, in the stock file list's order.
  fs::remove_all("pics");
  fs::create_directory("pics");
  ASSERT_EQ(run({"--chart", "--all-stocks", "--png-dir", "pics"}), kExitDone) << err.str();
  std::vector<std::string> made;
  for (const auto& entry : fs::directory_iterator("pics")) {
    made.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"AMC.png", "BHP.png", "LYR.png", "RIO.png"}));
  const std::string titles = out.str();
  EXPECT_EQ(std::count(titles.begin(), titles.end(), '\n'), 4) << titles;
}

TEST_F(CommandTest, AFolderOfPicturesMustExistAndItsStocksBeThere) {
  writeFile("BHP.stk", StockText(30));
  // No picture folder: nothing is drawn, and the folder is not made.
  EXPECT_EQ(run({"--chart", "BHP", "--png-dir", "pics"}), kExitUsage);
  // The message shows the whole path, since the folder was made absolute from the start folder
  // when the line was read.
  EXPECT_EQ(err.str(), plat::currentFolder() + "/pics: no such folder for the pictures.\n");
  EXPECT_FALSE(fs::exists("pics"));
  writeFile("plain", "a file");
  // A plain file under that name is refused with the same status as a missing folder.
  EXPECT_EQ(run({"--chart", "BHP", "--png-dir", "plain"}), kExitUsage);

  // A stock that isn't there stops the command before any chart is drawn.
  fs::create_directory("pics");
  EXPECT_EQ(run({"--chart", "BHP", "GONE", "--png-dir", "pics"}), kExitUsage);
  EXPECT_EQ(err.str().rfind("GONE: no such stock file", 0), 0u) << err.str();
  // BHP comes first and could have been drawn, so the empty folder shows that the names are looked
  // up before the first chart.
  EXPECT_TRUE(fs::is_empty("pics"));
  EXPECT_EQ(out.str(), "");
}

// A stock that the window refuses is said on one line and gets no picture;
// the others are still drawn, and the status says that something was said.
TEST_F(CommandTest, AStockThatCantBeChartedLeavesTheOthersDrawn) {
  writeFile("AMC.stk", StockText(40));
  writeFile("ONE.stk", "ONE    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  writeFile("BAD.stk", StockText(5) + "BAD    09Jan2004   x.xx   1.000   1.000  100\r\n");
  writeFile("RIO.stk", StockText(50));
  fs::create_directory("pics");
  EXPECT_EQ(run({"--chart", "--all-stocks", "--png-dir", "pics"}), kExitMessages);
  const std::vector<std::string> lines = errLines();
  ASSERT_EQ(lines.size(), 2u) << err.str();
  // BAD comes before ONE, as in the list of stock files. The faulty line is the sixth, after five
  // good ones, and the text that could not be read is quoted.
  EXPECT_EQ(lines[0].rfind("BAD.stk: A fault found in Stock: BAD   line No: 6 ", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("'x.xx'"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind("ONE.stk: The file ", 0), 0u) << lines[1];
  EXPECT_TRUE(plat::fileExists("pics/AMC.png"));
  EXPECT_TRUE(plat::fileExists("pics/RIO.png"));
  EXPECT_FALSE(plat::fileExists("pics/ONE.png"));
  EXPECT_FALSE(plat::fileExists("pics/BAD.png"));
  const std::string titles = out.str();
  // One title is printed for each chart drawn and none for a refused stock, so the titles can be
  // matched with the pictures in the folder.
  EXPECT_EQ(std::count(titles.begin(), titles.end(), '\n'), 2) << titles;
}

// Whichever file operation fails, the folder holds whole pictures only,
// each the stock's own chart, and one that is missing was said.
TEST_F(CommandTest, AFailedFileOperationLeavesOnlyWholePicturesInTheFolder) {
  writeFile("BHP.stk", StockText(30));
  writeFile("RIO.stk", StockText(60));
  // The reference pictures come from an undisturbed run into another folder, which the failing
  // runs don't touch.
  fs::create_directory("expected");
  ASSERT_EQ(run({"--chart", "--all-stocks", "--png-dir", "expected"}), kExitDone) << err.str();
  int status = -1;
  // Takes three functions: one to prepare the folder, one to run the command with a failing
  // operation, and one to look at the result. status is shared between the last two and is set
  // anew on each run.
  const int runs = plat::testing::ForEachFailingOperation(
      [&] {
        fs::remove_all("pics");
        fs::create_directory("pics");
      },
      [&] { status = run({"--chart", "--all-stocks", "--png-dir", "pics"}); },
      [&](const plat::testing::FaultRun& fault) {
        SCOPED_TRACE(fault.describe());
        // An error must end as a message and a status and must not leave the command as an
        // exception.
        EXPECT_FALSE(fault.raised) << fault.error;
        int pictures = 0;
        for (const auto& entry : fs::directory_iterator("pics")) {
          const std::string name = entry.path().filename().string();
          // Any other name fails here, so a scratch file left after a failure counts as an error
          // even if both pictures are whole.
          ASSERT_TRUE(name == "BHP.png" || name == "RIO.png") << name;
          const QImage saved(QString::fromStdString(entry.path().string()));
          const QImage expected(QString::fromStdString("expected/" + name));
          EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB888) ==
                      expected.convertToFormat(QImage::Format_RGB888))
              << name;
          ++pictures;
        }
        // A missing picture has to show in the status; which of the two is missing depends on the
        // operation that failed.
        if (pictures < 2) {
          EXPECT_NE(status, kExitDone) << err.str();
        }
        // When the chosen operation was never reached nothing went wrong, and both pictures must
        // be there.
        if (!fault.met) {
          EXPECT_EQ(pictures, 2);
        }
      });
  EXPECT_GT(runs, 4);
}

// A link planted in the picture folder, under a picture's name or its
// scratch name, is replaced by the picture, never written through; an old
// picture is replaced whole.
TEST_F(CommandTest, APictureNeverFollowsALinkPlantedInItsFolder) {
  writeFile("BHP.stk", StockText(30));
  writeFile("RIO.stk", StockText(60));
  writeFile("outside.txt", "keep me");
  fs::create_directory("pics");
  fs::create_symlink(plat::currentFolder() + "/outside.txt", "pics/BHP.png");
  // This link has the name under which a picture is first written, before it is renamed. Opening
  // it without care would empty outside.txt, though the finished name is not a link.
  fs::create_symlink(plat::currentFolder() + "/outside.txt", "pics/RIO.png.part");
  writeFile("pics/AMC.png", "an old picture");
  writeFile("AMC.stk", StockText(45));
  ASSERT_EQ(run({"--chart", "--all-stocks", "--png-dir", "pics"}), kExitDone) << err.str();
  EXPECT_EQ(readFile("outside.txt"), "keep me");
  for (const char* picture : {"pics/BHP.png", "pics/RIO.png", "pics/AMC.png"}) {
    SCOPED_TRACE(picture);
    // symlink_status looks at the name itself. The plain status would follow a link and call it a
    // regular file because its target is one.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(picture)));
    EXPECT_FALSE(QImage(QString::fromLatin1(picture)).isNull());
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status("pics/RIO.png.part")));
}

// --- the working folder

TEST_F(CommandTest, TheWindowMakesItsDefaultFolderWithTheSamples) {
  const std::string root = plat::currentFolder();
  // The installed samples: manuals, a history, a daily file dated by its
  // last change, and what is no sample (a folder, a link).
  const std::string samples = root + "/share";
  enter(samples);
  writeFile("Kelvantos.man", "short manual\r\n");
  writeFile("AGL.csv", "AGL,31 May 2024,1,1,1,1\r\n");
  writeFile("ct.txt", "daily\r\n");
  setFileDay("ct.txt", 2024, 6, 3);
  fs::create_directory(samples + "/old");
  fs::create_symlink("/etc/passwd", samples + "/link.txt");
  enter(root);

  const std::string home = root + "/home";
  std::string error;
  // Neither home nor the folder in it exists yet, so both levels are made. The folder asked for
  // equals the desktop's own, which is why no question is put.
  ASSERT_TRUE(EnterWindowFolder(home + "/Kelvanto", DesktopWorkingFolder(home), samples, error))
      << error;
  EXPECT_TRUE(messages().empty());  // the desktop's folder is made without asking
  EXPECT_EQ(plat::currentFolder(), root + "/home/Kelvanto");
  EXPECT_EQ(readFile("Kelvantos.man"), "short manual\r\n");
  EXPECT_EQ(readFile("AGL.csv"), "AGL,31 May 2024,1,1,1,1\r\n");
  EXPECT_EQ(readFile("ct.txt"), "daily\r\n");
  // The copy keeps the modification date because a daily file has its day from there; a copy dated
  // today would be stored under the wrong day.
  EXPECT_EQ(fs::last_write_time("ct.txt"), fs::last_write_time(samples + "/ct.txt"));
  EXPECT_FALSE(plat::fileExists("Kelvanto.man"));  // not there to copy
  EXPECT_FALSE(fs::exists("old"));
  // Looked at without following, so a copied link would be found even if it led nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status("link.txt")));

  // A folder that exists keeps its own files and gets no samples.
  writeFile("Kelvantos.man", "mine\r\n");
  plat::deleteFile("AGL.csv");
  // The same call on the folder that now exists: a changed manual stays changed and a deleted
  // sample is not brought back.
  ASSERT_TRUE(EnterWindowFolder(home + "/Kelvanto", DesktopWorkingFolder(home), samples, error))
      << error;
  EXPECT_EQ(readFile("Kelvantos.man"), "mine\r\n");
  EXPECT_FALSE(plat::fileExists("AGL.csv"));

  writeFile(root + "/plain", "a file");
  // The parent is a plain file, so the folder can't be made. It is given as the default too, which
  // keeps the question out of the way and leads straight to the failure.
  EXPECT_FALSE(EnterWindowFolder(root + "/plain/sub", root + "/plain/sub", samples, error));
  EXPECT_NE(error.find("can't make the working folder"), std::string::npos) << error;
}

TEST_F(CommandTest, AnotherMissingFolderIsMadeOnlyAfterTheUserSaidYes) {
  const std::string root = plat::currentFolder();
  const std::string samples = root + "/share";
  enter(samples);
  writeFile("AGL.csv", "AGL,31 May 2024,1,1,1,1\r\n");
  enter(root);
  const std::string home = root + "/home";
  const std::string mistyped = home + "/Kelvnato";
  // Starts with a text so that the empty value checked below shows that the call cleared it.
  std::string error = "unchanged";

  // The answers are given in advance to the fixture's message sink, which stands in for the user;
  // the first run says no, the second yes.
  sink.answers = {false};
  EXPECT_FALSE(EnterWindowFolder(mistyped, DesktopWorkingFolder(home), samples, error));
  EXPECT_EQ(messages(), std::vector<std::string>{"The working folder " + mistyped +
                                                 " doesn't exist.\rMake it and start Kelvanto "
                                                 "there?"});
  EXPECT_EQ(error, "");  // the user's own choice, no error to show
  // Not even the parent folder may be made before the answer.
  EXPECT_FALSE(fs::exists(home));
  EXPECT_EQ(plat::currentFolder(), root);

  // Clears the first question, so that the count of one below belongs to the second attempt.
  sink.clear();
  sink.answers = {true};
  ASSERT_TRUE(EnterWindowFolder(mistyped, DesktopWorkingFolder(home), samples, error)) << error;
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(plat::currentFolder(), mistyped);
  EXPECT_EQ(readFile("AGL.csv"), "AGL,31 May 2024,1,1,1,1\r\n");
}

TEST_F(CommandTest, ACommandNeverMakesItsFolder) {
  const std::string root = plat::currentFolder();
  writeFile("plain", "a file");
  struct Case {
    std::string folder;
    std::string error;
  };
  // A missing folder and a file in the folder's place get different messages. A path below a plain
  // file counts as missing, since nothing can exist there.
  const Case cases[] = {
      {root + "/a/b/c",
       "the working folder " + root + "/a/b/c doesn't exist; a command never makes one."},
      {root + "/plain", "the working folder " + root + "/plain is no folder."},
      {root + "/plain/sub",
       "the working folder " + root + "/plain/sub doesn't exist; a command never makes one."},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(EnterExistingFolder(c.folder, error));
    EXPECT_EQ(error, c.error);
    // A refused folder leaves the program where it was, so relative names keep their meaning for
    // the caller.
    EXPECT_EQ(plat::currentFolder(), root);
  }
  EXPECT_FALSE(fs::exists(root + "/a"));
  EXPECT_TRUE(messages().empty());

  std::string error;
  fs::create_directory("here");
  ASSERT_TRUE(EnterExistingFolder(root + "/here", error)) << error;
  EXPECT_EQ(plat::currentFolder(), root + "/here");
}

TEST_F(CommandTest, AMistypedWorkingFolderIsAUsageErrorThatLeavesNothingBehind) {
  writeFile("x.csv", kHistory);
  const std::string root = plat::currentFolder();
  for (const char* command : {"--topup", "--import x.csv", "--check", "--repair BHP",
                              "--chart BHP --png chart.png"}) {
    SCOPED_TRACE(command);
    // The redirections are opened by the shell in the current folder, so err.txt can be read
    // although the working folder was never entered.
    const std::string line = std::string("'") + KELVANTO_PROGRAM + "' --workdir '" + root +
                             "/a/b/c' " + command + " >out.txt 2>err.txt";
    const int status = std::system(line.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, kExitUsage);
    // The same line is expected for each command, also for --repair BHP where no such stock
    // exists: the folder is settled before any STOCK or FILE is looked at.
    EXPECT_EQ(readFile("err.txt"), "Kelvanto: the working folder " + root +
                                       "/a/b/c doesn't exist; a command never makes one.\n");
    // The topmost missing folder is checked, so a partly made path would be noticed too.
    EXPECT_FALSE(fs::exists(root + "/a"));
  }
}

}  // namespace
