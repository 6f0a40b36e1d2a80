// The day of a head that the history import writes ("CODE   03Jun2024"),
// read for the order of a new stock file's days: by the reading of the
// history as it writes each head, and by the order's own pass where the
// reading could not date every day.
//
// A plain function of its argument: may be called from several threads at
// once.
#pragma once

#include <optional>
#include <string_view>

#include "data/stock_date.h"

// StockLineDay's day of the head `head`, read fast for a head of 16
// characters whose date has two digits of day; none where it does not read.
std::optional<DayNumber> NewStockFileDay(std::string_view head);
