#include "data/history_import_order.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "data/history_import_day.h"
#include "data/stock_date.h"

namespace {

// Each trading day's date and place, in the order read; empty when a date
// does not read.
struct DatedDay {
  DayNumber day;
  std::uint32_t place;
};

}  // namespace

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
