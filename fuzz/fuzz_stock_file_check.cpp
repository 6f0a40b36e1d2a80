// Fuzz target: a stock file damaged in any way, checked and then repaired.
// The check must write nothing. The repair must leave a stock file that the
// check finds sound, made only of lines the file held, keep the file as it
// was beside it, write nothing else but the side file of the lines it took
// out, lose none of the file's lines, and a second repair must find nothing
// left to do.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_file_check.h"
#include "data/stock_split.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr const char* kStockFile = "BHP.stk";

// The lines of a file the repair wrote, each ended with CR LF.
std::vector<std::string> WrittenLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    fuzz::Check(end != std::string::npos, "a line the repair wrote has no CR LF");
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::WriteFile(kStockFile, text);
  const fuzz::Files before = fuzz::ReadFolder();

  const std::vector<std::string> problems = CheckStockFile(kStockFile);
  fuzz::Check(fuzz::ReadFolder() == before, "the check changed a file");
  // The market's check, which warns of likely splits from the closes its
  // quick reading saw jump, finds what a look at every line finds.
  const std::vector<StockFileFindings> found =
      CheckStockFiles({std::string(kStockFile)}, FindSplitJumps);
  fuzz::Check(!found[0].error && found[0].problems == problems &&
                  found[0].warnings == FindSplitJumps(kStockFile, text),
              "the market's check finds otherwise than a look at every line");

  // The repair judges the file line by line: it must find it sound exactly
  // when the check, which judges most lines at once, does.
  const bool leftAsItIs =
      RepairStockFile(kStockFile) == std::string(kStockFile) + ": sound; left as it is.";
  fuzz::Check(leftAsItIs == problems.empty(), "the check and the repair judge the file apart");
  const fuzz::Files after = fuzz::ReadFolder();
  if (problems.empty()) {
    fuzz::Check(after == before, "the repair changed a sound file");
  } else {
    fuzz::Check(after.count("BHP.stk~") == 1 && after.at("BHP.stk~") == text,
                "the file as it was is not kept whole");
    std::size_t kept = 0;
    for (const auto& [name, bytes] : after) {
      fuzz::Check(name == "BHP.stk" || name == "BHP.stk~" || name == "BHP.stk.bad",
                  "the repair wrote " + name);
      if (name == "BHP.stk~") continue;
      for (const std::string& line : WrittenLines(bytes)) {
        fuzz::Check(!line.empty() && text.find(line) != std::string::npos,
                    "the repair wrote a line the file did not hold: " + line);
        kept += line.size();
      }
    }
    fuzz::Check(kept <= text.size(), "the repair wrote more than the file held");
    // Nothing the repair takes out is lost: every line of the file (the
    // characters 26 counted as breaks) stands in the stock file or its side
    // file.
    const std::string written = "\r\n" + after.at("BHP.stk") +
                                (after.count("BHP.stk.bad") ? after.at("BHP.stk.bad") : "");
    std::string_view rest(text);
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty()) {
      const std::size_t stop = std::min(rest.find_first_of("\r\n\x1a"), rest.size());
      const std::string line(rest.substr(0, stop));
      fuzz::Check(line.empty() || written.find("\r\n" + line + "\r\n") != std::string::npos,
                  "the repair lost the line " + line);
      rest.remove_prefix(std::min(stop + 1, rest.size()));
    }
  }
  fuzz::Check(CheckStockFile(kStockFile).empty(), "the repaired file is not sound");
  const fuzz::Files repaired = fuzz::ReadFolder();
  RepairStockFile(kStockFile);
  fuzz::Check(fuzz::ReadFolder() == repaired, "a second repair changed a file");
  fuzz::CheckNothingWrittenOutside();
  return 0;
}
