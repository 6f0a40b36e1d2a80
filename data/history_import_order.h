// The order in which a history's days go into a new stock file. A stock
// file holds each trading day once, oldest first; many downloads come
// newest day first, and histories joined by hand may hold days out of order
// or twice. Where every trading day's date reads, the dates decide the
// order, whatever the reverse setting says; where one does not, the days go
// in the order read (turned round already under the reverse setting), as
// nothing else can tell their order.
//
// Plain functions of their arguments: may be called from several threads
// at once, each with its own days.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/stock_line_plain.h"

// How the trading days of `work` go into a new stock file.
struct NewStockFileOrder {
  // The places in WorkDays::days of the days to write, in the order to
  // write them; empty when the days go as read or turned round whole.
  std::vector<std::uint32_t> places;
  // What was done to the order read, for the message: the days were turned
  // round whole (newest first, or oldest first read backwards: `places` is
  // then empty where no day was given twice), put in date order, and how
  // many lines of a day already taken were left out.
  bool turned = false;
  bool sorted = false;
  std::size_t doubled = 0;
};

// The order of the trading days of `work`, read from a history in the
// order of its lines (`reversed`: turned round since, under the reverse
// setting). A day given twice keeps its first line in the history.
NewStockFileOrder OrderNewStockDays(const WorkDays& work, bool reversed);

// The message for a history whose days were put in date order or had days
// given twice; empty when there is nothing to tell (days in order, or turned
// round whole). `history` and `stockFile` are the files' names as shown.
std::string NewStockFileOrderMessage(const NewStockFileOrder& order, const std::string& history,
                                     const std::string& stockFile);
