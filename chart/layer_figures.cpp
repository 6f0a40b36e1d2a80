#include "chart/layer_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "chart/price_rows.h"
#include "platform/runtime/numbers.h"

namespace {

// The stock line's date as the file writes it ("03Jun2024"), after the code
// and its blanks.
std::string DateOf(const StockDay& day) {
  constexpr std::size_t kDateColumn = 7;
  std::string_view head = day.headText();
  if (head.size() <= kDateColumn) return std::string(head);
  head.remove_prefix(kDateColumn);
  while (!head.empty() && head.front() == ' ') head.remove_prefix(1);
  return std::string(head);
}

// The close of the last trading day before `line` (from 1), or nothing.
bool CloseBefore(const StockDays& table, std::int64_t line, float& close) {
  for (std::int64_t n = line - 1; n >= 1; --n) {
    const StockDay& day = table.days[static_cast<std::size_t>(n - 1)];
    if (day.faulty || !IsTradingDayHead(day.headText())) continue;
    close = day.close;
    return true;
  }
  return false;
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The change of a close from the one before: absolute, and in per cent
// when the close before was above 0.
std::string ChangeText(float before, float close, bool shortForm) {
  const double change = static_cast<double>(close) - before;
  std::string text = shortForm ? "" : "Chg=";
  text += Printed(std::fabs(close) >= 100 ? "%+.2f" : "%+.3f", change);
  if (before > 0) {
    text += Printed(shortForm ? " %+.1f%%" : " (%+.2f%%)", change / before * 100);
  }
  return text;
}

// A volume in thousands or millions, for the short form.
std::string ShortVolume(std::int64_t volume) {
  if (volume >= 10000000) return plat::intToStr(volume / 1000000) + "M";
  if (volume >= 10000) return plat::intToStr(volume / 1000) + "k";
  return plat::intToStr(volume);
}

}  // namespace

std::vector<double> MovingAverages(const StockDays& table, const std::vector<ChartBar>& bars,
                                   int period) {
  std::vector<double> averages(bars.size(), std::numeric_limits<double>::quiet_NaN());
  if (period < 1 || bars.empty()) return averages;
  const std::size_t end = std::min<std::size_t>(
      table.days.size(), static_cast<std::size_t>(std::max(bars.back().lastLine, 0)));
  const auto trading = [&](std::size_t i) {
    return !table.days[i].faulty && IsTradingDayHead(table.days[i].headText());
  };
  // Only the days from `period` trading days before the oldest bar on take
  // part, so that a painting does not add up the whole file.
  const std::size_t p = static_cast<std::size_t>(period);
  std::size_t start = std::min<std::size_t>(
      end, static_cast<std::size_t>(std::max(bars.front().lastLine, 0)));
  for (std::size_t counted = 0; start > 0 && counted < p;) {
    --start;
    if (trading(start)) ++counted;
  }
  // The sums of the closes of the trading days from `start` on, and for
  // each line the number of those days up to it.
  std::vector<double> sums(1, 0.0);
  std::vector<std::size_t> countAt(end - start + 1, 0);
  sums.reserve(end - start + 1);
  for (std::size_t i = start; i < end; ++i) {
    if (trading(i)) sums.push_back(sums.back() + table.days[i].close);
    countAt[i - start + 1] = sums.size() - 1;
  }
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const std::size_t line = static_cast<std::size_t>(std::max(bars[k].lastLine, 0));
    if (line > end || line < start) continue;
    const std::size_t count = countAt[line - start];
    if (count < p) continue;
    averages[k] = (sums[count] - sums[count - p]) / period;
  }
  return averages;
}

void AddBarVolumes(const StockDays& table, std::vector<ChartBar>& bars) {
  for (ChartBar& bar : bars) {
    bar.volume = 0;
    for (std::int64_t n = bar.firstLine; n <= bar.lastLine; ++n) {
      if (n < 1 || n > static_cast<std::int64_t>(table.days.size())) break;
      const StockDay& day = table.days[static_cast<std::size_t>(n - 1)];
      if (IsTradingDayHead(day.headText())) bar.volume += day.volume;
    }
  }
}

std::vector<int> VolumeHeights(const std::vector<ChartBar>& bars, int room) {
  std::vector<int> heights(bars.size(), 0);
  std::int64_t highest = 0;
  for (const ChartBar& bar : bars) highest = std::max(highest, bar.volume);
  if (highest <= 0 || room <= 0) return heights;
  for (std::size_t k = 0; k < bars.size(); ++k) {
    if (bars[k].volume <= 0) continue;
    const long double share = static_cast<long double>(bars[k].volume) / highest;
    heights[k] = std::max(1, static_cast<int>(std::lround(share * room)));
  }
  return heights;
}

BarLayout LayerLayout(LayerBars chosen, const BarLayout& needed) {
  const BarPeriod asked = chosen == LayerBars::Week    ? BarPeriod::Week
                          : chosen == LayerBars::Month ? BarPeriod::Month
                                                       : BarPeriod::Day;
  // The periods grow coarser in the order of their values.
  if (static_cast<int>(asked) <= static_cast<int>(needed.period)) return needed;
  BarLayout layout;
  layout.period = asked;
  return layout;
}

std::string ReadoutText(const StockDays& table, const ChartBar& bar, bool shortForm) {
  const std::size_t size = table.days.size();
  if (bar.firstLine < 1 || bar.lastLine < bar.firstLine ||
      static_cast<std::size_t>(bar.lastLine) > size) {
    return "";
  }
  const StockDay& first = table.days[static_cast<std::size_t>(bar.firstLine - 1)];
  const StockDay& last = table.days[static_cast<std::size_t>(bar.lastLine - 1)];
  std::string date = DateOf(last);
  if (bar.firstLine != bar.lastLine) date = DateOf(first) + "-" + date;
  std::string text;
  if (shortForm) {
    text = date + " H" + TitlePriceText(bar.high) + " L" + TitlePriceText(bar.low) + " C" +
           TitlePriceText(bar.close) + " V" + ShortVolume(bar.volume);
  } else {
    text = date + "   H=" + TitlePriceText(bar.high) + "   L=" + TitlePriceText(bar.low) +
           "   Cl=" + TitlePriceText(bar.close) + "   Vol=" + plat::intToStr(bar.volume);
  }
  float before = 0;
  if (CloseBefore(table, bar.firstLine, before)) {
    text += (shortForm ? " " : "   ") + ChangeText(before, bar.close, shortForm);
  }
  return text;
}

int BarAtX(const DrawnBars& drawn, int x) {
  if (drawn.bars.empty() || drawn.step <= 0) return -1;
  const int from = x - drawn.left + drawn.step / 2;
  if (from < 0) return -1;
  const int k = from / drawn.step;
  return k < static_cast<int>(drawn.bars.size()) ? k : -1;
}
