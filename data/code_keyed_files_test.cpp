/*
 * Runs both kinds of code-keyed daily file through the readers and the merge behind them, and
 * compares pending lines, stock files and messages with exact text. A test that has to see the
 * pending lines sets CurrentFileName and calls the reader itself; otherwise topUp takes the file
 * through reading, merging and renaming in one go. The state record s carries the file name and
 * the date from one step to the next, and messages gather in the sink until a test clears it. File
 * errors come from a fault hook, which stays in force until it is reset, so a test resets it
 * before the steps that must succeed.
 */
#include "data/code_keyed_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

// Eight figures after a code: numbers 3, 6 and 7 are close, high and low.
std::string Figures(const std::string& close, const std::string& high, const std::string& low,
                    const std::string& volume) {
  // The leading blanks let a code be put straight in front. The fixed figures also keep short
  // prices above the reader's 40-character limit: "AAA" with 1.50, 1.60, 1.40 and volume 10 gives
  // 45 characters.
  return "  12.40 12.45 " + close + " 0.05 12.35 " + high + " " + low + " " + volume;
}

// A price of `cents` as "12.34".
std::string Cents(int cents) {
  char text[16];
  // The remainder needs its leading zero: 205 gives "2.05", where a plain %d would give "2.5".
  // Amounts must not be negative, since both the quotient and the remainder would then carry a
  // sign.
  std::snprintf(text, sizeof text, "%d.%02d", cents / 100, cents % 100);
  return text;
}

// --- kinds CW and CS

using WatchFileTest = DailyTopUpTest;

TEST_F(WatchFileTest, ACodeAloneOnItsLineJoinsTheFiguresOnTheNext) {
  // The second code has blanks on both sides, so it counts as a code alone on its line only after
  // trimming.
  writeDailyFile("cw1.txt",
                 "BHP\r\n"
                 "      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n"
                 "  NAB  \r\n"
                 "      25.00 25.10 25.05 0.05 25.00 25.20 24.90 2,000\r\n");
  // The reader is called directly because a whole top-up would merge and remove the pending lines
  // before they could be compared. The date is set by hand for the merge further down, which
  // writes it into the stock lines.
  s.CurrentFileName = path("cw1.txt");
  s.DailyDate = "05Okt2001";
  ASSERT_TRUE(ReadWatchFile(s));
  // Joining keeps the blanks that indented the figures, while cleaning takes the commas out of the
  // volume: 1,500,000 becomes 1500000.
  EXPECT_EQ(readFile(kPendingLinesFileName),
            "BHP       12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500000\r\n"
            "NAB       25.00 25.10 25.05 0.05 25.00 25.20 24.90 2000\r\n");
  // The file keeps its name until the top-up has merged its days.
  EXPECT_TRUE(plat::fileExists("cw1.txt"));

  // The merge picks figures 6, 7, 3 and 8 of a pending line, in that order, as high, low, close
  // and volume, so 12.50, 12.20 and 12.30 are stored as 12.500, 12.200 and 12.300.
  MergePendingLines(s);
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n");
  EXPECT_EQ(readFile("NAB.stk"), "NAB    05Okt2001  25.200  24.900  25.050  2000\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(WatchFileTest, HeadingsShortLinesAndShortRecordsAreLeftOut) {
  // Records of 40 and 41 characters once cleaned.
  const std::string forty = "ABC  0 0 3.00000000 0 0 6 7.0000000000 8";
  const std::string fortyOne = "ABC  0 0 3.00000000 0 0 6 7.00000000000 8";
  ASSERT_EQ(forty.size(), 40u);
  ASSERT_EQ(fortyOne.size(), 41u);
  writeDailyFile("CS.TXT",
                 "Stock code  high low close 1 2 3 4 5 6 7 8 9 0\r\n"
                 "Shares traded 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6\r\n"
                 " List of 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\r\n"
                 "* Changes 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\r\n"
                 "A value 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9\r\n"
                 "\xA9 2001 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9\r\n"
                 "This file 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\r\n"
                 "xy\r\n"
                 "  \t  \r\n"
                 "\r\n" +
                     forty + "\r\n" + fortyOne + "\r\n" +
                     // A tab between two fields joins them into one figure.
                     "TAB  0\t0 3.0000000000 0 0 6.0000000000 7.0000000000 8\r\n");
  topUp("CS.TXT");
  // The 40-character record is refused by the reader. The TAB record still has 52 characters after
  // cleaning and passes that check, but it is left with seven figures instead of eight and is
  // reported later, with the other message and its code padded to five.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "Fault in the file \r" + path("CS.TXT") + "\r" + forty,
                            "A fault found in line: TAB  "}));
  EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{"ABC.stk"});
  EXPECT_EQ(readFile("ABC.stk"), "ABC    05Okt2001   6.000   7.000   3.000  8\r\n");
  // Faulty records do not hold the file back: it is retired as long as it could be read.
  EXPECT_TRUE(plat::fileExists("CS.bak"));
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
}

TEST_F(WatchFileTest, AMissingFileIsReportedAndNothingIsMerged) {
  // A line left by another reader is put there first, to show that a failed read takes back no
  // more than its own lines.
  writeFile(kPendingLinesFileName, "BHP  0 0 1 0 0 1 1 1\r\n");
  s.CurrentFileName = path("cw1.txt");
  s.DailyDate = "05Okt2001";
  EXPECT_FALSE(ReadWatchFile(s));
  EXPECT_EQ(messages(), std::vector<std::string>{"The file " + path("cw1.txt") + " not found!"});
  EXPECT_EQ(readFile(kPendingLinesFileName), "BHP  0 0 1 0 0 1 1 1\r\n");
}

TEST_F(WatchFileTest, ReplacesAnOlderBackUpAndTellsWhenTheFileCannotBeRenamed) {
  const std::string day = "BHP" + Figures("12.30", "12.50", "12.20", "100") + "\r\n";
  // An older back-up under the same name must give way, or the rename at the end of the top-up
  // would fail on the second download of a file name.
  writeFile("cw1.bak", "older day\r\n");
  writeDailyFile("cw1.txt", day);
  topUp("cw1.txt");
  EXPECT_EQ(readFile("cw1.bak"), day);

  // Refuses every rename, whatever the file, until the hook is reset below.
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Rename) throw plat::InOutError(plat::kAccessDenied);
  });
  // BHP.stk already holds this day from the first top-up, so one stored line is the right result
  // both after the refused rename and after the last click.
  writeDailyFile("cw1.txt", day);
  topUp("cw1.txt");
  plat::setFileFaultHook({});
  EXPECT_EQ(messages(), std::vector<std::string>{"Error renaming file!"});
  EXPECT_TRUE(plat::fileExists("cw1.txt"));
  // Its day is taken out again, so the click that follows adds it once.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.300  100\r\n");
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  // The second click finds the day stored and retires the file.
  topUp("cw1.txt");
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.300  100\r\n");
  EXPECT_FALSE(plat::fileExists("cw1.txt"));
}

TEST_F(WatchFileTest, AFailedAppendWithdrawsThePendingLinesOfThisFile) {
  writeFile(kPendingLinesFileName, "AAA  0 0 1 0 0 1 1 1\r\n");
  writeDailyFile("cw1.txt", "BHP" + Figures("12.30", "12.50", "12.20", "100") + "\r\n");
  // The error comes when the pending file is closed, after the BHP line has been handed over for
  // writing, so the withdrawal has something to undo. The AAA line from before must survive it.
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Close && path.ends_with(kPendingLinesFileName)) {
      throw plat::InOutError(plat::kDiskFull);
    }
  });
  s.CurrentFileName = path("cw1.txt");
  EXPECT_THROW(ReadWatchFile(s), plat::InOutError);
  plat::setFileFaultHook({});
  EXPECT_EQ(readFile(kPendingLinesFileName), "AAA  0 0 1 0 0 1 1 1\r\n");
  EXPECT_TRUE(plat::fileExists("cw1.txt"));
}

// --- kind CD

using CommaFileTest = DailyTopUpTest;

// A CD line: the name field padded to 30 columns, then the comma fields.
std::string CommaLine(const std::string& name, const std::string& fields) {
  std::string line = name;
  // resize cuts as well as pads, so a name longer than 30 characters still leaves the fields
  // starting in column 31.
  line.resize(30, ' ');
  return line + fields + "\r\n";
}

TEST_F(CommaFileTest, StripsTheNamesDropsHeadersAndQueuesTheFigures) {
  // The first line falls to the "Name,S" rule while the names are stripped. The next three have
  // their unwanted text after the name columns and are well over 34 characters, so they can be
  // dropped only by the later checks on the code and on the opening quote.
  const std::string body =
      "Name,Stock,Date,Open,High,Low,Close,Volume\r\n" +
      CommaLine("Header", "Stock,Date,1.1,1.1,1.1,1.1,1.1,1.1,1.1,1") +
      CommaLine("Named", "Name,Date,1.1,1.1,1.1,1.1,1.1,1.1,1.1,1") +
      CommaLine("Quoted", "\"QQQ\",20011005,1.1,1.1,1.1,1.1,1.1,1.1,1.1,1") +
      CommaLine("BHP LIMITED", "BHP,20011005,12.40,12.45,12.30,0.05,12.35,12.50,12.20,\"1500000\"") +
      // 33 characters after the name columns are dropped, 34 kept.
      CommaLine("Short", "S,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9") +
      CommaLine("Long", "LO,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9") + "tiny\r\n";
  writeDailyFile("cd.txt", body);
  writeFile("cd.bak", "older\r\n");

  topUp("cd.txt");

  // Lines dropped as headings or as too short are left out silently; a message is kept for lines
  // that pass those checks and still give no figures.
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_EQ(readFile("cd.bak"), body);
  EXPECT_FALSE(plat::fileExists("cd.txt"));
  EXPECT_FALSE(plat::fileExists("Fx"));
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  // The first comma pads the code to seven columns, and each later one becomes two blanks. The
  // quotes around the volume are gone.
  EXPECT_EQ(readFile("cd.x"),
            "BHP    20011005  12.40  12.45  12.30  0.05  12.35  12.50  12.20  1500000\r\n"
            "LO     1  1.1  1.1  1.1  1.1  1.1  1.1  1.1  9\r\n");
  EXPECT_EQ(s.LineCount, 2);
  EXPECT_EQ(s.WorkFileName, path("cd.x"));
  EXPECT_EQ(plat::listFiles("", "*.stk"), (std::vector<std::string>{"BHP.stk", "LO.stk"}));
  // The stored date is that of the daily file, not the 20011005 or the 1 in the date field, which
  // the conversion to pending lines drops.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n");
  EXPECT_EQ(readFile("LO.stk"), "LO     05Okt2001   1.100   1.100   1.100  9\r\n");
}

TEST_F(CommaFileTest, TheWorkLineLosesItsDateBeforeTheFirstDecimalNumber) {
  // The work line is "BHP", four blanks, 20011005, two blanks, 12.34 and so on. The date has no
  // decimal point, so the search passes over it and stops at 12.34; the code padded to five plus
  // the two blanks before 12.34 give the four blanks expected. Whole numbers after that point are
  // kept.
  writeDailyFile("cd.txt", CommaLine("X", "BHP,20011005,12.34,12.50,1,1,1,1,1,1,1,1"));
  writeFile(kPendingLinesFileName, "");
  s.CurrentFileName = path("cd.txt");
  ASSERT_TRUE(ReadCommaFile(s));
  EXPECT_EQ(readFile(kPendingLinesFileName), "BHP    12.34  12.50  1  1  1  1  1  1  1  1\r\n");
}

// A line that gives no figures (a run of garbage, megabytes long) is left
// out with the fault message of a daily file's line, shown by its beginning.
TEST_F(CommaFileTest, ALineWithoutFiguresIsReportedNotDroppedSilently) {
  std::string garbage;
  // The run has no comma and no decimal point. It is exactly 10,485,760 characters long and ends
  // in a q, not a blank, so the length in the message does not depend on trimming.
  for (int i = 0; garbage.size() < 10 * 1024 * 1024; ++i) garbage += (i % 7 == 6) ? ' ' : 'q';
  const std::string good = CommaLine("BHP LIMITED", "BHP,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9");
  // The words after NAB bring that line to exactly 34 characters, the shortest length that is not
  // skipped silently. Being under 80, it is shown whole.
  writeDailyFile("cd.txt", good + CommaLine("JUNK", garbage) +
                               CommaLine("Words", "NAB,no figures on this line at all"));
  topUp("cd.txt");
  EXPECT_EQ(messages(),
            (std::vector<std::string>{
                "Fault in the file \r" + path("cd.txt") + "\r" + garbage.substr(0, 80) + "... (" +
                    std::to_string(garbage.size()) + " characters)",
                "Fault in the file \r" + path("cd.txt") + "\rNAB,no figures on this line at all"}));
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001   1.100   1.100   1.100  9\r\n");
  EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{"BHP.stk"});
  EXPECT_TRUE(plat::fileExists("cd.bak"));
}

TEST_F(CommaFileTest, ADownloadThatCannotTakeItsBackUpNameStaysUntouched) {
  const std::string body = CommaLine("BHP LIMITED", "BHP,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9");
  writeDailyFile("cd.txt", body);
  // The rename comes after the merge, so by then the day has been stored and must be taken out
  // again. BHP.stk was new, which is why no stock file at all may remain.
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Rename && path.ends_with("cd.txt")) {
      throw plat::InOutError(plat::kAccessDenied);
    }
  });
  topUp("cd.txt");
  plat::setFileFaultHook({});
  EXPECT_EQ(messages(), std::vector<std::string>{"Error renaming file!"});
  EXPECT_EQ(readFile("cd.txt"), body);
  EXPECT_FALSE(plat::fileExists("cd.bak"));
  EXPECT_FALSE(plat::fileExists("Fx"));
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{});
}

TEST_F(CommaFileTest, AFailedStepLeavesTheDownloadUnderItsOwnName) {
  const std::string body = CommaLine("BHP LIMITED", "BHP,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9");
  writeDailyFile("cd.txt", body);
  // Fails the second step, when "Fx" has already been written, so the test covers the clean-up of
  // a file left by an earlier step.
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Create && path.ends_with("cd.x")) throw plat::InOutError(plat::kDiskFull);
  });
  s.CurrentFileName = path("cd.txt");
  EXPECT_THROW(ReadCommaFile(s), plat::InOutError);
  plat::setFileFaultHook({});
  EXPECT_EQ(readFile("cd.txt"), body);
  EXPECT_FALSE(plat::fileExists("cd.bak"));
  EXPECT_FALSE(plat::fileExists("Fx"));

  // The same download goes through once the error is gone, which shows that the failed attempt
  // left nothing in the way.
  topUp("cd.txt");
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001   1.100   1.100   1.100  9\r\n");
}

// --- all code-keyed kinds

TEST_F(DailyTopUpTest, CodesWithFolderPartsWriteNothingOutsideTheFolder) {
  // The folder has to exist, otherwise a write to a/b.stk would fail for want of it and the check
  // below would prove nothing.
  std::filesystem::create_directory("a");
  const std::string figures = Figures("12.30", "12.50", "12.20", "100");
  writeDailyFile("cw1.txt", "../x" + figures + "\r\na/b" + figures + "\r\n");
  writeDailyFile("cd.txt", CommaLine("X", "../x,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9") +
                               CommaLine("Y", "a/b,1,1.1,1.1,1.1,1.1,1.1,1.1,1.1,9"));
  for (const char* name : {"cw1.txt", "cd.txt"}) {
    SCOPED_TRACE(name);
    // Both files give the same two messages, so those of the first pass must go before the second
    // is compared.
    sink.clear();
    topUp(name);
    EXPECT_EQ(messages(), (std::vector<std::string>{"A fault found in line: ../x ",
                                                    "A fault found in line: a/b  "}));
    EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("../x.stk"));
    EXPECT_FALSE(std::filesystem::exists("a/b.stk"));
  }
}

// A stock file holds each day once, oldest first: a daily file's day that a
// stock already holds is not added, and one older than its newest day goes
// in its place; the daily file is still retired, with one message for all
// such stocks.
TEST_F(DailyTopUpTest, ADayAStockAlreadyHoldsIsNotAddedAgain) {
  const std::string bhp = "BHP" + Figures("12.30", "12.50", "12.20", "1500000") + "\r\n";
  // A second stock decides the wording: when AAA is new to the day, the message counts the skipped
  // stocks instead of saying that every stock already held it.
  const std::string aaa = "AAA" + Figures("1.50", "1.60", "1.40", "10") + "\r\n";
  const std::string bhp05 = "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n";
  const std::string bhp06 = "BHP    06Okt2001  12.500  12.200  12.300  1500000\r\n";
  struct Click {
    const char* name;
    std::string bytes;
    int day;  // of October 2001
  };
  // One row is a series of top-ups in click order on an empty folder; the messages are those of
  // all its clicks together.
  struct Case {
    const char* what;
    std::vector<Click> clicks;
    std::string stored;  // BHP.stk afterwards
    std::vector<std::string> messages;
  } const cases[] = {
      {"the same file downloaded twice",
       {{"cw1.txt", bhp, 5}, {"cw2.txt", bhp, 5}},
       bhp05,
       {"Every stock in cw2.txt already held 05Okt2001; nothing was added "
        "(BHP). The file was kept as cw2.bak."}},
      {"two kinds of daily file of one day",
       {{"cs.txt", bhp + aaa, 5}, {"cw1.txt", bhp, 5}},
       bhp05,
       {"Every stock in cw1.txt already held 05Okt2001; nothing was added "
        "(BHP). The file was kept as cw1.bak."}},
      {"a file that lists a stock twice",
       {{"cw1.txt", bhp + aaa + bhp, 5}},
       bhp05,
       {"1 stock already held 05Okt2001, so cw1.txt added nothing to it: BHP."}},
      {"files clicked newest first",
       {{"cw2.txt", bhp, 6}, {"cw1.txt", bhp + aaa, 5}},
       bhp05 + bhp06,
       {"1 stock took 05Okt2001 from cw1.txt in its place before its later days: BHP."}},
      {"files clicked newest first, the older one twice",
       {{"cw3.txt", bhp, 6}, {"cw1.txt", bhp, 5}, {"cw2.txt", bhp + aaa, 5}},
       bhp05 + bhp06,
       {"1 stock took 05Okt2001 from cw1.txt in its place before its later days: BHP.",
        "1 stock already held 05Okt2001, so cw2.txt added nothing to it: BHP."}},
      {"days in order",
       {{"cw1.txt", bhp, 5}, {"cw2.txt", bhp, 6}},
       bhp05 + bhp06,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stock files and back-ups of the previous row would otherwise count as days already held.
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    sink.records.clear();
    for (const Click& click : c.clicks) {
      // The day is passed as the file's modification time, because that is where the top-up gets
      // its date. Noon keeps it well away from the change of day.
      writeDailyFile(click.name, click.bytes, localNoon(2001, 10, click.day));
      topUp(click.name);
      EXPECT_FALSE(plat::fileExists(click.name));
    }
    EXPECT_EQ(readFile("BHP.stk"), c.stored);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  }
}

// Where the newest stored date does not read, the day is appended as ever.
TEST_F(DailyTopUpTest, AStoredDateThatDoesNotReadGuardsNothing) {
  // The second line would be later than 05Okt2001 if its two-digit year were accepted, and the new
  // day would then go before it; finding the new day at the end shows that it was not.
  for (const char* last : {"BHP    31Juni2001  12.000  11.900  11.950  1000",
                           "BHP    07Okt01  12.000  11.900  11.950  1000", "garbage"}) {
    SCOPED_TRACE(last);
    writeFile("BHP.stk", std::string(last) + "\r\n");
    writeDailyFile("cw1.txt", "BHP" + Figures("12.30", "12.50", "12.20", "100") + "\r\n");
    topUp("cw1.txt");
    EXPECT_EQ(readFile("BHP.stk"), std::string(last) + "\r\n" +
                                       "BHP    05Okt2001  12.500  12.200  12.300  100\r\n");
  }
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DailyTopUpTest, SkippedStocksAreNamedUpToFive) {
  std::string day;
  for (const char* code : {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG"}) {
    // The stored prices differ from those in the daily file, so a stock is skipped for its date
    // alone and its old figures stand.
    writeFile(std::string(code) + ".stk",
              std::string(code) + "    05Okt2001   1.000   1.000   1.000  1\r\n");
    day += code + Figures("1.50", "1.60", "1.40", "10") + "\r\n";
  }
  // HHH has no stock file yet, so something is added and the counting form of the message is used:
  // five names, then the remaining 2 of 7.
  writeDailyFile("cw1.txt", day + "HHH" + Figures("1.50", "1.60", "1.40", "10") + "\r\n");
  topUp("cw1.txt");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "7 stocks already held 05Okt2001, so cw1.txt added "
                            "nothing to them: AAA, BBB, CCC, DDD, EEE and 2 more."});
  EXPECT_EQ(readFile("HHH.stk"), "HHH    05Okt2001   1.600   1.400   1.500  10\r\n");
}

// The unknown names of a name-keyed file are all kept under one code.
TEST_F(DailyTopUpTest, TheCollectionOfUnknownNamesKeepsEveryLine) {
  // The once-a-day rule must not apply to this code, since its lines belong to different stocks:
  // all three share one date and all three stay, in the order they came.
  writeFile("NotF.stk", "NotF   05Okt2001   1.600   1.400   1.500  7\r\n");
  writeFile(kPendingLinesFileName, "NotF   0.0  0.0    2.5  0.0  0.0  2.6  2.4  8\r\n"
                                   "NotF   0.0  0.0    3.5  0.0  0.0  3.6  3.4  9\r\n");
  s.DailyDate = "05Okt2001";
  MergePendingLines(s);
  EXPECT_EQ(readFile("NotF.stk"), "NotF   05Okt2001   1.600   1.400   1.500  7\r\n"
                                  "NotF   05Okt2001   2.600   2.400   2.500  8\r\n"
                                  "NotF   05Okt2001   3.600   3.400   3.500  9\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DailyTopUpTest, AWholeMarketOfTwoThousandStocksTopsUpEveryStockFile) {
  constexpr int kStocks = 2000;
  std::string day;
  for (int i = 0; i < kStocks; ++i) {
    // Five characters and the closing zero fit as long as the number stays within four digits.
    char code[8];
    std::snprintf(code, sizeof code, "S%04d", i);
    // A stock file the user already has, except for a few new stocks.
    if (i % 100 != 0) {
      // Leaves 20 of the 2000 stocks (0, 100, up to 1900) without a file, so both appending and
      // creating are covered.
      writeFile(std::string(code) + ".stk", std::string(code) + "  04Okt2001   1.000   1.000   1.000  1\r\n");
    }
    // Prices and volume depend on i, so a line that lands in the wrong stock's file shows up:
    // stock 7 has close 1.07, high 2.07, low 0.57 and volume 8.
    day += code + Figures(Cents(100 + i), Cents(200 + i), Cents(50 + i), std::to_string(i + 1)) +
           "\r\n";
  }
  writeDailyFile("cw1.txt", day);
  topUp("cw1.txt");
  EXPECT_EQ(messages(), std::vector<std::string>{});
  for (int i = 0; i < kStocks; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "S%04d", i);
    char expected[128];
    // Stored prices are seven wide with three decimals, in the order high, low, close, so stock 7
    // reads 2.070, 0.570, 1.070.
    std::snprintf(expected, sizeof expected, "%s  05Okt2001 %7.3f %7.3f %7.3f  %d\r\n", code,
                  (200 + i) / 100.0, (50 + i) / 100.0, (100 + i) / 100.0, i + 1);
    const std::string old =
        i % 100 != 0 ? std::string(code) + "  04Okt2001   1.000   1.000   1.000  1\r\n" : "";
    // Stops at the first wrong file and names its code, rather than reporting up to 2000 failures
    // with one cause.
    ASSERT_EQ(readFile(std::string(code) + ".stk"), old + expected) << code;
  }
}

}  // namespace
