#include "data/stock_days.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/stock_file.h"
#include "data/stock_line_read.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"
#include "state/state.h"

namespace {

class StockDaysTest : public plat::testing::WorkingFolderTest {
 protected:
  void TearDown() override {
    plat::setFileFaultHook({});
    WorkingFolderTest::TearDown();
  }

  // Counts the opens for reading of files named `name`, from now on.
  void countOpens(const std::string& name) {
    opens = 0;
    plat::setFileFaultHook([this, name](plat::FileOp op, const std::string& path) {
      if (op == plat::FileOp::OpenRead && path.size() >= name.size() &&
          path.compare(path.size() - name.size(), name.size(), name) == 0) {
        ++opens;
      }
    });
  }

  State s;
  int opens = 0;
};

// What the whole-head reader leaves for one line, read from the file itself.
struct ReadLine {
  std::string head;
  float high, low, close;
  std::int32_t volume;
  bool faulty;
  std::string error;
};

std::vector<ReadLine> ReadWithTheLineReader(State& s, const std::string& name) {
  std::vector<ReadLine> lines;
  s.InFile.assign(name);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    ReadLine line{};
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      line.faulty = true;
      line.error = error.what();
    }
    line.head = s.LineHead.str();
    line.high = s.HighPrice;
    line.low = s.LowPrice;
    line.close = s.ClosePrice;
    line.volume = s.Volume;
    lines.push_back(line);
  }
  s.InFile.close();
  return lines;
}

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The table holds each line as the line reader gives it, in every form a
// file from elsewhere may take, faulty lines included.
TEST_F(StockDaysTest, HoldsEveryLineAsTheLineReaderReadsIt) {
  const std::string plain = "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain lines", plain + "BHP    05Jan2004  12.500  12.250  12.500  99\r\n"},
      {"LF line ends and a byte order mark",
       "\xEF\xBB\xBF" "BHP    02Jan2004  12.340  12.100  12.200  1234567\n"
       "BHP    05Jan2004 1234.500   0.500   1.000  7\n"},
      {"an end-of-file mark", plain + "\x1a" + plain},
      {"a last line without its end", plain + "BHP    05Jan2004   1.000   1.000   1.000  5"},
      {"an empty line and a short one", plain + "\r\n" + "BHP    05Ja\r\n" + plain},
      {"faulty numbers", plain + "BHP    05Jan2004   1.000   x.000   1.000  5\r\n" + plain +
                             "BHP    06Jan2004   1.000   1.000   1.000  99999999999\r\n"},
      {"signs, exponents and tabs",
       "BHP    02Jan2004\t+1.5e1 -2.000  3  +4\r\nBHP    02Jan2004 1 2 3 4 and more\r\n"},
      {"garbage", std::string("\x01\x02zz\x7f\xff\r\n\r\n   \r\n") + plain},
      {"heads in the writer's layout that are no trading day's, and one that is",
       std::string("\x01HP    02Jan2004 999.000   0.001   1.000  77\r\n") +
           "       02Jan2004 500.000   0.002   1.000  11\r\n" + plain + plain},
      {"an empty file", ""},
      {"lines across the read buffer's ends", ""},
  };
  // Many lines of varying length, with CR LF split over two reads of the
  // buffer somewhere: what the loader takes a buffer-full at a time and what
  // it leaves to the reader must join up.
  std::string many;
  for (int i = 0; i < 5000; ++i) {
    many += FormatStockLine(MakeStockLineHead("BHP", "02Jan2004"), 1 + i % 1200, 0.5, 2,
                            i * 7919 % 100000);
    many += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("T.stk", c.bytes.empty() && std::string(c.what) != "an empty file" ? many : c.bytes);
    s.CurrentFileName = "T.stk";
    ForgetStockDays(s);
    LoadStockDays(s);
    const std::vector<ReadLine> expected = ReadWithTheLineReader(s, "T.stk");
    const StockDays& table = s.ChartDays;
    ASSERT_EQ(table.days.size(), expected.size());
    std::size_t firstFault = expected.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i + 1));
      const StockDay& day = table.days[i];
      EXPECT_EQ(day.headText(), expected[i].head);
      EXPECT_TRUE(SameBits(day.high, expected[i].high));
      EXPECT_TRUE(SameBits(day.low, expected[i].low));
      EXPECT_TRUE(SameBits(day.close, expected[i].close));
      EXPECT_EQ(day.volume, expected[i].volume);
      EXPECT_EQ(day.faulty, expected[i].faulty);
      if (expected[i].faulty && firstFault == expected.size()) firstFault = i;
    }
    EXPECT_EQ(table.firstFault, firstFault);
    // The whole file's figures, over the trading days that read whole.
    float highest = 0, lowest = std::numeric_limits<float>::infinity();
    std::int64_t volumes = 0;
    for (const ReadLine& line : expected) {
      if (line.faulty || !(std::string_view(line.head) > std::string_view(" "))) continue;
      if (line.high > highest) highest = line.high;
      if (line.low < lowest) lowest = line.low;
      volumes += line.volume;
    }
    EXPECT_TRUE(SameBits(table.highestHigh, highest));
    EXPECT_TRUE(SameBits(table.lowestLow, lowest));
    EXPECT_EQ(table.volumeTotal, volumes);
    EXPECT_EQ(table.fault != nullptr, firstFault < expected.size());
    if (table.fault) {
      // The same error, in the same words, as reading the file gives.
      try {
        RaiseStockDaysFault(table);
      } catch (const plat::InOutError& error) {
        EXPECT_EQ(std::string(error.what()), expected[firstFault].error);
        EXPECT_EQ(error.code(), plat::kInvalidNumericInput);
      }
    }
    EXPECT_FALSE(s.InFile.isOpen());
  }
}

// The file is read once while it stays as it was, and again as soon as it
// changed: a day appended, the same bytes' length rewritten under a new
// file, or the file gone.
TEST_F(StockDaysTest, ReadsTheFileAgainOnlyWhenItChanged) {
  const std::string day1 = "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n";
  const std::string day2 = "BHP    05Jan2004  12.500  12.250  12.500  99\r\n";
  const std::string day2b = "BHP    05Jan2004  13.500  12.250  12.500  99\r\n";
  writeFile("BHP.stk", day1 + day2);
  s.CurrentFileName = "BHP.stk";
  countOpens("BHP.stk");

  LoadStockDays(s);
  LoadStockDays(s);
  LoadStockDays(s);
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(s.ChartDays.days.size(), 2u);

  // A top-up appends a day.
  {
    std::FILE* f = std::fopen("BHP.stk", "ab");
    std::fputs(day2.c_str(), f);
    std::fclose(f);
  }
  LoadStockDays(s);
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(s.ChartDays.days.size(), 3u);

  // An editor saves a new file of the same length in its place.
  writeFile("BHP.new", day1 + day2b + day2);
  ASSERT_TRUE(plat::replaceFile("BHP.new", "BHP.stk"));
  LoadStockDays(s);
  EXPECT_EQ(opens, 3);
  EXPECT_EQ(s.ChartDays.days[1].high, 13.5f);

  // Another file chosen, then the first one again.
  writeFile("NAB.stk", day1);
  s.CurrentFileName = "NAB.stk";
  LoadStockDays(s);
  EXPECT_EQ(s.ChartDays.days.size(), 1u);
  s.CurrentFileName = "BHP.stk";
  LoadStockDays(s);
  EXPECT_EQ(opens, 4);

  // Gone: the reader's own error, and nothing of the old days is kept.
  ASSERT_TRUE(plat::deleteFile("BHP.stk"));
  try {
    LoadStockDays(s);
    ADD_FAILURE() << "a missing file was not reported";
  } catch (const plat::InOutError& error) {
    EXPECT_EQ(error.code(), plat::kFileNotFound);
  }
  EXPECT_TRUE(s.ChartDays.days.empty());
  EXPECT_FALSE(s.ChartDays.loaded);
}

// A head is a trading day's when it compares greater than a single blank,
// character codes taken without sign.
TEST(TradingDayHead, ComparesAsTextWithOneBlank) {
  const std::string heads[] = {"",      " ",     "  ",  " A",   "A",    "\x01",   "\x1f ABC",
                               "\x7f", "\xff", "\xe9" "BHP", "BHP    02Jan2004", "\t", " \x01"};
  for (const std::string& head : heads) {
    SCOPED_TRACE(testing::PrintToString(head));
    EXPECT_EQ(IsTradingDayHead(head), std::string_view(head) > std::string_view(" "));
  }
}

// A table of a long history stays small: about the size of its lines'
// figures, well under the file's own size.
TEST_F(StockDaysTest, TableOfALongHistoryIsSmallerThanItsFile) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += FormatStockLine(MakeStockLineHead("BHP", "02Jan2004"), 10 + i % 7, 9, 9.5,
                            100000 + i);
    text += "\r\n";
  }
  writeFile("BHP.stk", text);
  s.CurrentFileName = "BHP.stk";
  LoadStockDays(s);
  ASSERT_EQ(s.ChartDays.days.size(), 2000u);
  EXPECT_LT(StockDaysBytes(s.ChartDays), text.size());
}

}  // namespace
