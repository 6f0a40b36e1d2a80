// Fuzz target: a click on a downloaded daily price file of any kind, with
// the top-up's reader and the merge run for real on a private working folder.
// Input: flags byte, then "\n===\n"-separated parts: the daily file's name
// (used when the flags ask for a made-up name), the daily file, the stock
// list, pending lines left by an earlier run, and a stored stock file.
//   flags & 7: the name: cw1.txt, cs.txt, ct.txt, cp.txt, cd.txt, or the
//              fuzzed name with ".txt"
//   flags & 8: "zp1.$$$" is left from an earlier run
//   flags & 16: no stock list
//   flags & 32: an older back-up of the daily file exists
//
// Checked: nothing is written outside the working folder; every stored
// stock file keeps the lines readers saw in it, in their order (a day
// earlier than the stored ones goes in its place), and what is added ends with
// a line end and is seen by readers; every file written ends with a line end;
// the daily file's bytes survive, under its name or as its back-up, and it
// keeps its name while days are added only from lines left before; the
// journal and the temporary files are gone; stock files are only made under
// plain names with the stock file extension; bytes cut from a stock file's
// end are kept in its ".bad" file; a daily file with an end-of-file mark
// before its end stores nothing and keeps its name; no daily file is retired
// unless a stock file got a day or the user was told.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

const char* const kStockFiles[] = {"BHP.stk", "NAB.stk"};
constexpr const char* kNabStored = "NAB    04Okt2001  30.000  29.000  29.500  1000\r\n";

std::string DailyName(std::uint8_t flags, const std::string& fuzzed) {
  static const char* const kNames[] = {"cw1.txt", "cs.txt", "ct.txt", "cp.txt", "cd.txt"};
  const int pick = flags & 7;
  if (pick < 5) return kNames[pick];
  return fuzz::ListedName(fuzzed) + ".txt";
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::uint8_t flags = data[0];
  const std::vector<std::string> parts = fuzz::SplitInput(data + 1, size - 1, 5);
  const std::string name = DailyName(flags, parts[0]);
  const std::string backUp = plat::changeFileExtension(name, ".bak");
  const std::string& daily = parts[1];
  fuzz::WriteFile("BHP.stk", parts[4]);
  fuzz::WriteFile("NAB.stk", kNabStored);
  if ((flags & 8) != 0) fuzz::WriteFile(kPendingLinesFileName, parts[3]);
  if ((flags & 16) == 0) fuzz::WriteFile("Kelvanto.lst", parts[2]);
  if ((flags & 32) != 0 && backUp != name) fuzz::WriteFile(backUp, "an older back-up\r\n");
  fuzz::WriteFile(name, daily);
  const fuzz::Files before = fuzz::ReadFolder();

  State s;
  s.StockExt = ".stk";
  s.ListExt = ".lst";
  s.StockListFileName = "Kelvanto.lst";
  s.HeaderWord = "Stock";
  s.DailyPrefix = "C";
  s.CurrentFileName = plat::joinPath(fuzz::WorkingFolder(), name);
  try {
    TopUpDailyFile(s);
  } catch (const plat::PlatformError&) {
    // Shown by the event dispatch; what was written up to then is checked.
  }

  fuzz::CheckNothingWrittenOutside();
  const fuzz::Files after = fuzz::ReadFolder();
  const bool dailyKept = after.count(name) != 0 && after.at(name) == daily;
  fuzz::Check(after.count("zj3.$$$") == 0, "the append journal was left behind");
  bool stored = false;
  for (const char* stock : kStockFiles) {
    const std::string& old = before.at(stock);
    fuzz::Check(after.count(stock) != 0, std::string(stock) + " was removed");
    const std::string& now = after.at(stock);
    if (now == old) continue;
    // What was cut from the end (a torn last line, the bytes after an
    // end-of-file mark) is kept in the stock file's ".bad" file.
    const auto aside = after.find(std::string(stock) + ".bad");
    // A day earlier than the stored ones is put in its place, the file
    // written anew: each stored line then stands in it, in its order.
    fuzz::CheckStoredBytesKept(stock, old, now, aside == after.end() ? "" : aside->second, true);
    // A day was added when a line follows the whole lines stored before,
    // other than the old last line, ended now.
    const std::string_view visible = fuzz::VisiblePart(old);
    const std::string_view whole = visible.substr(0, visible.find_last_of("\r\n") + 1);
    const std::size_t wholeLines = fuzz::TextLines(whole, false).size();
    const std::vector<std::string> nowLines = fuzz::TextLines(now, false);
    bool added = false;
    for (std::size_t i = wholeLines; i < nowLines.size(); ++i) {
      added = added || nowLines[i] != visible.substr(whole.size());
    }
    if (!added) continue;
    stored = true;
    // Days are added only by a top-up that got through, and that gives the
    // daily file its back-up name (pending lines left before are merged
    // first, on their own).
    fuzz::Check((flags & 8) != 0 || !dailyKept,
                std::string(stock) + ": days added while the daily file kept its name");
    fuzz::Check(fuzz::VisiblePart(now).size() == now.size(),
                std::string(stock) + ": days added where no reader sees them");
  }
  for (const auto& [file, bytes] : after) {
    if (before.count(file) == 0 && EndsWith(file, ".stk")) stored = true;
  }
  // A file of no kind is no daily price file: a click on it only merges
  // lines left before.
  const bool ofAKind = DailyFileKindOf(name, "C") != DailyFileKind::None;
  if (ofAKind && fuzz::HasEarlyEndMark(daily)) {
    fuzz::Check(dailyKept && fuzz::MessagesShown() > 0,
                "a daily file with an end-of-file mark before its end was not refused");
    fuzz::Check((flags & 8) != 0 || !stored,
                "days were stored from a daily file with an end-of-file mark before its end");
  }
  fuzz::CheckRetiredInputAccountedFor(!dailyKept, stored, "the daily file");
  // The daily file and its back-up are the user's download, moved, never
  // written; everything else written ends with a line end.
  fuzz::Files written = after;
  written.erase(name);
  written.erase(backUp);
  fuzz::CheckWrittenFilesEndLines(before, written);
  const bool backedUp = after.count(backUp) != 0 && after.at(backUp) == daily;
  fuzz::Check(dailyKept || backedUp, "the downloaded daily file was lost");
  fuzz::Check(after.count("zy2.$$$") == 0 && after.count("Fx") == 0,
              "a temporary file was left behind");
  for (const auto& [file, bytes] : after) {
    if (before.count(file) != 0 || file == backUp) continue;
    const bool allowed = EndsWith(file, ".stk") || EndsWith(file, ".stk.bad") ||
                         EndsWith(file, ".x") || file == kPendingLinesFileName;
    fuzz::Check(allowed, "an unexpected file was made: " + file);
  }
  return 0;
}
