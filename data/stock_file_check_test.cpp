#include "data/stock_file_check.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace {

using plat::FileOp;
using plat::InOutError;

// A stock line of BHP for `date` without its line end; `close` tells lines
// of the same day apart.
std::string Day(const std::string& date, const std::string& close = " 12.300") {
  return "BHP    " + date + "  12.500  12.200 " + close + "  1500000";
}
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

struct Damage {
  const char* name;
  std::string stored;                 // the stock file's bytes
  std::vector<std::string> problems;  // what the check says, after "BHP.stk: "
  std::string repaired;               // the stock file after the repair
  std::string sideFile;               // BHP.stk.bad after the repair ("" none)
};

std::vector<Damage> Damages() {
  const std::string d1 = Day("03Jun2024"), d2 = Day("04Jun2024"), d3 = Day("05Jun2024");
  std::vector<Damage> cases = {
      {"two daily files of one day",
       Lines({d1, d2, Day("04Jun2024", " 12.999")}),
       {"line 3 holds 04Jun2024 a second time (line 2 holds it first); 1 line is doubled or "
        "out of date order in all"},
       Lines({d1, d2}),
       Lines({Day("04Jun2024", " 12.999")})},
      {"daily files topped up in the order of their names",
       Lines({Day("31May2024"), d3, d1, d2}),
       {"line 3 holds 03Jun2024 after 05Jun2024 (line 2); 2 lines are doubled or out of date "
        "order in all"},
       Lines({Day("31May2024"), d1, d2, d3}),
       ""},
      {"a history appended after a later day",
       Lines({Day("07Dec2024", " 99.000"), Day("16Dec2024"), Day("06Dec2024"), Day("07Dec2024"),
              Day("17Dec2024")}),
       {"line 3 holds 06Dec2024 after 16Dec2024 (line 2); 2 lines are doubled or out of date "
        "order in all"},
       Lines({Day("06Dec2024"), Day("07Dec2024", " 99.000"), Day("16Dec2024"),
              Day("17Dec2024")}),
       Lines({Day("07Dec2024")})},
      {"October spelt both ways is one day",
       Lines({Day("05Oct2001"), Day("05Okt2001", " 11.000")}),
       {"line 2 holds 05Okt2001 a second time (line 1 holds it first); 1 line is doubled or "
        "out of date order in all"},
       Lines({Day("05Oct2001")}),
       Lines({Day("05Okt2001", " 11.000")})},
      {"lines that are no stock lines",
       Lines({d1, "garbage", Day("32Jun2024"), "BHP    04Jun2024   x.xx  12.200  12.300  100",
              "BHP    04Jun2024  12.500  12.200  12.300", "", d3}),
       {"line 2 can't be read as a stock line: \"garbage\"",
        "line 3 can't be read as a stock line: \"" + Day("32Jun2024") + "\"",
        "line 4 can't be read as a stock line: \"BHP    04Jun2024   x.xx  12.200  12.300  100\"",
        "line 5 can't be read as a stock line: \"BHP    04Jun2024  12.500  12.200  12.300\"",
        "line 6 is empty"},
       Lines({d1, d3}),
       Lines({"garbage", Day("32Jun2024"), "BHP    04Jun2024   x.xx  12.200  12.300  100",
              "BHP    04Jun2024  12.500  12.200  12.300"})},
      {"a whole last line without its end",
       Lines({d1, d2}) + d3,
       {"line 3, the last, has no line end"},
       Lines({d1, d2, d3}),
       ""},
      {"a torn last line",
       Lines({d1, d2}) + "BHP    05Jun2024  12.5",
       {"line 3 can't be read as a stock line: \"BHP    05Jun2024  12.5\"",
        "line 3, the last, has no line end"},
       Lines({d1, d2}),
       Lines({"BHP    05Jun2024  12.5"})},
      {"days hidden after a character 26",
       Lines({d1}) + "\x1a" + Lines({d2, d3}),
       {"line 2 holds a character 26, which hides the " +
        std::to_string(Lines({d2, d3}).size()) + " bytes after it from every reader"},
       Lines({d1, d2, d3}),
       ""},
      {"a character 26 inside a line",
       d1 + "\x1a" + d2 + "\r\n",
       {"line 1 holds a character 26, which hides the " + std::to_string(d2.size() + 2) +
        " bytes after it from every reader"},
       Lines({d1, d2}),
       ""},
      // Sorted first, the mark would be skipped and the line read otherwise.
      {"a byte order mark inside the file",
       Lines({d1}) + "\xEF\xBB\xBF" + "    " + "01Jun2024  12.500  12.200  12.300  1",
       {"line 2 can't be read as a stock line: \"\xEF\xBB\xBF    01Jun2024  12.500  12.200  "
        "12.300  1\"",
        "line 2, the last, has no line end"},
       Lines({d1}),
       Lines({"\xEF\xBB\xBF    01Jun2024  12.500  12.200  12.300  1"})},
      {"control characters are shown as ?",
       Lines({d1, "\tBHP\x01"}),
       {"line 2 can't be read as a stock line: \"?BHP?\""},
       Lines({d1}),
       Lines({"\tBHP\x01"})},
  };
  return cases;
}

class StockFileCheckTest : public plat::testing::WorkingFolderTest {};

TEST_F(StockFileCheckTest, ASoundFileHasNoProblemAndIsLeftAsItIs) {
  const std::string d1 = Day("03Jun2024"), d2 = Day("04Jun2024");
  const std::vector<std::pair<const char*, std::string>> sound = {
      {"empty", ""},
      {"CR LF", Lines({d1, d2})},
      {"LF, as saved elsewhere", d1 + "\n" + d2 + "\n"},
      {"a byte order mark", "\xEF\xBB\xBF" + Lines({d1, d2})},
      {"an end mark at the very end", Lines({d1, d2}) + "\x1a\x1a"},
      {"gaps between days", Lines({d1, Day("28Jun2024"), Day("02Jan2025")})},
      {"a one-digit day and a price over 1000",
       Lines({"BHP    3Jun2024 1234.500  12.200  12.300  1", d2})},
  };
  for (const auto& [name, bytes] : sound) {
    SCOPED_TRACE(name);
    writeFile("BHP.stk", bytes);
    EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>{});
    EXPECT_EQ(RepairStockFile("BHP.stk"), "BHP.stk: sound; left as it is.");
    EXPECT_EQ(readFile("BHP.stk"), bytes);
    EXPECT_EQ(plat::listFiles("", "*"), std::vector<std::string>{"BHP.stk"});
  }
}

TEST_F(StockFileCheckTest, EachDamageIsFoundAndRepaired) {
  for (const Damage& c : Damages()) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"BHP.stk", "BHP.stk~", "BHP.stk.bad"}) plat::deleteFile(name);
    writeFile("BHP.stk", c.stored);

    std::vector<std::string> expected;
    for (const std::string& problem : c.problems) expected.push_back("BHP.stk: " + problem);
    EXPECT_EQ(CheckStockFile("BHP.stk"), expected);
    EXPECT_EQ(readFile("BHP.stk"), c.stored);  // the check writes nothing

    RepairStockFile("BHP.stk");
    EXPECT_EQ(readFile("BHP.stk"), c.repaired);
    EXPECT_EQ(readFile("BHP.stk~"), c.stored);
    EXPECT_EQ(readFile("BHP.stk.bad"), c.sideFile);
    EXPECT_EQ(plat::fileExists("BHP.stk.bad"), !c.sideFile.empty());
    EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>{});
  }
}

TEST_F(StockFileCheckTest, TheRepairSaysWhatItDid) {
  writeFile("BHP.stk", Lines({Day("04Jun2024"), Day("03Jun2024"), Day("04Jun2024"), "x", "y"}));
  EXPECT_EQ(RepairStockFile("BHP.stk"),
            "BHP.stk: 2 days in date order, 1 doubled line and 2 unreadable lines moved to "
            "BHP.stk.bad; the file as it was is BHP.stk~.");
  writeFile("BHP.stk", Lines({Day("04Jun2024"), Day("03Jun2024"), Day("04Jun2024", " 1.000")}));
  EXPECT_EQ(RepairStockFile("BHP.stk"),
            "BHP.stk: 2 days in date order, 1 doubled line moved to BHP.stk.bad; the file as it "
            "was is BHP.stk~, and the copy there before is BHP.stk~1.");
}

TEST_F(StockFileCheckTest, TheSideFileIsAddedToAndAnOlderOriginalKept) {
  writeFile("BHP.stk.bad", "older\r\nunended");
  writeFile("BHP.stk~", "an older original\r\n");
  const std::string stored = Lines({Day("04Jun2024"), "new garbage", Day("03Jun2024")});
  writeFile("BHP.stk", stored);
  RepairStockFile("BHP.stk");
  EXPECT_EQ(readFile("BHP.stk.bad"), "older\r\nunended\r\nnew garbage\r\n");
  EXPECT_EQ(readFile("BHP.stk~"), stored);
  EXPECT_EQ(readFile("BHP.stk~1"), "an older original\r\n");
  EXPECT_EQ(readFile("BHP.stk"), Lines({Day("03Jun2024"), Day("04Jun2024")}));
}

// Each repair takes out other lines, and a line of its own for each day
// doubled; nothing it took out, and no file it replaced, is in no file
// afterwards: every line of every version stands in the stock file, its
// side file or a copy.
TEST_F(StockFileCheckTest, RepairsInARowKeepEveryLine) {
  const std::vector<std::string> versions = {
      Lines({Day("04Jun2024"), Day("04Jun2024", " 1.111"), "junk one", Day("03Jun2024")}),
      Lines({Day("03Jun2024"), Day("04Jun2024"), Day("04Jun2024", " 2.222"), "junk two"}),
      Lines({Day("05Jun2024"), Day("03Jun2024", " 3.333"), Day("03Jun2024"), Day("04Jun2024")}),
  };
  writeFile("BHP.stk~7", "a copy the user numbered\r\n");
  std::string everyLine;
  for (const std::string& version : versions) {
    // A top-up or an edit between the repairs left this.
    writeFile("BHP.stk", version);
    everyLine += version;
    RepairStockFile("BHP.stk");
    EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>{});
  }
  std::string kept = readFile("BHP.stk") + readFile("BHP.stk.bad");
  for (const std::string& name : plat::listFiles("", "BHP.stk~*")) kept += readFile(name);
  std::istringstream lines(everyLine);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_NE(kept.find(line), std::string::npos) << line;
  }
  // The doubled days' other lines and the junk, in the side file in turn.
  EXPECT_EQ(readFile("BHP.stk.bad"),
            Lines({Day("04Jun2024", " 1.111"), "junk one", Day("04Jun2024", " 2.222"),
                   "junk two", Day("03Jun2024")}));
  EXPECT_EQ(readFile("BHP.stk~"), versions[2]);
  EXPECT_EQ(readFile("BHP.stk~8"), versions[0]);
  EXPECT_EQ(readFile("BHP.stk~9"), versions[1]);
  EXPECT_EQ(readFile("BHP.stk~7"), "a copy the user numbered\r\n");
}

// A link or a folder planted under any name a repair keeps lines or copies
// in is never written through: the repair says so and changes nothing.
TEST_F(StockFileCheckTest, ALinkAtAnAsideNameIsNeverFollowed) {
  const std::string stored = Lines({Day("04Jun2024"), "junk", Day("04Jun2024", " 1.000")});
  const std::string outside = folder + "/outside";
  struct Planted {
    const char* name;
    bool folder;
  };
  for (const Planted planted : {Planted{"BHP.stk.bad", false}, Planted{"BHP.stk~", false},
                                Planted{"BHP.stk.bad", true}, Planted{"BHP.stk~", true}}) {
    SCOPED_TRACE(planted.name);
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    std::filesystem::remove_all("BHP.stk.bad");
    std::filesystem::remove_all("BHP.stk~");
    writeFile("BHP.stk", stored);
    writeFile("BHP.stk~", "older\r\n");
    std::filesystem::remove(planted.name);
    std::filesystem::create_directories(outside);
    writeFile(outside + "/target", "the target\r\n");
    if (planted.folder) {
      std::filesystem::create_directory(planted.name);
    } else {
      std::filesystem::create_symlink(outside + "/target", planted.name);
    }
    try {
      RepairStockFile("BHP.stk");
      ADD_FAILURE() << "the repair went on";
    } catch (const plat::PlatformError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string(planted.name) + " is " +
                    (planted.folder ? "a folder" : "a link to another file") +
                    ", and nothing is written through it: BHP.stk was left as it is. Move " +
                    planted.name + " away and try again.");
    }
    EXPECT_EQ(readFile("BHP.stk"), stored);
    EXPECT_EQ(readFile(outside + "/target"), "the target\r\n");
    EXPECT_EQ(std::filesystem::is_symlink(planted.name), !planted.folder);
    std::filesystem::remove_all(outside);
  }
  // A link under the next numbered name is passed over, as any name taken.
  for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
  std::filesystem::remove_all("BHP.stk.bad");
  std::filesystem::remove_all("BHP.stk~");
  writeFile(outside, "the target\r\n");
  writeFile("BHP.stk", stored);
  writeFile("BHP.stk~", "older\r\n");
  std::filesystem::create_symlink(outside, "BHP.stk~1");
  RepairStockFile("BHP.stk");
  EXPECT_EQ(readFile(outside), "the target\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink("BHP.stk~1"));
  EXPECT_EQ(readFile("BHP.stk~2"), "older\r\n");
  EXPECT_EQ(readFile("BHP.stk~"), stored);
  std::filesystem::remove("BHP.stk~1");
  std::filesystem::remove(outside);
  writeFile("BHP.stk", stored);

  // A dangling link is refused too, and its target never made.
  std::filesystem::remove_all("BHP.stk.bad");
  std::filesystem::create_symlink(outside + "/made", "BHP.stk.bad");
  EXPECT_THROW(RepairStockFile("BHP.stk"), plat::PlatformError);
  EXPECT_FALSE(std::filesystem::exists(outside));
}

// A link put in place of the side file after the repair looked is not
// followed either: the open refuses it.
TEST_F(StockFileCheckTest, ALinkPlantedWhileTheRepairRunsIsNotFollowed) {
  const std::string outside = folder + "/outside";
  writeFile(outside, "the target\r\n");
  writeFile("BHP.stk", Lines({Day("04Jun2024"), "junk"}));
  plat::setFileFaultHook([&](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Append && path.ends_with("BHP.stk.bad") &&
        !std::filesystem::is_symlink("BHP.stk.bad")) {
      std::filesystem::create_symlink(outside, "BHP.stk.bad");
    }
  });
  EXPECT_THROW(RepairStockFile("BHP.stk"), plat::InOutError);
  plat::setFileFaultHook({});
  EXPECT_EQ(readFile(outside), "the target\r\n");
  EXPECT_EQ(readFile("BHP.stk"), Lines({Day("04Jun2024"), "junk"}));
}

// A repair that fails or is killed at any one file operation leaves the
// stock file as it was (or whole and repaired), and repeated it gives what
// one undisturbed repair gives, the unreadable lines once in the side file.
class InterruptedRepairTest : public StockFileCheckTest {
 protected:
  const std::string stored =
      Lines({Day("05Jun2024"), "garbage", Day("03Jun2024"), Day("05Jun2024", " 1.000")});
  const std::string repaired = Lines({Day("03Jun2024"), Day("05Jun2024")});

  void prepare() {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    writeFile("BHP.stk.bad", "older\r\n");
    writeFile("BHP.stk~", "an older copy\r\n");
    writeFile("BHP.stk", stored);
  }
  void expectRepaired(const std::string& when) {
    EXPECT_EQ(readFile("BHP.stk"), repaired) << when;
    EXPECT_EQ(readFile("BHP.stk.bad"),
              "older\r\ngarbage\r\n" + Lines({Day("05Jun2024", " 1.000")}))
        << when;
    EXPECT_EQ(readFile("BHP.stk~"), stored) << when;
    EXPECT_EQ(readFile("BHP.stk~1"), "an older copy\r\n") << when;
    EXPECT_EQ(plat::listFiles("", "*"),
              (std::vector<std::string>{"BHP.stk", "BHP.stk.bad", "BHP.stk~", "BHP.stk~1"}))
        << when;
  }
};

TEST_F(InterruptedRepairTest, AFailureAtAnyStepIsReportedAndARepeatFinishes) {
  const int runs = plat::testing::ForEachFailingOperation(
      [this] { prepare(); }, [] { RepairStockFile("BHP.stk"); },
      [this](const plat::testing::FaultRun& run) {
        if (!run.met) return;
        // Every operation of the repair counts: none fails unnoticed.
        EXPECT_TRUE(run.raised) << run.describe();
        EXPECT_EQ(readFile("BHP.stk"), stored) << run.describe();
        RepairStockFile("BHP.stk");
        expectRepaired(run.describe());
      });
  EXPECT_GT(runs, 10);
}

TEST_F(InterruptedRepairTest, AKillAtAnyStepLeavesAWholeFileAndARepeatFinishes) {
  prepare();
  const int operations = plat::testing::CountFileOperations([] { RepairStockFile("BHP.stk"); });
  for (int killAt = 1; killAt <= operations; ++killAt) {
    const std::string when = "killed before operation " + std::to_string(killAt);
    prepare();
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [] { RepairStockFile("BHP.stk"); })) << when;
    EXPECT_EQ(readFile("BHP.stk"), stored) << when;  // the last step is the one rename
    RepairStockFile("BHP.stk");
    expectRepaired(when);
  }
}

// Nearly every file is judged by its lines in the writer's layout at once;
// a date there must count exactly as the general reading counts it, whatever
// it holds.
TEST_F(StockFileCheckTest, ADateInTheWritersLayoutIsJudgedAsAnyOther) {
  const std::vector<std::pair<std::string, bool>> dates = {
      {"03Jun2024", true},  {"29Feb2024", true},  {"29Feb2000", true},  {"05Okt2001", true},
      {"05Oct2001", true},  {"03jun2024", true},  {"03JUN2024", true},  {"31Dec9999", false},
      {"29Feb2023", false}, {"29Feb1900", false}, {"31Apr2024", false}, {"00Jun2024", false},
      {"32Jan2024", false}, {"03Jun0999", false}, {"03Jux2024", false}, {"0xJun2024", false},
      {"03Jun20x4", false}, {"03Jun2024", true},
  };
  // Between nearly the first and the last day a file can hold: the very
  // last day is real but comes after them.
  for (const auto& [date, real] : dates) {
    SCOPED_TRACE(date);
    writeFile("BHP.stk", Lines({Day("01Jan1000"), Day(date), Day("30Dec9999")}));
    EXPECT_EQ(CheckStockFile("BHP.stk").empty(), real);
  }
  // A day the quick reading takes whole, written again or earlier further on.
  for (const std::string& later : {std::string("03Jun2024"), std::string("02Jun2024")}) {
    writeFile("BHP.stk", Lines({Day("01Jun2024"), Day("03Jun2024"), Day(later)}));
    EXPECT_EQ(CheckStockFile("BHP.stk").size(), 1u) << later;
  }
  // A byte order mark that begins a later line, whose date would read.
  writeFile("BHP.stk", Lines({Day("01Jun2024"), "\xEF\xBB\xBF" "    02Jun2024  12.500  12.200  "
                              "12.300  1500000"}));
  EXPECT_EQ(CheckStockFile("BHP.stk").size(), 1u);
}

// A market's files checked together give each file's own findings in their
// order, a file that can't be read among them included, whichever thread
// took it.
TEST_F(StockFileCheckTest, AMarketCheckedTogetherGivesEachFilesFindings) {
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) {
    names.push_back("S" + std::to_string(i) + ".stk");
    const std::string bytes = i % 7 == 3   ? Lines({Day("04Jun2024"), Day("03Jun2024")})
                              : i % 7 == 5 ? Lines({Day("03Jun2024"), "garbage"})
                                           : Lines({Day("03Jun2024"), Day("04Jun2024")});
    if (i != 77) writeFile(names.back(), bytes);
  }
  const std::vector<StockFileFindings> found = CheckStockFiles(names);
  ASSERT_EQ(found.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    if (i == 77) {
      EXPECT_THROW(std::rethrow_exception(found[i].error), InOutError);
      continue;
    }
    EXPECT_FALSE(found[i].error);
    EXPECT_EQ(found[i].problems, CheckStockFile(names[i]));
    EXPECT_EQ(found[i].problems.empty(), i % 7 != 3 && i % 7 != 5);
  }
}

TEST_F(StockFileCheckTest, AFileThatFailsToBeReadIsTheOnlyOneWithAnError) {
  std::vector<std::string> names;
  for (int i = 0; i < 80; ++i) {
    names.push_back("S" + std::to_string(i) + ".stk");
    writeFile(names.back(), Lines({Day("03Jun2024"), Day("04Jun2024")}));
  }
  std::vector<StockFileFindings> found;
  const int runs = plat::testing::ForEachFailingOperation(
      [] {}, [&] { found = CheckStockFiles(names); },
      [&](const plat::testing::FaultRun& run) {
        if (!run.met) return;
        int errors = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
          if (found[i].error) {
            ++errors;
            EXPECT_NE(run.path.find(names[i]), std::string::npos) << run.describe();
          } else {
            EXPECT_TRUE(found[i].problems.empty()) << run.describe();
          }
        }
        EXPECT_EQ(errors, 1) << run.describe();
      });
  EXPECT_GT(runs, 80);
}

// The check's quick pass over a file and its reading line by line, which
// the repair makes, agree on which files are sound: long files (so that the
// quick pass judges most of their lines) with each kind of damage at the
// start, in the middle and at the end, with CR LF and with LF alone.
TEST_F(StockFileCheckTest, TheQuickPassAndTheLineByLineReadingAgree) {
  const auto dayOf = [](int i) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::string day = (i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
    return day + kMonths[i / 28 % 12] + std::to_string(2001 + i / (28 * 12));
  };
  // Closes of every width, and jumps of the kind a split makes.
  const char* const closes[] = {" 12.300", "  9.050", "123.456", " 24.600", "  0.010", " 12.301"};
  const auto day = [&](int i) { return Day(dayOf(i), closes[i % 6]); };
  const std::vector<std::pair<const char*, std::string>> damages = {
      {"none", ""},
      {"a doubled day", "doubled"},
      {"an earlier day", "earlier"},
      {"garbage", "garbage"},
      {"an empty line", ""},
      {"a torn line", "BHP    10Jan2001  12.5"},
      {"a volume beyond 32 bits", "BHP    10Jan2001  12.500  12.200  12.300  2147483648"},
      {"a price of another form", "BHP    10Jan2001  12.5  12.2  12.3  100"},
      {"a byte order mark", "\xEF\xBB\xBF    01Jan2001  12.500  12.200  12.300  1"},
      {"a character 26", "\x1a"},
  };
  int files = 0;
  for (const char* end : {"\r\n", "\n"}) {
    for (const int place : {0, 20, 39}) {
      for (const auto& [name, damage] : damages) {
        for (const bool unended : {false, true}) {
          SCOPED_TRACE(std::string(name) + " at line " + std::to_string(place + 1) +
                       (unended ? ", the last line unended" : "") + (end[0] == '\n' ? ", LF" : ""));
          std::string text;
          for (int i = 0; i < 40; ++i) {
            std::string line = day(i);
            if (i == place && std::string(name) != "none") {
              line = damage == "doubled"   ? day(i > 0 ? i - 1 : 1)
                     : damage == "earlier" ? day(i > 1 ? i - 2 : 5)
                     : damage == "\x1a"    ? line + "\x1a"
                                           : damage;
            }
            text += line;
            if (!unended || i < 39) text += end;
          }
          writeFile("BHP.stk", text);
          const bool quicklySound = CheckStockFile("BHP.stk").empty();
          const std::string repair = RepairStockFile("BHP.stk");
          EXPECT_EQ(quicklySound, repair == "BHP.stk: sound; left as it is.") << repair;
          ++files;
        }
      }
    }
    // A byte order mark at the start and characters 26 at the very end hide
    // nothing.
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 40; ++i) text += day(i) + end;
    writeFile("BHP.stk", text + "\x1a\x1a");
    EXPECT_EQ(CheckStockFile("BHP.stk"), std::vector<std::string>());
    EXPECT_EQ(RepairStockFile("BHP.stk"), "BHP.stk: sound; left as it is.");
  }
  EXPECT_EQ(files, 120);
}

TEST_F(StockFileCheckTest, AMissingFileRaises) {
  EXPECT_THROW(CheckStockFile("GONE.stk"), InOutError);
  EXPECT_THROW(RepairStockFile("GONE.stk"), InOutError);
}

}  // namespace
