/*
 * Checks that the order chosen for a new stock file's days does not depend on how their dates were
 * obtained. One test builds days from bare stock line heads and uses StockLineDay as the yardstick
 * for which heads read as a date. The other reads plain history lines once, then orders the same
 * days twice: from what the reading noted about their dates, and from a pass over the heads.
 */
#include "data/history_import_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/stock_date.h"
#include "data/stock_line_plain.h"

namespace {

// Trading days of the heads `heads`, in that order.
WorkDays DaysOfHeads(const std::vector<std::string>& heads) {
  WorkDays work;
  for (const std::string& head : heads) {
    WorkDay& day = work.addDay(head);
    // Taken before the append, so it is the offset at which this day's line begins in the shared
    // text.
    const std::size_t start = work.lines.size();
    work.lines += head + "\r\n";
    work.addTradingDay(day, start);
  }
  return work;
}

TEST(NewStockFileOrder, ReadsEveryHeadsDateAsTheStockLineDayDoes) {
  const std::vector<std::string> heads = {
      "XYZ    03Jun2024", "XYZ    03jun2024", "XYZ    03JUN2024", "XYZ    01Okt2024",
      "XYZ    01okt2024", "XYZ    01Oct2024", "XYZ    31Dec1999", "XYZ    29Feb2024",
      "XYZ    29Feb2023", "XYZ    31Apr2024", "XYZ    00Jan2024", "XYZ    03Jux2024",
      "XYZ    03J n2024", "XYZ    3Jun 2024", "XYZ    03Jun0999", "XYZ    03Jun20x4",
      "XYZ    3Jun2024",  "XYZ    a3Jun2024", "XYZ    03Jun202", "XYZ    19Sep1987",
      "XYZ    03\xCA\xD5N2024"};
  // Days either side of each head's, and the head itself again.
  const std::vector<std::string> others = {"XYZ    01Jan1900", "XYZ    01Jun2024",
                                           "XYZ    05Jun2024", "XYZ    31Dec2099"};
  for (const std::string& head : heads) {
    SCOPED_TRACE(head);
    const std::optional<DayNumber> day = StockLineDay(head);
    for (const std::string& other : others) {
      const DayNumber otherDay = *StockLineDay(other);
      const NewStockFileOrder order = OrderNewStockDays(DaysOfHeads({head, other}), false);
      // Two days can only rise, fall or repeat. A head without a date gives the untouched default
      // order, so `day` is tested before it is dereferenced.
      EXPECT_EQ(order.turned, day && *day > otherDay);
      EXPECT_EQ(order.places.empty(), !day || *day != otherDay);
    }
    // Equal dates neither rise nor fall, so the pair reaches the sort, which keeps one place and
    // counts one doubled line.
    EXPECT_EQ(OrderNewStockDays(DaysOfHeads({head, head}), false).doubled, day ? 1U : 0U);
  }
}

TEST(NewStockFileOrder, TheReadingsOwnDatesGiveTheOrderOfAPassOverTheHeads) {
  // Plain history lines in date order, turned round, shuffled, with a day
  // twice, and with a date of the plain form that names no day.
  const auto line = [](const char* date) {
    return std::string("BHP,") + date + ",12.34,12.1,12.2,1234567\r\n";
  };
  // The third history, as read, gives places 1, 0, 3, 2 and counts as sorted.
  const std::vector<std::vector<const char*>> histories = {
      {"02 Jan 2004", "05 Jan 2004", "06 Jan 2004", "01 Feb 2004"},
      {"01 Feb 2004", "06 Jan 2004", "05 Jan 2004", "02 Jan 2004"},
      {"05 Jan 2004", "02 Jan 2004", "01 Feb 2004", "06 Jan 2004"},
      {"02 Jan 2004", "05 Jan 2004", "05 Jan 2004", "06 Jan 2004"},
      {"06 Jan 2004", "05 Jan 2004", "05 Jan 2004", "02 Jan 2004"},
      {"02 Jan 2004", "31 Apr 2004", "06 Jan 2004"},
      {"29 Feb 2004", "01 Mar 2004"},
      {"28 Feb 2003", "29 Feb 2003"},
      {"05 Jan 2004"},
  };
  for (const auto& dates : histories) {
    std::string text;
    for (const char* date : dates) text += line(date);
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(text + (reversed ? " (reversed)" : ""));
      WorkDays work;
      std::int32_t count = 0;
      // Stopping short of the end would mean that a line was not taken as plain, and the
      // comparison below would cover fewer days.
      ASSERT_EQ(TakePlainHistoryLines(text, true, work, count), text.size());
      // Only the days turn; the rising and falling flags still describe the order read, which is
      // why OrderNewStockDays swaps them when `reversed` is set.
      if (reversed) std::reverse(work.days.begin(), work.days.end());
      WorkDays passed = work;
      // One more than the trading days can never equal their count, so the heads are read instead.
      passed.datedDays = passed.tradingDays + 1;  // no dates from the reading
      const NewStockFileOrder read = OrderNewStockDays(work, reversed);
      const NewStockFileOrder pass = OrderNewStockDays(passed, reversed);
      // With 05 Jan twice in the fourth history, the places are 0, 1, 3 as read and 3, 2, 0
      // reversed: place 2 then holds the earlier line of that day.
      EXPECT_EQ(read.places, pass.places);
      EXPECT_EQ(read.turned, pass.turned);
      EXPECT_EQ(read.sorted, pass.sorted);
      EXPECT_EQ(read.doubled, pass.doubled);
    }
  }
}

}  // namespace
