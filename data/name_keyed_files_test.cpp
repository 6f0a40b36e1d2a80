/*
 * Runs the two readers of name-keyed price files on small daily files and checks the pending
 * lines, the messages shown and the files left behind. The fixture writes a stock list first, a
 * test then writes its daily file, and read() runs one reader and returns the content of
 * "zp1.$$$". Tests that call topUp() or MergePendingLines() go on to the merged stock files.
 * Messages pile up in the sink, so a test with several cases clears it before each one.
 */
#include "data/name_keyed_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/daily_line.h"
#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

// What 12.35 12.50 12.20 12.40 becomes: the first figure is dropped, the close 12.40 moves to the
// front, the high and low follow, and 100000 comes from the stock list.
constexpr const char* kBhpPending =
    "BHP    0.0  0.0    12.400  0.0  0.0    12.500  12.200  100000\r\n";

std::string ListLine(const std::string& code, const std::string& name, const std::string& volume) {
  return PadRight(code, 5) + PadRight(name, 30) + " " + volume + "\r\n";
}

class NameKeyedTest : public DailyTopUpTest {
 protected:
  void SetUp() override {
    DailyTopUpTest::SetUp();
    // TWICE LTD stands under two codes with different volumes, so a result shows which list line
    // was taken: TWO1 with 11 for the first, TWO2 with 22 for the last.
    writeFile("Kelvanto.lst", ListLine("BHP", "BHP LIMITED", "100000") +
                                  ListLine("NAB", "NATIONAL AUST BANK", "2000") +
                                  ListLine("TWO1", "TWICE LTD", "11") +
                                  ListLine("TWO2", "TWICE LTD", "22"));
  }
  // Runs `reader` on `name` alone and returns the pending lines it queued.
  std::string read(bool (*reader)(State&), const std::string& name) {
    s.CurrentFileName = path(name);
    // EXPECT_ and not ASSERT_, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(reader(s));
    EXPECT_FALSE(plat::fileExists(kIntermediateFileName));
    EXPECT_TRUE(plat::fileExists(name));  // renamed once its days are merged
    // The readers append, so this also returns lines that were queued before the call.
    return readFile(kPendingLinesFileName);
  }
  // The name is padded because the message takes it from the first 30 columns of the intermediate
  // line.
  std::string notFoundCt(const std::string& name) {
    return "The stock " + PadRight(name, 30) + " not found,\ror not found in the file Kelvanto.lst";
  }
  std::string notFoundCp(const std::string& name) {
    return "The stock " + PadRight(name, 30) + " not found in the file Kelvanto.lst";
  }
};

TEST(NameKeyedPendingLine, FillsTheNumbersTheMergeDoesNotUse) {
  EXPECT_EQ(FormatNameKeyedPendingLine("BHP  ", 12.4f, 12.5f, 12.2f, 100000),
            "BHP    0.0  0.0    12.400  0.0  0.0    12.500  12.200  100000");
  // 1234.500 needs 8 characters and the column has 7: the number is not cut, the line grows by
  // one.
  EXPECT_EQ(FormatNameKeyedPendingLine("NotF", 1234.5f, 0.5f, 0, 0),
            "NotF   0.0  0.0   1234.500  0.0  0.0     0.500   0.000  0");
  State s;
  // An empty text counts as having no digit, and so does a byte above 127.
  for (const char* text : {"", "BHP LIMITED", "\xa9 ltd"}) {
    s.LineBuffer = text;
    EXPECT_TRUE(HasNoDigit(s)) << text;
  }
  s.LineBuffer = "BHP 9";
  EXPECT_FALSE(HasNoDigit(s));
}

// --- kind CT

TEST_F(NameKeyedTest, Top50LinesBecomePendingLinesUnderTheFirstCodeOfTheirName) {
  // Four of the five headings carry 1.5, so the lack of a figure is not what drops them; the
  // blanks before "* Chan" must be cut before the comparison. The blank line and the last line
  // vanish without a message.
  writeDailyFile("ct.txt",
                 "Securities   Last  High  Low  Close\r\n"
                 "  * Changes in 1.5\r\n"
                 "A value of 1.5\r\n"
                 "\xA9 2000 by 1.5\r\n"
                 "This sheet 1.5\r\n"
                 "\r\n"
                 "BHP LIMITED   12.35 12.50 12.20 12.40\r\n"
                 "  TWICE LTD 1.00 1.10 0.90 1.05\r\n"
                 "UNKNOWN CORP  1.00 1.10 0.90 1.05\r\n"
                 "NATIONAL AUST BANK 25 x 24.9 25.05\r\n"
                 "NO FIGURES HERE\r\n");
  EXPECT_EQ(read(ReadTop50File, "ct.txt"),
            std::string(kBhpPending) +
                "TWO1   0.0  0.0     1.050  0.0  0.0     1.100   0.900  11\r\n");
  // In the NATIONAL line the name ends before 24.9, which leaves two figures where four are
  // needed. The record is refused before its name is looked up, so it gives no "not found"
  // message.
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            notFoundCt("UNKNOWN CORP"),
                            // The name runs up to the first decimal number.
                            "Kelvanto can not read this line:\r" +
                                PadRight("NATIONAL AUST BANK 25 x", 30)}));
}

TEST_F(NameKeyedTest, ATop50FileTopsUpTheStockFilesWithTheListVolume) {
  writeDailyFile("ct.txt", "BHP LIMITED   12.35 12.50 12.20 12.40\r\n");
  topUp("ct.txt");
  // The stock file holds high, low, close, while the pending line holds close, high, low.
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.400  100000\r\n");
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  EXPECT_FALSE(plat::fileExists(kIntermediateFileName));
  EXPECT_TRUE(plat::fileExists("ct.bak"));
}

TEST_F(NameKeyedTest, AStockListErrorUndoesTheWholeFileUntilTheListIsMended) {
  // The line without its ListVolume stands before BHP, so the first look-up
  // meets it.
  writeFile("Kelvanto.lst", "NAB  " + PadRight("NATIONAL AUST BANK", 30) + "\r\n" +
                                ListLine("BHP", "BHP LIMITED", "100000"));
  // A line queued earlier must survive: the reader marks the end of the pending file before it
  // appends and goes back to that mark on an error.
  writeFile(kPendingLinesFileName, "AAA  0 0 1 0 0 1 1 1\r\n");
  writeFile("ct.bak", "older\r\n");
  const std::string day = "BHP LIMITED   12.35 12.50 12.20 12.40\r\n";
  writeDailyFile("ct.txt", day);
  s.CurrentFileName = path("ct.txt");
  // The list is read only at the first record whose figures read, when the pending file is already
  // open for appending.
  EXPECT_THROW(ReadTop50File(s), plat::InOutError);
  EXPECT_EQ(readFile(kPendingLinesFileName), "AAA  0 0 1 0 0 1 1 1\r\n");
  EXPECT_FALSE(plat::fileExists(kIntermediateFileName));
  EXPECT_EQ(readFile("ct.txt"), day);
  EXPECT_EQ(readFile("ct.bak"), "older\r\n");

  writeFile("Kelvanto.lst", ListLine("NAB", "NATIONAL AUST BANK", "1") +
                                ListLine("BHP", "BHP LIMITED", "100000"));
  // With the list mended, the same daily file goes through, and the AAA line that was waiting is
  // merged in the same run.
  topUp("ct.txt");
  EXPECT_EQ(readFile("AAA.stk"), "AAA    05Okt2001   1.000   1.000   1.000  1\r\n");
  EXPECT_EQ(readFile("BHP.stk"), "BHP    05Okt2001  12.500  12.200  12.400  100000\r\n");
  EXPECT_EQ(readFile("ct.bak"), day);
}

TEST_F(NameKeyedTest, WithoutAStockListTheFileIsLeftAsItWas) {
  std::filesystem::remove("Kelvanto.lst");
  writeDailyFile("ct.txt", "BHP LIMITED   12.35 12.50 12.20 12.40\r\n");
  s.CurrentFileName = path("ct.txt");
  EXPECT_THROW(ReadTop50File(s), plat::InOutError);
  EXPECT_TRUE(plat::fileExists("ct.txt"));
  EXPECT_FALSE(plat::fileExists(kIntermediateFileName));
  // There was no pending file before the pass, so withdrawing its lines must leave none, not an
  // empty one.
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
}

TEST_F(NameKeyedTest, AMissingDailyFileIsReported) {
  s.CurrentFileName = path("cp.txt");
  EXPECT_FALSE(ReadNameBlockFile(s));
  s.CurrentFileName = path("ct.txt");
  EXPECT_FALSE(ReadTop50File(s));
  // One message for each file: when the open fails the reader returns at once, and its own text is
  // kept for a read that fails later.
  EXPECT_EQ(messages(), (std::vector<std::string>{"The file " + path("cp.txt") + " not found!",
                                                  "The file " + path("ct.txt") + " not found!"}));
  EXPECT_FALSE(plat::fileExists(kIntermediateFileName));
}

// --- kind CP

TEST_F(NameKeyedTest, ANameAloneOnItsLineJoinsTheFiguresOnTheNext) {
  // " SHORT" has 6 characters and is skipped without taking the next line along; " TWICE LTD" has
  // exactly the 10 that are needed. The figure lines start with three blanks, yet they count
  // because the join reads them before the rule of one blank is applied.
  writeDailyFile("cp.txt",
                 " BHP LIMITED\r\n"
                 "   12.35 12.50 12.20 12.40\r\n"
                 "  TWO BLANKS LTD 1.0 1.1 0.9 1.0\r\n"
                 "NO BLANK LTD 1.0 1.1 0.9 1.0\r\n"
                 " SHORT\r\n"
                 " TWICE LTD\r\n"
                 "   1.00 1.10 0.90 1.05\r\n"
                 " NATIONAL AUST BANK\r\n");
  EXPECT_EQ(read(ReadNameBlockFile, "cp.txt"),
            std::string(kBhpPending) +
                "TWO2   0.0  0.0     1.050  0.0  0.0     1.100   0.900  22\r\n");
  // The name at the end of the file has no figures to join.
  EXPECT_EQ(messages(), std::vector<std::string>{"Kelvanto can not read this line:\r" +
                                                 PadRight("NATIONAL AUST BANK", 30)});
}

TEST_F(NameKeyedTest, AMissingNameGoesUnderNotFWithTheLastVolumeFound) {
  writeDailyFile("cp.txt",
                 " FIRST UNKNOWN\r\n   1.00 1.10 0.90 1.05\r\n"
                 " BHP LIMITED\r\n   12.35 12.50 12.20 12.40\r\n"
                 " LATER UNKNOWN\r\n   2.00 2.10 1.90 2.05\r\n");
  // The first unknown name comes before any stock was found and gets volume 0; the later one takes
  // 100000 from BHP.
  EXPECT_EQ(read(ReadNameBlockFile, "cp.txt"),
            "NotF   0.0  0.0     1.050  0.0  0.0     1.100   0.900  0\r\n" +
                std::string(kBhpPending) +
                "NotF   0.0  0.0     2.050  0.0  0.0     2.100   1.900  100000\r\n");
  EXPECT_EQ(messages(), (std::vector<std::string>{notFoundCp("FIRST UNKNOWN"),
                                                  notFoundCp("LATER UNKNOWN")}));
  sink.clear();
  // The merge is called directly here, so the test sets the date that the stock line will carry.
  s.DailyDate = "05Okt2001";
  MergePendingLines(s);
  // A volume of 0 adds nothing: only the later day reaches NotF.stk.
  EXPECT_EQ(readFile("NotF.stk"), "NotF   05Okt2001   2.100   1.900   2.050  100000\r\n");
}

// Many unknown names: ten boxes, then a count that names the rest and says
// what became of their days (dropped in a Top 50 file, kept in NotF.stk in
// a name-block file), so that the user can add them to the stock list.
TEST_F(NameKeyedTest, TheCountOfUnknownNamesNamesTheRestAndWhereTheyWent) {
  std::string top50 = "BHP LIMITED   12.35 12.50 12.20 12.40\r\n";
  std::string nameBlock = " BHP LIMITED\r\n   12.35 12.50 12.20 12.40\r\n";
  // Thirteen names, UNKNOWN A to UNKNOWN M: ten get a box of their own, which leaves K, L and M
  // for the count.
  for (int i = 1; i <= 13; ++i) {
    const std::string name = std::string("UNKNOWN ") + static_cast<char>('A' + i - 1);
    top50 += name + "   1.00 1.10 0.90 1.05\r\n";
    nameBlock += " " + name + "\r\n   1.00 1.10 0.90 1.05\r\n";
  }
  struct Case {
    const char* name;
    // A reference, so both texts must be complete before the table is built and must outlive it.
    const std::string& bytes;
    bool (*reader)(State&);
    std::string count;
  } const cases[] = {
      {"ct.txt", top50, ReadTop50File,
       "In all 13 names not found in Kelvanto.lst were left out (3 of them not shown: UNKNOWN "
       "K, UNKNOWN L, UNKNOWN M)."},
      {"cp.txt", nameBlock, ReadNameBlockFile,
       "In all 13 names not found in Kelvanto.lst were stored in NotF.stk (3 of them not "
       "shown: UNKNOWN K, UNKNOWN L, UNKNOWN M)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink.clear();
    // Without this the second reader would append to the lines of the first.
    plat::deleteFile(kPendingLinesFileName);
    writeDailyFile(c.name, c.bytes);
    read(c.reader, c.name);
    // Ten boxes and the closing count. It is fatal because back() on an empty vector is undefined.
    ASSERT_EQ(messages().size(), 11u);
    EXPECT_EQ(messages().back(), c.count);
  }
}

// --- both kinds

TEST_F(NameKeyedTest, CodesWithFolderPartsInTheStockListWriteNothingOutsideTheFolder) {
  writeFile("Kelvanto.lst",
            ListLine("../x", "ESCAPE LTD", "1") + ListLine("a/b", "SLASH LTD", "1"));
  // With folder "a" in place, a write to a/b.stk would not fail merely for want of the folder.
  std::filesystem::create_directory("a");
  writeDailyFile("ct.txt", "ESCAPE LTD  1.0 1.1 0.9 1.0\r\nSLASH LTD  1.0 1.1 0.9 1.0\r\n");
  writeDailyFile("cp.txt", " ESCAPE LTD\r\n   1.0 1.1 0.9 1.0\r\n SLASH LTD\r\n   1.0 1.1 0.9 1.0\r\n");
  for (const char* name : {"ct.txt", "cp.txt"}) {
    SCOPED_TRACE(name);
    sink.clear();
    topUp(name);
    // The code appears padded to 5 columns, as the pending line holds it.
    EXPECT_EQ(messages(), (std::vector<std::string>{"A fault found in line: ../x ",
                                                    "A fault found in line: a/b  "}));
    EXPECT_FALSE(std::filesystem::exists("../x.stk"));
    EXPECT_FALSE(std::filesystem::exists("a/b.stk"));
    EXPECT_EQ(plat::listFiles("", "*.stk"), std::vector<std::string>{});
  }
}

}  // namespace
