// Fuzz target: the stock list as the user edits it, the look-up of company
// names in it, and the rebuild of the Top 50 and watch lists from their
// daily files' back-ups. Input: "\n===\n"-separated parts: the stock list,
// names to look up (one per line), the Top 50 back-up "ct.bak", the watch
// list back-up "cw1.bak", and the old Top 50 list.
//
// Checked: a look-up's code comes from the list; the rebuilds change nothing
// but the two list files, each of which is either its old self or a whole
// new file ending with a line end; nothing is written outside the folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/stock_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::vector<std::string> parts = fuzz::SplitInput(data, size, 5);
  fuzz::WriteFile("Kelvanto.lst", parts[0]);
  fuzz::WriteFile("ct.bak", parts[2]);
  fuzz::WriteFile("cw1.bak", parts[3]);
  fuzz::WriteFile("ct.lst", parts[4]);
  const fuzz::Files before = fuzz::ReadFolder();

  try {
    const StockListIndex index = ReadStockListIndex("Kelvanto.lst");
    for (const std::string& name : fuzz::TextLines(parts[1])) {
      for (MatchPolicy policy : {MatchPolicy::kFirst, MatchPolicy::kLast}) {
        try {
          const StockMatch match = LookUpStockByName(index, name, policy);
          fuzz::Check(!match.found || parts[0].find(match.code) != std::string::npos,
                      "a look-up gave a code that is not in the list");
        } catch (const plat::InOutError&) {
          // A list line without its ListVolume: reported by the reader.
        }
      }
    }
  } catch (const plat::PlatformError&) {
  }

  State s;
  s.ListExt = ".lst";
  s.StockListFileName = "Kelvanto.lst";
  s.Top50FileName = "ct.lst";
  s.WatchFileName1 = "cw1.lst";
  try {
    RebuildTop50List(s);
  } catch (const plat::PlatformError&) {
  }
  try {
    RebuildWatchList(s, s.WatchFileName1);
  } catch (const plat::PlatformError&) {
  }

  fuzz::CheckNothingWrittenOutside();
  fuzz::Files after = fuzz::ReadFolder();
  for (const char* list : {"ct.lst", "cw1.lst"}) after.erase(list);
  fuzz::Files inputs = before;
  inputs.erase("ct.lst");
  fuzz::Check(after == inputs, "a rebuild changed a file besides the lists");
  fuzz::CheckWrittenFilesEndLines(before, fuzz::ReadFolder());
  return 0;
}
