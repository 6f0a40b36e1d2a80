// The chart's price axis beyond the scale table: the grid rows for any price
// span on any chart height, the grid's labels and the texts that show a
// price in the titles.
//
// The table of the 800 x 600 chart covers spans up to 20.60 dollars. Wider
// spans there take the table's rows scaled by a power of ten (a span of
// 3,000 points charts as a span of 3 dollars does), and a chart of another
// height picks the tallest grid that its room holds. Either way the grid
// step is 1, 2 or 5 times a power of ten, the grid lines lie a whole number
// of pixels apart (15 to 40), and GridSpacing is GridStep * PixelsPerUnit.
//
// Plain functions of their arguments; may be called from several threads.
#pragma once

#include <cstdint>
#include <string>

// One row of the scale: cents between grid lines, pixels between them and
// pixels per cent.
struct PriceRow {
  std::int32_t gridStep = 1;
  std::int16_t gridSpacing = 25;
  double pixelsPerUnit = 25.0;
};

// The rows of the 800 x 600 chart are made for this many pixels between the
// base line and the highest row a chart reaches.
inline constexpr int kTableChartRoom = 500;

// The row for a span of `span` cents on a chart of `room` pixels from the
// base line up. With the table's room the table decides up to 2,060 cents
// and its rows scaled by powers of ten beyond (between about 375 and 500
// pixels tall). With any other room the tallest chart of at most `room`
// pixels whose grid lines lie 15 to 40 pixels apart; of two as tall, the one
// whose lines lie nearer 25 pixels apart. A span of 0 or less takes 1 cent, 25 pixels, 25 per cent.
PriceRow PriceRowFor(std::int64_t span, int room);

// A grid line's label: the price of `cents` with two decimals, every whole
// digit shown ("99999.00").
std::string GridLabel(std::int64_t cents);

// A price as the chart's title shows it: the currency format of the regional
// settings with 3 decimals, rounded to 4 significant digits, or to the whole
// dollar for prices of five whole digits and more.
std::string TitlePriceText(float price);

// A trade's price with 2 decimals, rounded to `precision` significant digits
// but never losing a cent of a price of four whole digits and more.
std::string TradePriceText(double price, int precision);
