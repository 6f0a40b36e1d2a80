/*
 * Checks the split routines from the parsing of their arguments, through the rewriting of text in
 * memory, to whole splits of files in a working folder, and then the warnings about jumps in the
 * close. Small helpers build stock lines, so that expected texts can be compared byte for byte.
 * The splits on disk share one fixture whose `stored` and `adjusted` texts are the same two days
 * before and after a 2:1 split. The interruption tests stop that split at one file operation after
 * another, check the stock file, then split again and expect the finished state.
 */
#include "data/stock_split.h"

#include "data/stock_file_check.h"

#include <gtest/gtest.h>

#include <cstddef>

#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace {

// Ends the last line with CR LF too, and gives an empty text for no lines. Cases that need other
// line ends, or none at the end, join their strings by hand.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The name is padded to seven columns and one space follows the date, so `figures` must bring its
// own padding: the expected lines have to match the writer's columns exactly.
std::string Line(const std::string& date, const std::string& figures) {
  return "BHP    " + date + " " + figures;
}

// Takes the value out of the optional unchecked, so the text must name a real day. Tests of wrong
// dates call ParseSplitDate itself.
DayNumber Day(const char* text) { return *ParseSplitDate(text); }

// Has the same precondition as Day: the text must be a ratio that ParseSplitRatio accepts.
SplitRatio Ratio(const char* text) { return *ParseSplitRatio(text); }

TEST(SplitArgumentsTest, RatiosAndDatesReadOnlyInTheirForms) {
  EXPECT_EQ(FormatSplitRatio(Ratio("2:1")), "2:1");
  EXPECT_EQ(FormatSplitRatio(Ratio("1:10")), "1:10");
  // 1000001 is one past kLargestSplitShares. The twenty-digit number doesn't even fit 64 bits, so
  // it must be refused and not wrap round to some smaller value that would pass.
  for (const char* wrong : {"", "2", "2:", ":1", "0:1", "2:0", "-2:1", "2.5:1", "2:1:1", " 2:1",
                            "2/1", "1000001:1", "99999999999999999999:1"}) {
    EXPECT_FALSE(ParseSplitRatio(wrong)) << wrong;
  }
  EXPECT_EQ(Day("2024-06-03"), Day("03Jun2024"));
  EXPECT_EQ(Day("2024-10-01"), Day("01Okt2024"));
  EXPECT_EQ(Day("2024-10-01"), Day("01oct2024"));
  // The 30th of February, the 29th of February 2023 and the 31st of April have a right form but
  // name no day of the calendar; the others fail on form alone, such as a missing zero or a letter
  // after the date.
  for (const char* wrong : {"", "2024-6-3", "2024-02-30", "2023-02-29", "31Apr2024", "2024/06/03",
                            "20240603", "2024-06-03x"}) {
    EXPECT_FALSE(ParseSplitDate(wrong)) << wrong;
  }
}

// One split of a text in memory: `stored` goes in and `adjusted` must come out whole. `day` is the
// first day at the new share count, so its own line stays as it is.
struct SplitCase {
  const char* name;
  const char* ratio;
  const char* day;
  std::string stored;
  std::string adjusted;
};

TEST(AdjustStockTextTest, TheDaysBeforeTheSplitAreAdjustedAndEveryOtherByteKept) {
  const std::string d1 = Line("03Jun2024", " 12.345  12.100  12.201  1500000");
  const std::string d2 = Line("04Jun2024", "  6.200   6.000   6.100  3000000");
  const std::string d3 = Line("05Jun2024", "  6.300   6.100   6.200  2900000");
  // Ties show the rounding. At 2:1, 12.345 becomes 6.1725 and goes down to 6.172, and 12.201
  // becomes 6.1005 and goes to 6.100. At 3:2 the volume 5 becomes 7.5 and goes up to 8, while 7
  // becomes 10.5 and goes down to 10. At 1:10 the volume 15 becomes 1.5 and then 2, and 123.456
  // grows to 1234.560, which widens its column and is not cut.
  const std::vector<SplitCase> cases = {
      {"2:1, a half thousandth rounds to the even one", "2:1", "04Jun2024", Lines({d1, d2, d3}),
       Lines({Line("03Jun2024", "  6.172   6.050   6.100  3000000"), d2, d3})},
      {"3:2, an odd volume rounds half to even", "3:2", "05Jun2024",
       Lines({Line("03Jun2024", "  3.000   1.000   0.001  5"), Line("04Jun2024", " 10.000   2.500   4.444  7"), d3}),
       Lines({Line("03Jun2024", "  2.000   0.667   0.001  8"), Line("04Jun2024", "  6.667   1.667   2.963  10"), d3})},
      {"1:10 consolidation, prices grow past the column", "1:10", "05Jun2024",
       Lines({Line("03Jun2024", "123.456 120.000 121.000  15"), d3}),
       Lines({Line("03Jun2024", "1234.560 1200.000 1210.000  2"), d3})},
      {"the first day: nothing before it", "2:1", "03Jun2024", Lines({d1, d2}), Lines({d1, d2})},
      {"the last day", "2:1", "05Jun2024", Lines({d1, d2, d3}),
       Lines({Line("03Jun2024", "  6.172   6.050   6.100  3000000"),
              Line("04Jun2024", "  3.100   3.000   3.050  6000000"), d3})},
      {"figures in other forms read as the readers read them", "2:1", "04Jun2024",
       Lines({Line("03Jun2024", "1.2345e1\t+12.1 12.201000  +1500000 trailing"), d2}),
       Lines({Line("03Jun2024", "  6.172   6.050   6.100  3000000"), d2})},
      {"line ends, an unreadable line and a mark are kept", "2:1", "04Jun2024",
       "\xEF\xBB\xBF" + d1 + "\n" + "garbage\r" + d2 + "\r\n\r\n" + d3 + "\x1a" + d1,
       "\xEF\xBB\xBF" + Line("03Jun2024", "  6.172   6.050   6.100  3000000") + "\n" +
           "garbage\r" + d2 + "\r\n\r\n" + d3 + "\x1a" +
           Line("03Jun2024", "  6.172   6.050   6.100  3000000")},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const AdjustedText result = AdjustStockText(c.stored, Day(c.day), Ratio(c.ratio));
    // Holds for a split on the first day as well, where the day is found although no line comes
    // before it to be adjusted.
    EXPECT_TRUE(result.dayFound);
    EXPECT_EQ(result.volumeTooLarge, 0);
    EXPECT_EQ(result.text, c.adjusted);
  }
}

TEST(AdjustStockTextTest, UnreadableLinesAndMissingDaysAndHugeVolumesAreTold) {
  const std::string d1 = Line("03Jun2024", "  1.000   1.000   1.000  2000000000");
  const std::string d2 = Line("04Jun2024", "  1.000   1.000   1.000  1");
  // A 1:2 consolidation halves the volume of 2000000000, so the large figure can't overflow here
  // and the unreadable line is all that is reported.
  const AdjustedText unreadable = AdjustStockText(Lines({d1, "BHP    xx", d2}), Day("04Jun2024"),
                                                  Ratio("1:2"));
  ASSERT_EQ(unreadable.unreadable.size(), 1u);
  // Unreadable lines take part in the line count, which starts at 1, so the number matches what an
  // editor shows.
  EXPECT_EQ(unreadable.unreadable[0].first, 2);
  EXPECT_EQ(unreadable.unreadable[0].second, "BHP    xx");
  EXPECT_EQ(unreadable.adjusted, 1);

  EXPECT_FALSE(AdjustStockText(Lines({d1, d2}), Day("05Jun2024"), Ratio("2:1")).dayFound);
  // The days are out of order on purpose: what counts is the date of a line, not its place. With
  // the split on 03Jun2024 the large volume stands on the split's own day and is not multiplied.
  EXPECT_EQ(AdjustStockText(Lines({d2, d1, d2}), Day("03Jun2024"), Ratio("2:1")).volumeTooLarge, 0);
  EXPECT_EQ(AdjustStockText(Lines({d2, d1, d2}), Day("04Jun2024"), Ratio("2:1")).volumeTooLarge, 2);
}

// `adjusted` is `stored` after a 2:1 split on 04Jun2024: 12.000 becomes 6.000 and 1000 shares
// become 2000, while the second line keeps its bytes. `said` receives the line that SplitStockFile
// reports.
class StockSplitTest : public plat::testing::WorkingFolderTest {
 protected:
  const std::string stored = Lines({Line("03Jun2024", " 12.000  11.000  11.500  1000"),
                                    Line("04Jun2024", "  6.000   5.500   5.750  2000")});
  const std::string adjusted = Lines({Line("03Jun2024", "  6.000   5.500   5.750  2000"),
                                      Line("04Jun2024", "  6.000   5.500   5.750  2000")});
  std::string said;
};

TEST_F(StockSplitTest, ASplitKeepsTheOriginalNotesItselfAndIsRefusedASecondTime) {
  writeFile("BHP.stk", stored);
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::Done);
  EXPECT_EQ(said, "BHP.stk: 1 day before 04Jun2024 adjusted for the split 2:1; the file as it "
                  "was is BHP.stk~.");
  EXPECT_EQ(readFile("BHP.stk"), adjusted);
  EXPECT_EQ(readFile("BHP.stk~"), stored);
  EXPECT_EQ(readFile(kSplitRecordName), "BHP 04Jun2024 2:1\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{});

  // The same split, however it is written, is refused; another is not.
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("4:2"), false, said),
            SplitOutcome::MadeBefore);
  // The message repeats the ratio as it was given, 4:2, although the note it was matched with says
  // 2:1. The stock file no longer equals its copy, so this isn't taken for a split cut short.
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "The split 4:2 of 04Jun2024 of BHP.stk was made before (Kelvanto.spl "
                            "notes it); nothing was changed."});
  EXPECT_EQ(readFile("BHP.stk"), adjusted);
  // Force applies the ratio to prices that were already halved, 6.000 to 3.000. The copy is
  // replaced as well, so it now holds the once-adjusted file and the first original is gone from
  // the folder.
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), true, said),
            SplitOutcome::Done);
  EXPECT_EQ(readFile("BHP.stk"), Lines({Line("03Jun2024", "  3.000   2.750   2.875  4000"),
                                        Line("04Jun2024", "  6.000   5.500   5.750  2000")}));
  EXPECT_EQ(readFile("BHP.stk~"), adjusted);
  EXPECT_EQ(readFile(kSplitRecordName), "BHP 04Jun2024 2:1\r\nBHP 04Jun2024 2:1\r\n");
}

TEST_F(StockSplitTest, TheNoteTellsStocksApartWhateverTheirNames) {
  // Near misses for the note looked for: another ratio on the same day, another day with the same
  // ratio, and XBHP, whose line ends in the very text of that note. One name holds a space, so a
  // name can't be taken to end at the first one. The last line has no line end.
  writeFile(kSplitRecordName, "MY CO 04Jun2024 2:1\r\nBHP 04Jun2024 3:1\r\nXBHP 04Jun2024 2:1\r\n"
                              "BHP 05Jun2024 2:1");
  writeFile("BHP.stk", stored);
  writeFile("MY CO.stk", stored);
  EXPECT_EQ(SplitStockFile("MY CO.stk", Day("04Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::MadeBefore);
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::Done);
  // The unfinished last line got its line end before the new note was added; without it the two
  // notes would run together and neither could be read again.
  EXPECT_EQ(readFile(kSplitRecordName),
            "MY CO 04Jun2024 2:1\r\nBHP 04Jun2024 3:1\r\nXBHP 04Jun2024 2:1\r\n"
            "BHP 05Jun2024 2:1\r\nBHP 04Jun2024 2:1\r\n");
}

TEST_F(StockSplitTest, ARefusedSplitChangesNothing) {
  const std::string big = Lines({Line("03Jun2024", "  1.000   1.000   1.000  2000000000"),
                                 Line("04Jun2024", "  1.000   1.000   1.000  1")});
  writeFile("BHP.stk", big);
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::VolumeTooLarge);
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("05Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::DayNotInFile);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{
                "The split 2:1 of 04Jun2024 would make the volume of line 1 of BHP.stk larger "
                "than 2147483647, more than a stock file holds; nothing was changed.",
                "BHP.stk holds no day 05Jun2024; nothing was changed."}));
  EXPECT_EQ(readFile("BHP.stk"), big);
  // No copy, no note and no temporary file may remain after a refusal.
  EXPECT_EQ(plat::listFiles("", "*"), std::vector<std::string>{"BHP.stk"});
}

TEST_F(StockSplitTest, AnUnreadableLineIsKeptAndShown) {
  // The date is readable and lies before the split, but the figures are not, so the line has to
  // pass through unchanged instead of being dropped or half rewritten.
  writeFile("BHP.stk", "BHP    02Jun2024 x\r\n" + stored);
  EXPECT_EQ(SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), false, said),
            SplitOutcome::Done);
  EXPECT_EQ(readFile("BHP.stk"), "BHP    02Jun2024 x\r\n" + adjusted);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Line 1 of BHP.stk can't be read as a stock line; it was kept as it "
                            "is: \"BHP    02Jun2024 x\""});
}

// A split that fails or is killed at any one file operation leaves the stock
// file as it was or wholly adjusted, and given again it finishes, noted once.
class InterruptedSplitTest : public StockSplitTest {
 protected:
  // Removes the note and the copy along with the stock file. Either one left from an earlier run
  // would change what the next split decides.
  void prepare() {
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    writeFile("BHP.stk", stored);
  }
  // Runs without force and ignores the outcome, since a repeat may rightly end as Done or as
  // MadeBefore, depending on how far the interrupted split got.
  void split() {
    std::string text;
    SplitStockFile("BHP.stk", Day("04Jun2024"), Ratio("2:1"), false, text);
  }
  // The repeat has two ways to the same end. If the file was not yet replaced, it equals its copy
  // or no note exists, and the split is done. If it was replaced, the note stands and the file
  // differs from its copy, so the split is refused and nothing is halved twice.
  void expectAsStoredOrAdjusted(const std::string& when) {
    const std::string now = readFile("BHP.stk");
    EXPECT_TRUE(now == stored || now == adjusted) << when;
    split();
    EXPECT_EQ(readFile("BHP.stk"), adjusted) << when;
    EXPECT_EQ(readFile("BHP.stk~"), stored) << when;
    EXPECT_EQ(readFile(kSplitRecordName), "BHP 04Jun2024 2:1\r\n") << when;
  }
};

TEST_F(InterruptedSplitTest, AFailureAtAnyStepIsReportedAndARepeatFinishes) {
  const int runs = plat::testing::ForEachFailingOperation(
      [this] { prepare(); }, [this] { split(); },
      [this](const plat::testing::FaultRun& run) {
        if (!run.met) return;
        EXPECT_TRUE(run.raised) << run.describe();
        // Stricter than after a kill: a failure that is reported must leave the stock file
        // unadjusted.
        EXPECT_EQ(readFile("BHP.stk"), stored) << run.describe();
        expectAsStoredOrAdjusted(run.describe());
      });
  // Guards against a test that passes because hardly any operation was made to fail.
  EXPECT_GT(runs, 10);
}

TEST_F(InterruptedSplitTest, AKillAtAnyStepLeavesTheFileWholeAndARepeatFinishes) {
  prepare();
  // Counting performs the split for real, which is why the folder is prepared before it and again
  // ahead of each kill.
  const int operations = plat::testing::CountFileOperations([this] { split(); });
  for (int killAt = 1; killAt <= operations; ++killAt) {
    const std::string when = "killed before operation " + std::to_string(killAt);
    prepare();
    EXPECT_TRUE(plat::testing::RunKilledAt(killAt, [this] { split(); })) << when;
    expectAsStoredOrAdjusted(when);
  }
}

// A history of `days` trading days from 1990 on, closing near 10 dollars
// with small daily moves; `close(i)` may replace the close of day i.
std::string History(int days, double (*close)(int)) {
  std::string text;
  int written = 0;
  for (int year = 1990; written < days; ++year) {
    for (int month = 1; month <= 12 && written < days; ++month) {
      for (int day = 1; day <= 31 && written < days; ++day) {
        // Dates that don't exist, such as 30 February, are passed over without raising `written`,
        // so the index given to `close` is also the number of the line, counted from 0. Weekends
        // are not left out.
        const std::optional<DayNumber> number = MakeDayNumber(year, month, day);
        if (!number) continue;
        const double c = close(written);
        char figures[80];
        // High and low lie 1 % either side of the close. The close is stored to the thousandth,
        // and that rounded figure is what the jump search reads.
        std::snprintf(figures, sizeof figures, "%7.3f %7.3f %7.3f  %d", c * 1.01, c * 0.99, c,
                      1000 + written % 97);
        text += Line(FormatDayNumber(*number), figures) + "\r\n";
        ++written;
      }
    }
  }
  return text;
}

// Runs from 10.00 to 10.30 and starts over after seven days. Its largest step, 10.30 back to
// 10.00, is about 3 %, far below what counts as a jump.
double Wobble(int i) { return 10 + (i % 7) * 0.05; }

TEST(SplitJumpsTest, SeededSplitsAreFoundAndARealFallIsNot) {
  // The closes around the change are 10.150 and 5.100, a factor of about 1.99: near 2 but not
  // exactly 2, so the tolerance is tried as well.
  const std::string halved = History(5000, [](int i) { return i < 3000 ? Wobble(i) : Wobble(i) / 2; });
  const std::vector<std::string> found = FindSplitJumps("BHP.stk", halved);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("BHP.stk: warning: "), std::string::npos) << found[0];
  EXPECT_NE(found[0].find("--split BHP "), std::string::npos) << found[0];
  EXPECT_NE(found[0].find(" 2:1 adjusts the days before"), std::string::npos) << found[0];

  // The jump sits on the very last line, from 1.000 to 10.050, so a search that stops one line
  // early would miss it.
  const std::string consolidated =
      History(5000, [](int i) { return i < 4999 ? Wobble(i) / 10 : Wobble(i); });
  const std::vector<std::string> grown = FindSplitJumps("BHP.stk", consolidated);
  ASSERT_EQ(grown.size(), 1u);
  EXPECT_NE(grown[0].find(" 1:10 adjusts the days before"), std::string::npos) << grown[0];

  // A crash of 30 %, a fall of 45 % far from any ratio, and steady days.
  EXPECT_EQ(FindSplitJumps("BHP.stk", History(5000, [](int i) {
              return i < 2500 ? Wobble(i) : Wobble(i) * 0.7;
            })),
            std::vector<std::string>{});
  // 10.000 is followed by 6.030, a factor of about 1.66, which is well over 5 % away from 2, the
  // nearest of the common ratios.
  EXPECT_EQ(FindSplitJumps("BHP.stk", History(5000, [](int i) {
              return i < 2500 ? Wobble(i) : Wobble(i) * 0.6;
            })),
            std::vector<std::string>{});
}

TEST(SplitJumpsTest, TheWarningNamesTheDayAndTheSplitThatAdjustsIt) {
  const std::string text = Lines({Line("03Jun2024", " 12.500  12.000  12.300  1000"),
                                  Line("04Jun2024", "  4.200   4.000   4.100  3000")});
  EXPECT_EQ(FindSplitJumps("BHP.stk", text),
            std::vector<std::string>{
                "BHP.stk: warning: 04Jun2024 closes at 4.100 after 12.300 the day before, near "
                "3:1; if the shares were split then, --split BHP 04Jun2024 3:1 adjusts the days "
                "before"});
}

class CheckedSplitJumpsTest : public plat::testing::WorkingFolderTest {};

// The check hands the warnings only the lines its quick reading saw jump;
// they must be the warnings of a look at every line, whatever the file.
TEST_F(CheckedSplitJumpsTest, TheChecksQuickLookWarnsAsALookAtEveryLine) {
  const std::string halved = History(300, [](int i) { return i < 200 ? Wobble(i) : Wobble(i) / 2; });
  // Three jumps in a row, each measured from the close just before it: 12.300 to 4.100 is 3:1,
  // 4.100 to 41.000 is 1:10 and 41.000 to 20.500 is 2:1.
  const std::string jumps = Lines({Line("03Jun2024", " 12.500  12.000  12.300  1000"),
                                   Line("04Jun2024", "  4.200   4.000   4.100  3000"),
                                   Line("05Jun2024", " 41.200  40.000  41.000  300"),
                                   Line("06Jun2024", " 20.200  20.000  20.500  600")});
  const std::vector<std::string> texts = {
      halved,
      jumps,
      "\xEF\xBB\xBF" + jumps,                                              // a byte order mark
      Lines({Line("03Jun2024", " 12.500  12.000  12.300  1000"),
             Line("04Jun2024", "4.2 4.0 4.1 3000")}),                      // a line of another layout
      jumps + "\r\n",                                                      // an empty last line
      Lines({Line("04Jun2024", " 12.500  12.000  12.300  1000"),
             Line("03Jun2024", "  4.200   4.000   4.100  3000")}),         // days out of order
      History(300, [](int i) { return i < 150 ? Wobble(i) : Wobble(i) * 0.7; }),
  };
  std::vector<std::string> names;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    names.push_back("S" + std::to_string(i) + ".stk");
    writeFile(names.back(), texts[i]);
  }
  const std::vector<StockFileFindings> found = CheckStockFiles(names, FindSplitJumps);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The direct call leaves `quick` null and so looks at all lines, which makes it the measure
    // for the warnings the check collected.
    EXPECT_EQ(found[i].warnings, FindSplitJumps(names[i], texts[i])) << names[i];
  }
  // Equal lists would also come from two looks that both found nothing, so the counts are fixed
  // for two texts known to hold jumps.
  EXPECT_EQ(found[0].warnings.size(), 1u);
  EXPECT_EQ(found[1].warnings.size(), 3u);
}

}  // namespace
