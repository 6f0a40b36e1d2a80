// Checking and repairing stock files. The chart, its title's last day and the
// practice mode all take a stock file's n-th line as its n-th trading day, so
// a file is sound only when it holds each day once, oldest first, every line
// a whole stock line, the last line ended, and no character 26 (which ends
// the file for every reader) before the end with text after it.
//
// A file is taken apart as the readers take it: a UTF-8 byte order mark at
// the start is skipped; CR LF, CR and LF each end a line. The text after a
// character 26 is hidden from the readers but still the user's: the check
// reads it on, the mark counting as a break between lines, so that the
// repair can bring the days it holds back.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_line_read.h"

// The problems of the stock file `name`, one line of text each, each
// beginning with `name` and ": ", in the order of the lines they concern:
// - every line that does not read as a stock line (a head whose date, in
//   columns 8 on, names no real day; or high, low, close and volume missing
//   or no numbers), an empty line included, and a line that begins with a
//   byte order mark (which would read otherwise once it came first);
// - the first line whose day is not later than every day above it, naming
//   that earlier line, and how many lines are out of date order or doubled;
// - a last line without its line end;
// - a character 26 with text after it.
// Empty when the file is sound. Reads the file, writes nothing. Raises
// plat::InOutError when it can't be read.
// May be called from several threads at once.
std::vector<std::string> CheckStockFile(const std::string& name);

// What CheckStockFile found for one file: its problems, or the error that
// it raised.
struct StockFileFindings {
  std::vector<std::string> problems;
  std::vector<std::string> warnings;  // what `warn` found
  std::exception_ptr error;
};

// Further findings of a stock file, from its name and its bytes (the
// warnings of likely unadjusted splits) and, where the check's quick reading
// saw every line, the closes it saw move by more than kWatchedCloseShare of
// the close before (else null: every line is to be looked at); called from
// several threads at once.
inline constexpr double kWatchedCloseShare = 0.4;
using StockFileWarnings = std::function<std::vector<std::string>(
    const std::string& name, std::string_view bytes, const CloseWatch* quick)>;

// CheckStockFile of each of `names`, in their order, the files shared out
// among a few threads where the process may run on several processors;
// `warn`, when given, looks at the same bytes of each file as they are read.
std::vector<StockFileFindings> CheckStockFiles(const std::vector<std::string>& names,
                                               const StockFileWarnings& warn = {});

// Rewrites the stock file `name` so that CheckStockFile finds nothing: its
// stock lines in date order, one per day (of the lines holding the same day
// the first in the file stays), each keeping its bytes and ending with
// CR LF. Every other line that is taken out keeps its bytes too: the other
// lines of a doubled day and the lines that don't read as stock lines go,
// in file order, to the end of the side file `name` + ".bad" (made when
// missing, never overwritten); only empty lines, the characters 26 and a
// byte order mark at the start go. The file as it was is kept as `name` +
// "~", an older copy of that name moving to a numbered name first
// (stock_file_replace.h). Each of these files is written in full and
// flushed before the next step, the stock file last, so a failure or a kill
// leaves the stock file as it was, and a repeated repair gives the same
// result without adding its lines to the side file twice or copying the
// file twice. A link, a folder or anything but a plain file under the name
// of the side file or the copy stops the repair before anything is written
// (plat::PlatformError, with a message naming it). A sound file is left as
// it is. Holds the file's bytes and a few bytes for each line: the repair's
// peak memory is about one and a half times the file's size. Returns one
// line of text beginning with `name` and ": " that says what was done.
// Raises plat::InOutError when a file can't be read or written.
std::string RepairStockFile(const std::string& name);

// What a message shows of a faulty line: its first 60 characters (then
// "..."), control characters as "?".
std::string ShownLineStart(std::string_view line);
