// Comma-separated lines turned into blank-separated columns, as the history
// import and the reader of comma-separated daily price files read them: a
// stock code padded to its column, the later fields two blanks apart.
// Every routine here may be called from several threads at once, each on
// its own state record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "state/state.h"

// The columns a padded stock code takes, its two blanks included: the date
// of a re-formatted history line starts in the next.
inline constexpr std::size_t kPaddedCodeColumns = 7;

// Where a comma pads the text before it to column 7 and where it only adds
// two blanks: a first field shorter than the threshold (a stock code) is
// padded, so the next field starts in column 8; later fields, and a first
// field of the threshold's length or longer, are followed by two blanks.
enum class CommaThreshold : int {
  kHistory = 7,    // history files: codes of up to 6 characters are padded
  kDailyFile = 5,  // comma-separated daily price files: codes of up to 4
};

// `line` with every double quote and blank dropped and every comma turned
// into blanks as `threshold` says. Nothing is added after the last field.
std::string ReformatCommaLine(std::string_view line, CommaThreshold threshold);

// FieldBuffer := ReformatCommaLine(LineBuffer, threshold).
void ReformatFields(State& s, CommaThreshold threshold);

// ReformatCommaLine into `fields`, which keeps its storage from line to line.
void ReformatCommaLineInto(std::string_view line, CommaThreshold threshold, std::string& fields);
