// Kelvanto's command line. Without a command the program opens its window in
// the working folder; the commands work on that folder without a window or a
// display:
//   --import FILE...   each price history as a click on it in the history list
//   --topup [FILE...]  each daily price file as a click on it in the daily
//                      list, in the order of the files' days (their
//                      modification dates), oldest first; files of one day
//                      in the order given. Without FILE, every daily price
//                      file the daily list shows (cw, cs, ct, cp and cd files
//                      of the daily extension, in any letter case); when
//                      there is none it has nothing to do: it says nothing
//                      and ends with status 0, as a scheduled run on a
//                      holiday should.
//   --check [STOCK...] reads each stock file (without STOCK: every one of the
//                      working folder) and prints one line on standard output
//                      for each problem: days doubled or out of date order,
//                      an unreadable line, an unended last line, text hidden
//                      after a character 26. Writes nothing; exit status 1
//                      when it found a problem. It warns of a close that
//                      jumps by a common split ratio (a split not yet
//                      adjusted for); with --strict a warning counts as a
//                      problem.
//   --repair STOCK...  rewrites each stock file in date order, one line per
//                      day; unreadable lines go to STOCK.bad, the file as it
//                      was to STOCK~; one line on standard output says what
//                      was done.
//   --split STOCK DATE RATIO [--force]  adjusts the stock file for a share
//                      split (2:1) or consolidation (1:10) that took effect on
//                      DATE; the file as it was goes to STOCK~, the split is
//                      noted in Kelvanto.spl, and a split noted before is
//                      refused unless --force is given. A DATE the file lacks
//                      is a usage error.
//   --chart STOCK --png OUT.png   the chart of a stock file, as the chart
//                      window paints it, into a PNG picture; the chart's title
//                      goes to standard output (with --from and --to, followed
//                      by the lines drawn: a range past the file's end is cut
//                      there, as Detail cuts it)
//   --chart STOCK... --png-dir DIR, --chart --all-stocks --png-dir DIR
//                      the chart of each STOCK (or of every stock file),
//                      each as --png would draw it alone, into DIR (which
//                      must exist) as the stock file's name with .png; the
//                      titles in the order of the charts. A stock that
//                      can't be charted is said on one line, and the others
//                      are still drawn.
//
// A command handles each file by the same routines as the window. Every
// message the window would show in a box goes to standard error instead, one
// line each, after the name of the file it concerns. A command holds the
// working folder's lock for its whole run. A STOCK is a stock file of the
// working folder, named with or without its extension.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "main/command.h"

struct State;

inline constexpr const char* kVersionText = "Kelvanto 7.0";

// Reads the arguments (without the program's name). `startFolder` is the
// current folder at start, `home` the user's home folder for "~".
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const std::string& startFolder, const std::string& home);

// What --help prints.
std::string CommandLineHelp();

// The command line of main's arguments, read in the current folder with the
// HOME of the environment.
CommandLine ReadProgramCommandLine(int argc, char** argv);

// Answers what needs no working folder: a wrong command line (on `err`) with
// kExitUsage, --help and --version (on `out`) with kExitDone; nothing for
// anything else.
std::optional<int> AnswerAtOnce(const CommandLine& line, std::ostream& out, std::ostream& err);

// Paints the chart of --chart, in the working folder entered and locked,
// with the settings loaded into `s`; returns the command's exit status.
// Only the program that has the windows can (chart_command.h).
using ChartPainter = int (*)(State& s, const CommandLine& line, std::ostream& out,
                             PrintingSink& sink);

// Runs a command in the current folder (the working folder, already entered)
// and returns its exit status. `out` gets the chart's title, the check's
// problems and the repair's reports, `err` the messages and what stopped the
// command. --chart needs `paintChart`.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& err,
               ChartPainter paintChart = nullptr);
