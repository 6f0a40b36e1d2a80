#include "data/daily_topup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/daily_topup_fixture.h"
#include "data/stock_code.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr const char* kBhpPending =
    "BHP    0.0  0.0    12.300  0.0  0.0    12.500  12.200  1500000";
constexpr const char* kBhpStockLine = "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n";

TEST(DailyFileKind, ComesFromTheFirstTwoLettersOfTheName) {
  struct Case {
    const char* name;
    DailyFileKind kind;
  };
  const Case cases[] = {
      {"cw1.txt", DailyFileKind::CW}, {"Cw1.TXT", DailyFileKind::CW},
      {"CW2.TXT", DailyFileKind::CW}, {"cs.txt", DailyFileKind::CS},
      {"ct.txt", DailyFileKind::CT},  {"cP", DailyFileKind::CP},
      {"cdx.txt", DailyFileKind::CD}, {"c.txt", DailyFileKind::None},
      {"readme.txt", DailyFileKind::None}, {"ca.txt", DailyFileKind::None},
      {"C", DailyFileKind::None},     {"", DailyFileKind::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DailyFileKindOf(c.name, "C"), c.kind);
  }
  EXPECT_EQ(DailyFileKindOf("xw1.txt", "x"), DailyFileKind::CW);
}

// Codes that could leave the folder, or make a hidden or odd file name.
TEST(DailyFileKind, CodesThatCouldLeaveTheFolderAreRefused) {
  for (const char* good : {"BHP  ", "NotF ", "A", " XY  ", "a.b", "AB.", "\xe9t\xe9"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(IsSafeStockCode(good));
  }
  for (const char* bad : {"../x", "a/b", "..", "C:x", "a\\b", "     ", "", "A\tB", "/", "x\x7f",
                          ".", " .   ", ".BHP ", ".x", "A B  ", " X Y ", "AB\r", "\x1b[2J"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(IsSafeStockCode(bad));
  }
}

TEST_F(DailyTopUpTest, StampsTheFilesOwnDateWithOktForOctober) {
  writeDailyFile("a.txt", "", localNoon(2002, 5, 9));
  writeDailyFile("b.txt", "", localNoon(2001, 10, 5));
  s.CurrentFileName = path("a.txt");
  StampDailyDate(s);
  EXPECT_EQ(s.DailyDate, "09May2002");
  s.CurrentFileName = path("b.txt");
  StampDailyDate(s);
  EXPECT_EQ(s.DailyDate, "05Okt2001");
  EXPECT_EQ(FormatDailyDate(localNoon(1999, 12, 31)), "31Dec1999");

  s.CurrentFileName = path("gone.txt");
  EXPECT_THROW(StampDailyDate(s), plat::InOutError);
}

// A file dated after tomorrow (a badly unpacked archive, a wrong clock) is
// no day's prices yet: stored, its day would make every real day look older.
// Tomorrow is allowed for the time zones between broker and user.
TEST_F(DailyTopUpTest, AFileDatedAfterTomorrowIsRefusedAndKeepsItsName) {
  fakeClock.setCalendarTime(localNoon(2001, 10, 5) + 11 * 60 * 60);  // 11 pm on the 5th
  const std::string stored = "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n";
  const std::string day = "BHP  12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500\r\n";
  struct Case {
    const char* what;
    std::time_t when;
    std::vector<std::string> messages;
  } const cases[] = {
      {"tomorrow", localNoon(2001, 10, 6), {}},
      {"the day after tomorrow", localNoon(2001, 10, 7),
       {"The file cw1.txt is dated 07Okt2001, after today: nothing was stored from it, and it "
        "keeps its name."}},
      {"next year", localNoon(2002, 10, 5),
       {"The file cw1.txt is dated 05Okt2002, after today: nothing was stored from it, and it "
        "keeps its name."}},
      {"far ahead", localNoon(2446, 3, 1),
       {"The file cw1.txt is dated 01Mar2446, after today: nothing was stored from it, and it "
        "keeps its name."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    sink.clear();
    writeFile("BHP.stk", stored);
    writeDailyFile("cw1.txt", day, c.when);
    if (c.messages.empty()) {
      topUp("cw1.txt");
      EXPECT_EQ(messages(), c.messages);
      EXPECT_FALSE(plat::fileExists("cw1.txt"));
      continue;
    }
    // Lines left over would take the refused file's date: they wait too.
    writeFile(kPendingLinesFileName, std::string(kBhpPending) + "\r\n");
    topUp("cw1.txt");
    EXPECT_EQ(messages(), c.messages);
    EXPECT_EQ(readFile("BHP.stk"), stored);
    EXPECT_EQ(readFile("cw1.txt"), day);
    EXPECT_EQ(plat::listFiles("", "*"),
              (std::vector<std::string>{"BHP.stk", "cw1.txt", kPendingLinesFileName}));
  }
}

// --- the merge

class MergeTest : public DailyTopUpTest {
 protected:
  void SetUp() override {
    DailyTopUpTest::SetUp();
    s.DailyDate = "05Okt2001";
  }
  void merge(const std::string& pending) {
    writeFile(kPendingLinesFileName, pending);
    MergePendingLines(s);
  }
};

TEST_F(MergeTest, AppendsOneDatedLinePerPendingLineAndErasesThePendingFile) {
  writeFile("BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
  merge(std::string(kBhpPending) + "\r\n" +
        "NotF   0.0  0.0    1.5  0.0  0.0  1.6  1.4  7\r\n" +
        "XY    1 2 -3.25 4 5 1234.5678 -0.5 -8 trailing words\r\n");

  EXPECT_EQ(readFile("BHP.stk"),
            std::string("BHP    04Okt2001  12.000  11.900  11.950  1000\r\n") + kBhpStockLine);
  EXPECT_EQ(readFile("NotF.stk"), "NotF   05Okt2001   1.600   1.400   1.500  7\r\n");
  EXPECT_EQ(readFile("XY.stk"), "XY     05Okt2001 1234.568  -0.500  -3.250  -8\r\n");
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  EXPECT_EQ(s.CurrentFileName, "XY.stk");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// However often, and under whichever name, the pending lines name one stock
// file, it gets the day once; only the collection of unknown names keeps
// every line.
TEST_F(MergeTest, AStockFileNamedTwiceGetsTheDayOnce) {
  const std::string figures = "    0.0  0.0    12.300  0.0  0.0    12.500  12.200  1500000\r\n";
  const std::string stored = "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n";
  const std::string day = "    05Okt2001  12.500  12.200  12.300  1500000\r\n";
  struct Case {
    const char* what;
    std::string pending;
    bool storedBefore;  // BHP.stk holds `stored` before the merge
    bool linked;        // BHQ.stk is a link to BHP.stk
    std::string bhp;    // BHP.stk afterwards
    std::vector<std::string> messages;
  } const cases[] = {
      {"a stored stock named twice", "BHP" + figures + "BHP" + figures, true, false,
       stored + "BHP" + day,
       {"1 stock already held 05Okt2001, so zp1.$$$ added nothing to it: BHP."}},
      {"a new stock named twice", "BHP" + figures + "BHP" + figures, false, false, "BHP" + day,
       {"1 stock already held 05Okt2001, so zp1.$$$ added nothing to it: BHP."}},
      {"a stored stock in two letter cases", "BHP" + figures + "bhp" + figures, true, false,
       stored + "BHP" + day,
       {"1 stock already held 05Okt2001, so zp1.$$$ added nothing to it: bhp."}},
      {"a new stock in two letter cases", "BHP" + figures + "bhp" + figures, false, false,
       "BHP" + day,
       {"1 stock already held 05Okt2001, so zp1.$$$ added nothing to it: bhp."}},
      {"a stock file under two names", "BHP" + figures + "BHQ" + figures, true, true,
       stored + "BHP" + day,
       {"1 stock already held 05Okt2001, so zp1.$$$ added nothing to it: BHQ."}},
      {"new unknown names", "NotF" + figures + "NotF" + figures, false, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    std::filesystem::remove("BHQ.stk");
    sink.clear();
    if (c.storedBefore) writeFile("BHP.stk", stored);
    if (c.linked) std::filesystem::create_symlink("BHP.stk", "BHQ.stk");
    merge(c.pending);
    EXPECT_EQ(plat::fileExists("BHP.stk") ? readFile("BHP.stk") : "", c.bhp);
    EXPECT_EQ(messages(), c.messages);
    EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  }
  EXPECT_EQ(readFile("NotF.stk"), "NotF" + day.substr(1) + "NotF" + day.substr(1));
}

TEST_F(MergeTest, AZeroCloseHighLowOrVolumeAddsNothing) {
  const char* const lines[] = {
      "ZA   0 0 0 0 0 12.5 12.2 100",    "ZB   0 0 12.3 0 0 0 12.2 100",
      "ZC   0 0 12.3 0 0 12.5 0 100",    "ZD   0 0 12.3 0 0 12.5 12.2 0",
      "ZE   0 0 0.0 0 0 12.5 12.2 100",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    merge(std::string(line) + "\r\n");
    EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{});
    EXPECT_EQ(messages(), std::vector<std::string>{});
  }
}

TEST_F(MergeTest, AFaultyLineIsReportedBySkippedAndTheRestMerged) {
  merge(std::string("AAA  1 2 x 4 5 6 7 8\r\n") +  // not a number
        "BBB  1 2 3 4 5 6 7\r\n" +                   // no volume
        "CCC  1 2 3 4 5 6 7 8.5\r\n" +               // volume not whole
        "DDD\r\n" + kBhpPending + "\r\n");
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            "A fault found in line: AAA  ", "A fault found in line: BBB  ",
                            "A fault found in line: CCC  ", "A fault found in line: DDD"}));
  EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{"BHP.stk"});
  EXPECT_EQ(readFile("BHP.stk"), kBhpStockLine);
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
}

TEST_F(MergeTest, ACodeThatWouldLeaveTheFolderWritesNothing) {
  std::filesystem::create_directory("sub");
  const std::string figures = " 0 0 12.3 0 0 12.5 12.2 100\r\n";
  merge("../x" + figures + "sub/x" + figures + "a:b  " + figures + "     " + figures +
        "\x01" "AB  " + figures + ".BHP" + figures + ".    " + figures + "A B  " + figures);
  EXPECT_EQ(messages().size(), 8u);
  EXPECT_EQ(messages()[0], "A fault found in line: ../x ");
  EXPECT_EQ(messages()[5], "A fault found in line: .BHP ");
  EXPECT_EQ(std::filesystem::directory_iterator("sub"), std::filesystem::directory_iterator());
  EXPECT_FALSE(std::filesystem::exists("../x.stk"));
  // Hidden names too: nothing but the folder made above.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"sub"});
}

// No byte of a stock file leaves it unseen: a torn last line, or what stands
// after an end-of-file mark, goes to BHP.stk.bad with a message, and the new
// day stands on a line of its own after the stored ones.
TEST_F(MergeTest, ALastLineWithoutItsLineEndKeepsItsOwnLine) {
  const std::string stored = "BHP    04Okt2001  12.000  11.900  11.950  1000";
  struct Case {
    const char* what;
    std::string tail;   // after the stored line
    std::string aside;  // what BHP.stk.bad holds afterwards
    std::vector<std::string> messages;
  } const cases[] = {
      {"a whole line without its end", "", "", {}},
      {"a mark at the end", "\x1a\r\n", "", {}},
      {"a mark before the end", "\r\n\x1a junk",  " junk\r\n",
       {"BHP.stk held an end-of-file mark in line 2, before its end; the mark was removed and "
        "the 5 bytes after it were moved to BHP.stk.bad:\rjunk"}},
      {"a torn line", "\r\nBHP    05Ok", "BHP    05Ok\r\n",
       {"The last line of BHP.stk was not a whole stock line and has been moved to "
        "BHP.stk.bad:\rBHP    05Ok"}},
      {"a torn line before a mark", "\r\nBHP    05Ok\x1a" "junk", "junk\r\nBHP    05Ok\r\n",
       {"BHP.stk held an end-of-file mark in line 2, before its end; the mark was removed and "
        "the 4 bytes after it were moved to BHP.stk.bad:\rjunk",
        "The last line of BHP.stk was not a whole stock line and has been moved to "
        "BHP.stk.bad:\rBHP    05Ok"}},
  };
  // The pending line may spell the code otherwise than the stock file's
  // name: whatever is moved aside still goes beside the file as it is named.
  for (const char* code : {"BHP", "BhP"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(code) + ", " + c.what);
      sink.clear();
      std::filesystem::remove("BHP.stk.bad");
      writeFile("BHP.stk", stored + c.tail);
      std::string pending = kBhpPending;
      std::string line = kBhpStockLine;
      pending.replace(0, 3, code);
      line.replace(0, 3, code);
      merge(pending + "\r\n");
      EXPECT_EQ(readFile("BHP.stk"), stored + "\r\n" + line);
      EXPECT_EQ(readFile("BHP.stk.bad"), c.aside);
      EXPECT_FALSE(std::filesystem::exists("BhP.stk.bad"));
      EXPECT_EQ(messages(), c.messages);
    }
  }
}

TEST_F(MergeTest, StopsAtAStockFileItCannotWriteAndTakesBackTheLinesAlreadyMerged) {
  // A folder of the stock file's name, a read-only stock file or a full disk
  // stops the merge, and the message names the stock file and the cause;
  // after the cause is gone the next click adds each day once.
  const std::string tail = "\rNo day was stored; click the file again once this is mended.";
  struct Case {
    const char* what;
    bool folder;
    plat::FileOp op;
    int code;
    std::string shown;
  } const cases[] = {
      {"folder", true, plat::FileOp::Append, 0, "CCC.stk is a folder" + tail},
      // Refused as a read-only file is, also when the tests run as root.
      {"read-only file", false, plat::FileOp::Append, plat::kAccessDenied,
       "File access denied: CCC.stk" + tail},
      {"full disk", false, plat::FileOp::Write, plat::kDiskFull, "Disk full: CCC.stk" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all("CCC.stk");
    writeFile("AAA.stk", "AAA    04Okt2001   1.000   1.000   1.000  1\r\n");
    for (const char* name : {"BBB.stk", "DDD.stk"}) std::filesystem::remove(name);
    sink.clear();
    if (c.folder) {
      std::filesystem::create_directory("CCC.stk");
    } else {
      writeFile("CCC.stk", "CCC    04Okt2001   1.000   1.000   1.000  1\r\n");
      plat::setFileFaultHook([c](plat::FileOp op, const std::string& path) {
        if (op == c.op && path.ends_with("CCC.stk")) throw plat::InOutError(c.code);
      });
    }
    const std::string pending =
        "AAA  0 0 1.5 0 0 1.6 1.4 10\r\n"
        "BBB  0 0 2.5 0 0 2.6 2.4 20\r\n"
        "CCC  0 0 3.5 0 0 3.6 3.4 30\r\n"
        "DDD  0 0 4.5 0 0 4.6 4.4 40\r\n";
    merge(pending);

    EXPECT_EQ(messages(), std::vector<std::string>{c.shown});
    EXPECT_EQ(readFile(kPendingLinesFileName), pending);
    EXPECT_EQ(readFile("AAA.stk"), "AAA    04Okt2001   1.000   1.000   1.000  1\r\n");
    EXPECT_FALSE(plat::fileExists("BBB.stk"));
    EXPECT_FALSE(plat::fileExists("DDD.stk"));
    EXPECT_FALSE(plat::fileExists(kAppendJournalName));

    if (c.folder) {
      std::filesystem::remove("CCC.stk");
    } else {
      plat::setFileFaultHook({});
    }
    MergePendingLines(s);
    EXPECT_EQ(readFile("AAA.stk"), "AAA    04Okt2001   1.000   1.000   1.000  1\r\n"
                                   "AAA    05Okt2001   1.600   1.400   1.500  10\r\n");
    EXPECT_EQ(readFile("BBB.stk"), "BBB    05Okt2001   2.600   2.400   2.500  20\r\n");
    EXPECT_EQ(readFile("CCC.stk"),
              std::string(c.folder ? "" : "CCC    04Okt2001   1.000   1.000   1.000  1\r\n") +
                  "CCC    05Okt2001   3.600   3.400   3.500  30\r\n");
    EXPECT_EQ(readFile("DDD.stk"), "DDD    05Okt2001   4.600   4.400   4.500  40\r\n");
    EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  }
  // Only a pending-lines file that is really missing is said to be so.
  sink.clear();
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::OpenRead && path.ends_with(kPendingLinesFileName)) {
      throw plat::InOutError(plat::kFileNotFound);
    }
  });
  merge("AAA  0 0 1.5 0 0 1.6 1.4 10\r\n");
  plat::setFileFaultHook({});
  EXPECT_EQ(messages(), std::vector<std::string>{"The file zp1.$$$ not found!"});
}

TEST_F(MergeTest, AFailedWriteLeavesTheStockFileAsItWas) {
  writeFile("BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
  plat::setFileFaultHook([](plat::FileOp op, const std::string& path) {
    if (op == plat::FileOp::Write && path.ends_with("BHP.stk")) throw plat::InOutError(plat::kDiskFull);
  });
  merge(std::string(kBhpPending) + "\r\n");
  plat::setFileFaultHook({});
  EXPECT_EQ(readFile("BHP.stk"), "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
  EXPECT_EQ(readFile(kPendingLinesFileName), std::string(kBhpPending) + "\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Disk full: BHP.stk\rNo day was stored; click the file again once "
                            "this is mended."});
}

// The count after ten boxes names the codes of the lines not shown: twenty,
// then how many more.
TEST_F(MergeTest, ShowsTenFaultsAndThenTheirCount) {
  struct Case {
    int faulty;
    std::string count;
  } const cases[] = {
      {10, ""},
      {11, "In all 11 faulty lines were left out (1 of them not shown: J10)."},
      {25,
       "In all 25 faulty lines were left out (15 of them not shown: J10, J11, J12, J13, J14, "
       "J15, J16, J17, J18, J19, J20, J21, J22, J23, J24)."},
      {35,
       "In all 35 faulty lines were left out (25 of them not shown: J10, J11, J12, J13, J14, "
       "J15, J16, J17, J18, J19, J20, J21, J22, J23, J24, J25, J26, J27, J28, J29 and 5 "
       "more)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faulty);
    sink.clear();
    std::filesystem::remove("BHP.stk");
    std::string pending;
    for (int i = 0; i < c.faulty; ++i) pending += "J" + std::to_string(i) + "   junk line\r\n";
    merge(pending + kBhpPending + "\r\n");
    ASSERT_EQ(messages().size(), c.count.empty() ? 10u : 11u);
    EXPECT_EQ(messages()[9], "A fault found in line: J9   ");
    if (!c.count.empty()) {
      EXPECT_EQ(messages().back(), c.count);
    }
    EXPECT_EQ(readFile("BHP.stk"), kBhpStockLine);
  }
}

// --- the driver

TEST_F(DailyTopUpTest, AFileOfNoKindOnlyMergesLinesLeftBefore) {
  writeDailyFile("readme.txt", "BHP  0 0 1.5 0 0 1.6 1.4 10 and more words to pass forty\r\n");
  writeDailyFile("c.txt", "x");
  topUp("c.txt");
  EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{});

  writeFile(kPendingLinesFileName, std::string(kBhpPending) + "\r\n");
  topUp("readme.txt");
  EXPECT_EQ(readFile("BHP.stk"), kBhpStockLine);
  EXPECT_TRUE(plat::fileExists("readme.txt"));
  EXPECT_FALSE(plat::fileExists("readme.bak"));
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

// A file that gives no record of its kind (garbage, a web page saved in
// place of the prices) keeps its name and says so; nothing is stored.
TEST_F(DailyTopUpTest, AFileWithoutARecordOfItsKindKeepsItsName) {
  std::string binary;
  std::uint32_t seed = 12345;
  while (binary.size() < 1024 * 1024) {
    seed = seed * 1103515245u + 12345u;
    const char byte = static_cast<char>(seed >> 24);
    if (byte != 26) binary += byte;  // a mark before the end is refused for its own reason
  }
  const std::string page =
      "<html><head><title>Prices</title></head>\r\n<body>Sorry, the page is not there."
      "</body></html>\r\n";
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  for (const char* name : {"cw.txt", "cs.txt", "ct.txt", "cp.txt", "cd.txt"}) {
    for (const std::string* bytes : {static_cast<const std::string*>(&binary), &page}) {
      SCOPED_TRACE(std::string(name) + (bytes == &page ? " (page)" : " (binary)"));
      sink.clear();
      writeDailyFile(name, *bytes);
      topUp(name);
      ASSERT_FALSE(messages().empty());
      EXPECT_EQ(messages().back(), std::string("No price line found in ") + name);
      EXPECT_EQ(readFile(name), *bytes);
      // The CD reader's work file stays, as after every CD top-up.
      std::vector<std::string> left = {name, "Kelvanto.lst"};
      if (name == std::string("cd.txt")) left.insert(left.begin() + 1, "cd.x");
      EXPECT_EQ(plat::listFiles("", "*"), left);
      plat::deleteFile(name);
    }
  }

  // Records that give no day (a volume of 0 throughout) store nothing
  // either: the file stays, and says so.
  sink.clear();
  writeDailyFile("cw.txt", "BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 0\r\n");
  topUp("cw.txt");
  EXPECT_EQ(messages(), std::vector<std::string>{"No price line found in cw.txt"});
  EXPECT_TRUE(plat::fileExists("cw.txt"));
  plat::deleteFile("cw.txt");

  // So does a Top 50 file whose known names have no price.
  sink.clear();
  writeDailyFile("ct.txt", "BHP LIMITED   0.0 0.0 0.0 0.0\r\n");
  topUp("ct.txt");
  EXPECT_EQ(messages(), std::vector<std::string>{"No price line found in ct.txt"});
  EXPECT_TRUE(plat::fileExists("ct.txt"));
  plat::deleteFile("ct.txt");

  // A Top 50 file whose names are all unknown was read: its names are told,
  // and it is done with.
  sink.clear();
  writeDailyFile("ct.txt", "NOBODY LTD   1.0 1.2 1.1 1.15\r\n");
  topUp("ct.txt");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "The stock NOBODY LTD                     not found,\r"
                            "or not found in the file Kelvanto.lst"});
  EXPECT_TRUE(plat::fileExists("ct.bak"));
}

// An empty daily file (a download that failed) is no day of prices: it
// keeps its name, says so, and leaves no file of the top-up behind.
TEST_F(DailyTopUpTest, AnEmptyDailyFileLeavesNothingBehind) {
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  for (const char* name : {"cw.txt", "cs.txt", "ct.txt", "cp.txt", "cd.txt"}) {
    SCOPED_TRACE(name);
    sink.clear();
    writeDailyFile(name, "");
    topUp(name);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string("No price line found in ") + name});
    EXPECT_EQ(plat::listFiles("", "*"), (std::vector<std::string>{name, "Kelvanto.lst"}));
    plat::deleteFile(name);
  }
}

}  // namespace
