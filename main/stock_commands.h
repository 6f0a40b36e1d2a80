// The commands on the working folder's stock files: --check reads them and
// says what is wrong, --repair rewrites them in date order, --split adjusts
// one for a share split. Each runs in the
// working folder, entered and locked, and tells what it did through `sink`.
// Called from the command's one thread alone.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "main/command.h"

struct State;

// The stock files that the STOCK arguments name, as the stock list shows
// them: a name with or without the extension, or a path to a file of the
// working folder; every stock file of the folder when none is named. False,
// after saying which, when one names no stock file.
bool FindStockFiles(const State& s, const CommandLine& line, PrintingSink& sink,
                    std::vector<std::string>& stocks);

// Prints the problems of each stock file on `out`, each file's warnings of
// likely unadjusted splits after them; true when there are no problems.
// `warned` tells whether there was a warning.
bool RunCheck(const std::vector<std::string>& stocks, std::ostream& out, PrintingSink& sink,
              bool& warned);

// Splits the stock file `stock` as the --split of `line` asks and prints what
// was done on `out`; returns the command's exit status (kExitUsage when the
// file holds no such day).
int RunSplit(const std::string& stock, const CommandLine& line, std::ostream& out,
             PrintingSink& sink);

// Repairs each stock file and prints what was done on `out`, once a run cut
// short is taken back.
void RunRepair(const std::vector<std::string>& stocks, std::ostream& out, PrintingSink& sink);
