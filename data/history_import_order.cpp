#include "data/history_import_order.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/stock_date.h"

namespace {

// Each trading day's date and place, in the order read; empty when a date
// does not read.
struct DatedDay {
  DayNumber day;
  std::uint32_t place;
};

}  // namespace

// A head of 16 characters whose date, in columns 7 to 15, has two digits
// for the day and a month's letters (in any case, "Okt" too), as the import
// writes nearly every head, is read without StockLineDay's general parse.
// Any other head goes to StockLineDay.
std::optional<DayNumber> NewStockFileDay(std::string_view head) {
  constexpr std::size_t kHead = 16;
  constexpr std::size_t kDate = 7;
  if (head.size() != kHead) return StockLineDay(head);
  const char* const d = head.data() + kDate;
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
  const unsigned day0 = digit(d[0]), day1 = digit(d[1]);
  const unsigned y0 = digit(d[5]), y1 = digit(d[6]), y2 = digit(d[7]), y3 = digit(d[8]);
  if (std::max({day0, day1, y0, y1, y2, y3}) > 9) return StockLineDay(head);
  // A letter in either case is the same with bit 5 set; so is no other
  // byte of a month's name.
  const auto lower = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c) | 0x20U); };
  const std::uint32_t key = lower(d[2]) | lower(d[3]) << 8 | lower(d[4]) << 16;
  constexpr auto K = [](const char (&m)[4]) {
    return static_cast<std::uint32_t>(m[0]) | static_cast<std::uint32_t>(m[1]) << 8 |
           static_cast<std::uint32_t>(m[2]) << 16;
  };
  static constexpr std::uint32_t kKeys[13] = {K("jan"), K("feb"), K("mar"), K("apr"), K("may"),
                                             K("jun"), K("jul"), K("aug"), K("sep"), K("oct"),
                                             K("nov"), K("dec"), K("okt")};
  int month = 0;
  for (int i = 0; i < 13; ++i) {
    if (kKeys[i] == key) month = i == 12 ? 10 : i + 1;
  }
  if (month == 0) return StockLineDay(head);
  // MakeDayNumber's checks, the leap year's reckoned only for 29 February.
  const int year = static_cast<int>(y0 * 1000 + y1 * 100 + y2 * 10 + y3);
  const int day = static_cast<int>(day0 * 10 + day1);
  static constexpr int kMonthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1000 || day == 0 || day > kMonthDays[month]) return std::nullopt;
  if (month == 2 && day == 29) return MakeDayNumber(year, month, day);
  return year * 10000 + month * 100 + day;
}

NewStockFileOrder OrderNewStockDays(const WorkDays& work, bool reversed) {
  NewStockFileOrder order;
  // Nearly every history comes in date order: that is found in one pass
  // that holds nothing.
  bool rising = true;
  bool falling = true;
  if (work.datedDays == work.tradingDays) {
    // The reading dated every day as it went, in the order read.
    rising = reversed ? work.falling : work.rising;
    falling = reversed ? work.rising : work.falling;
  } else {
    std::optional<DayNumber> previous;
    for (const WorkDay& day : work.days) {
      if (!day.trading) continue;
      const std::optional<DayNumber> date = NewStockFileDay(work.head(day));
      if (!date) return order;
      if (previous) {
        rising = rising && *date > *previous;
        falling = falling && *date < *previous;
      }
      previous = date;
    }
  }
  if (rising) return order;
  if (falling) {
    order.turned = true;
    return order;
  }
  // Places are held in 32 bits: a history of more lines than that would be
  // a file of a hundred gigabytes.
  if (work.days.size() > UINT32_MAX) return {};

  std::vector<DatedDay> dated;
  for (std::size_t i = 0; i < work.days.size(); ++i) {
    if (work.days[i].trading) {
      dated.push_back({*NewStockFileDay(work.head(work.days[i])), static_cast<std::uint32_t>(i)});
    }
  }
  // Date order; of one day's lines the one that came first in the history.
  const std::size_t count = work.days.size();
  const auto inHistory = [&](std::size_t place) { return reversed ? count - 1 - place : place; };
  std::sort(dated.begin(), dated.end(), [&](const DatedDay& a, const DatedDay& b) {
    return a.day != b.day ? a.day < b.day : inHistory(a.place) < inHistory(b.place);
  });
  order.places.reserve(dated.size());
  bool ascending = true;
  bool descending = true;
  for (std::size_t k = 0; k < dated.size(); ++k) {
    if (k > 0 && dated[k].day == dated[k - 1].day) {
      ++order.doubled;
      continue;
    }
    if (!order.places.empty()) {
      ascending = ascending && dated[k].place > order.places.back();
      descending = descending && dated[k].place < order.places.back();
    }
    order.places.push_back(dated[k].place);
  }
  // A newest-first history that gives a day twice is still turned round.
  order.turned = descending && !ascending;
  order.sorted = !ascending && !descending;
  return order;
}

std::string NewStockFileOrderMessage(const NewStockFileOrder& order, const std::string& history,
                                     const std::string& stockFile) {
  if (!order.sorted && order.doubled == 0) return {};
  std::string text = history + " held ";
  if (order.sorted) text += "its days out of date order";
  if (order.sorted && order.doubled > 0) text += " and ";
  if (order.doubled > 0) {
    text += std::to_string(order.doubled) + (order.doubled == 1 ? " line" : " lines") +
            " of a day given before";
  }
  return text + ": " + stockFile + " holds each day once, oldest first" +
         (order.doubled > 0 ? ", the first line of each day kept." : ".");
}
