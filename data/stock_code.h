// Stock codes that may name a stock file: what a daily price file or a
// history's lines say is the code becomes a file name in the working folder
// only when it passes here. May be called from several threads.
#pragma once

#include <string_view>

// True when the code of a pending line may name a stock file: not empty once
// its blanks are trimmed, and free of folder separators, "..", ":" and
// control characters, so no daily file can make the merge write outside the
// working folder; nor beginning with a dot or holding a blank inside, which
// would make a hidden or odd file name.
bool IsSafeStockCode(std::string_view code);
