// The summary of practice trading: the number of trades in the trading
// results file, their total gain or loss, what brokerage and stamp duty would
// have cost and the average gain or loss per trade after these costs,
// appended to the file as four summary lines and shown in the main window's
// text view, where the user can read and edit the file.
//
// Summary lines begin with five blanks, a caption and a number right-aligned
// in 10 characters, with "." as the decimal point:
//   "     Number of Trades  =          3"
//   "     Total Gain / Loss =     750.50"
//   "     Brokerage + Tax   =     -89.85"
//   "     Everage Gain/Loss =     220.22"
// The clean-up of the results file removes them again when the view is left
// and at exit; until then every summary stays, and none is counted as a
// trade.
#pragma once

#include <cstdint>

#include "state/state.h"

// Reads the results file ResultsFileName and appends one block of summary
// lines. A line is a trade line unless it is shorter than five characters,
// begins with five blanks (a summary line) or with "Stock" (a heading); its
// gain or loss is the first number from column 26 on. The costs are
// Brokerage + StampDuty per trade; with no trade the average is 0.
// A missing results file: nothing happens. A trade line whose gain or loss
// is missing or no number raises plat::InOutError(106) before anything is
// appended.
void SummariseTrades(State& state);

// A figure of `hundredths` hundredths (below 100,000,000: a million
// dollars) as the number reader takes its text ("123.45"): the exact value
// rounded to double, then to single precision.
float HundredthsAsSingle(std::int32_t hundredths);

// The "Trading results" entry: SummariseTrades, then the results file in the
// text view with the caption "Trading results".
void Tradingresults1Click(State& state);

// Wires the entry.
void WireTradingResults(State& state);
