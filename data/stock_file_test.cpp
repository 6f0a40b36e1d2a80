/*
 * Checks the text form of a stock line from both sides: the exact characters that the writer
 * forms, and the values that the reader gets back from them. The first tests work on strings
 * alone, joining a head made from code and date with three prices and a volume. The later ones
 * write through the OutFile of a State in a folder of their own, and close it before the file is
 * compared or opened again as InFile. Expected lines are spelled out in full, so a shift of one
 * column fails a test.
 */
#include "data/stock_file.h"

#include <gtest/gtest.h>

#include <string>

#include "data/stock_line_read.h"
#include "platform/testing/test_support.h"

namespace {

// --- writing

struct FormatCase {
  const char* code;
  const char* date;
  float high, low, close;  // single precision, as the readers hold prices
  std::int64_t volume;
  // The whole expected line, without a line end: FormatStockLine adds none, WriteStockLine does.
  const char* line;
};

TEST(StockLineWriter, FormsTheLineColumnByColumn) {
  const FormatCase cases[] = {
      {"BHP", "02Jan2004", 12.34f, 12.10f, 12.20f, 1234567,
       "BHP    02Jan2004  12.340  12.100  12.200  1234567"},
      // A price of 1000 or more is written whole and pushes the rest right.
      {"BHP", "02Jan2004", 1234.5f, 12.10f, 12.20f, 5,
       "BHP    02Jan2004 1234.500  12.100  12.200  5"},
      {"AB", "31Dec1999", 0.5f, 0.5f, 0.5f, 1, "AB     31Dec1999   0.500   0.500   0.500  1"},
      // Rounded to the nearest thousandth.
      {"XYZAB", "15Okt2003", 1234.5678f, 0.0004f, 9.9996f, 1000000,
       "XYZAB  15Okt2003 1234.568   0.000  10.000  1000000"},
      {"CBA", "01Feb2005", 123.456f, 99.99f, 100.0f, 700,
       "CBA    01Feb2005 123.456  99.990 100.000  700"},
      // A code that fills its 5 columns, and none at all.
      {"ABCDE", "02Jan2004", 1, 1, 1, 10, "ABCDE  02Jan2004   1.000   1.000   1.000  10"},
      {"", "02Jan2004", 1, 1, 1, 10, "       02Jan2004   1.000   1.000   1.000  10"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FormatStockLine(MakeStockLineHead(c.code, c.date), c.high, c.low, c.close, c.volume),
              c.line);
  }
}

TEST(StockLineWriter, HeadIsSixteenCharactersForCodesUpToFive) {
  for (const char* code : {"", "A", "BHP", "ABCDE"}) {
    SCOPED_TRACE(code);
    const std::string head = MakeStockLineHead(code, "02Jan2004");
    EXPECT_EQ(head.size(), 16u);
    // Five columns of code, two blanks and nine characters of date make the 16, so the date starts
    // at the same place for each of these codes.
    EXPECT_EQ(head.substr(5), "  02Jan2004");
  }
  // A longer code is never cut; the head grows instead.
  EXPECT_EQ(MakeStockLineHead("ABCDEF", "02Jan2004"), "ABCDEF  02Jan2004");
}

TEST(StockLineWriter, VolumeFollowsTheTwoBlanksDirectly) {
  // Up to the largest signed 32-bit value.
  const std::int64_t volumes[] = {1, 10, 100, 1000000, 2147483647};
  for (std::int64_t volume : volumes) {
    const std::string line = FormatStockLine(MakeStockLineHead("BHP", "02Jan2004"), 1, 1, 1, volume);
    SCOPED_TRACE(line);
    // The head takes 16 characters and each price of 1.000 takes 8, so the volume's blanks start
    // at 16 + 3 * 8 = 40. A price of 1000 or more would move them.
    EXPECT_EQ(line.substr(40), "  " + std::to_string(volume));
  }
}

// The writer's tests write their files in a folder of their own.
using StockLineWriterTest = plat::testing::WorkingFolderTest;

TEST_F(StockLineWriterTest, WriteStockLineEndsEachLineWithCrLf) {
  State state;
  state.OutFile.assign("BHP.stk");
  state.OutFile.rewrite();
  WriteStockLine(state.OutFile, MakeStockLineHead("BHP", "02Jan2004"), 12.34f, 12.1f, 12.2f,
                 1234567);
  WriteStockLine(state.OutFile, MakeStockLineHead("BHP", "05Jan2004"), 12.5f, 12.25f, 12.5f, 99);
  state.OutFile.close();
  EXPECT_EQ(readFile("BHP.stk"),
            "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
            "BHP    05Jan2004  12.500  12.250  12.500  99\r\n");
}

TEST_F(StockLineWriterTest, WrittenLinesReadBackUnchanged) {
  State state;
  state.OutFile.assign("BHP.stk");
  state.OutFile.rewrite();
  // The high price takes nine characters instead of eight, so the reader has to cope with columns
  // pushed right by one.
  WriteStockLine(state.OutFile, MakeStockLineHead("BHP", "02Jan2004"), 1234.5f, 0.5f, 12.2f, 7);
  state.OutFile.close();
  state.InFile.assign("BHP.stk");
  state.InFile.reset();
  ReadStockLineWholeHead(state);
  EXPECT_EQ(state.LineHead.str(), "BHP    02Jan2004");
  EXPECT_EQ(state.HighPrice, 1234.5f);
  EXPECT_EQ(state.LowPrice, 0.5f);
  // 12.2 has no exact binary form, so this holds only if the text 12.200 reads back to the same
  // nearest single-precision value.
  EXPECT_EQ(state.ClosePrice, 12.2f);
  EXPECT_EQ(state.Volume, 7);
  // The one read must have taken the line's CR LF as well.
  EXPECT_TRUE(state.InFile.eof());
  state.InFile.close();
}

}  // namespace
