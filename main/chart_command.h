// The painting of `Kelvanto --chart`: the stock is chosen and its chart
// painted by the windows' own handlers, on windows never shown on a screen,
// and the picture saved. Needs the toolkit's application object (offscreen).
#pragma once

#include <iosfwd>

#include "main/command.h"

struct State;

// A ChartPainter (command_line.h): finds line.stock in the stock list
// (with or without its extension; else says so and gives kExitUsage), charts
// it for the screen size asked, writes the PNG and prints the chart's
// title on `out` (and, for --from/--to, the lines drawn).
int PaintChartCommand(State& s, const CommandLine& line, std::ostream& out, PrintingSink& sink);
