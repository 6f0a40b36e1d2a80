// Share splits and consolidations. A stock file only ever gains days, so
// after a company splits its shares two for one every earlier day still
// stands at the old price: the chart shows a cliff, the scale spans both
// prices and the averages mix two share counts. A split rewrites the days
// before it at the new share count, once, and notes that it was made; the
// check of the stock files points at the jumps that look like a split no one
// made.
//
// Every routine here is for the command's or the window's one thread, except
// the ones on text alone (ParseSplitRatio, ParseSplitDate, AdjustStockText,
// FindSplitJumps), which may be called from several threads at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_line_read.h"
#include "data/stock_date.h"

// The file in the working folder that notes every split made, one line each:
// the stock, the first day at the new share count and the ratio
// («BHP 03Jun2024 2:1»).
inline constexpr const char* kSplitRecordName = "Kelvanto.spl";

// "2:1": each old share became two (a split), "1:10": ten old shares became
// one (a consolidation). Prices before the split are divided by
// newShares / oldShares, volumes multiplied by it.
struct SplitRatio {
  std::int64_t newShares = 1;
  std::int64_t oldShares = 1;
};

// The largest number either side of a ratio may be.
inline constexpr std::int64_t kLargestSplitShares = 1000000;

// "A:B" with A and B positive whole numbers in plain digits, up to
// kLargestSplitShares each. Empty for anything else.
std::optional<SplitRatio> ParseSplitRatio(std::string_view text);

// "A:B" of a ratio.
std::string FormatSplitRatio(const SplitRatio& ratio);

// The day of "2024-06-03" or of the stock file's own form "03Jun2024" (any
// letter case, "Okt" too). Empty when the text names no real day.
std::optional<DayNumber> ParseSplitDate(std::string_view text);

// What a split of a stock file's text comes to.
struct AdjustedText {
  bool dayFound = false;  // a stock line holds the split's day
  std::string text;       // the file's bytes with the days before the split adjusted
  std::int64_t adjusted = 0;  // lines rewritten
  // Lines (counted from 1) that don't read as stock lines, kept as they are,
  // each with its text.
  std::vector<std::pair<std::int64_t, std::string>> unreadable;
  // The first line whose volume would pass the 32-bit range at the new share
  // count (0: none); the text is then not to be written.
  std::int64_t volumeTooLarge = 0;
};

// `bytes`, a stock file, with every stock line dated before `day` rewritten
// in the writer's layout: high, low and close divided by the ratio and the
// volume multiplied by it, each rounded half to even from the exact quotient
// of the figure as written (prices to the thousandth, the volume to a whole
// number). A positive price or volume never rounds down to nothing: it
// stays at least 0.001 or 1. Every other byte (the lines on and after
// `day`, the unreadable lines, every line end, a character 26 and what
// follows it) stays as it is.
AdjustedText AdjustStockText(std::string_view bytes, DayNumber day, const SplitRatio& ratio);

enum class SplitOutcome { Done, DayNotInFile, VolumeTooLarge, MadeBefore };

// Splits the stock file `name` (named as the stock list shows it) at `day`
// by `ratio`: the file as it was is kept as `name` + "~", the split is noted
// in kSplitRecordName, then the adjusted file takes the stock file's place
// whole, so that a failure or a kill leaves it as it was or wholly adjusted.
// Refused, with a message and nothing written, when no stock line holds
// `day`, when a volume would overflow, or when the same split of this stock
// was noted before and `force` is false (unless the stock file still equals
// its copy `name` + "~": that split was cut short before the file changed).
// Each unreadable line is shown in a message of its own. Returns what
// became of it, and in `said` the line that tells what was done. Raises
// plat::InOutError when a file can't be read or written.
SplitOutcome SplitStockFile(const std::string& name, DayNumber day, const SplitRatio& ratio,
                            bool force, std::string& said);

// The likely unadjusted splits of the stock file `name` whose bytes are
// `bytes`: each close that differs from the close of the line before by a
// factor within 5 % of a common ratio (2, 3, 4, 5, 8, 10, 20, 50, 100 or one
// of their inverses) and by more than 40 %, as one line of text beginning
// with `name` and ": warning: " that names the day and the --split that
// would adjust the days before it. Where `quick` is given (the closes that
// the check's quick reading saw move by more than 40 %, with every line
// seen), only its lines are looked at.
std::vector<std::string> FindSplitJumps(const std::string& name, std::string_view bytes,
                                        const CloseWatch* quick = nullptr);
