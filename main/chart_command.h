// The painting of `Kelvanto --chart`: the stock is chosen and its chart
// painted by the stock list's and the chart window's own steps, on a
// picture of the chart window's client area that no window holds, and the
// picture saved; one stock, or a folder of pictures of many. Needs the
// toolkit's application object of either kind (offscreen), on its thread.
#pragma once

#include <iosfwd>

#include "main/command.h"

struct State;

// A ChartPainter (command_line.h): finds line.stock in the stock list
// (with or without its extension; else says so and gives kExitUsage), charts
// it for the screen size asked, writes the PNG and prints the chart's
// title on `out` (and, for --from/--to, the lines drawn). With a picture
// folder (which must exist, else kExitUsage), the same for each stock named
// or every stock file, each on windows of its own from the settings in `s`,
// into the folder under the stock file's name with .png; every name is
// found before anything is drawn, and a stock that can't be charted is said
// on one line while the others are still drawn (kExitMessages).
int PaintChartCommand(State& s, const CommandLine& line, std::ostream& out, PrintingSink& sink);
