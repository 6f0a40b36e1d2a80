// Fuzz target: the clean-up of the trading results file, given any results
// file and, when the input asks for one, a clean-up copy left by an
// interrupted clean-up. Input: flags byte, results bytes, "\n===\n", copy
// bytes.
//
// Every trade line (one that does not begin with five blanks) of both files
// must be in the cleaned results file byte for byte: the copy's lines first
// and in order, then the results file's lines in order (those it shares with
// the start of the copy are taken once). No summary line stays, the copy is
// gone, and the results file ends with a line end.
//
// Two allowances: a copy's last line without a line end was cut off while
// the copy was written, and goes (the results file still holds it); and
// folding a copy in writes the trade lines to a new file
// that is then read again, so a byte order mark that begins the first of
// them now begins the file, and is read as the file's mark (a line that
// reads as a summary line without it goes as one).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "main/text_views.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/text_lines.h"

namespace {

bool IsSummary(const std::string& line) { return line.compare(0, 5, "     ") == 0; }

// The trade lines of a file; with `dropTorn`, without a last line that has
// no line end (the copy of a clean-up cut off while it was written, whose
// line the results file still holds).
std::vector<std::string> TradeLines(const std::string& bytes, bool dropTorn = false) {
  std::vector<std::string> lines = fuzz::TextLines(bytes);
  std::string_view text = fuzz::VisiblePart(bytes);
  if (text.starts_with(plat::kByteOrderMark)) text.remove_prefix(plat::kByteOrderMark.size());
  if (dropTorn && !lines.empty() && !text.empty() && text.back() != '\r' && text.back() != '\n')
    lines.pop_back();
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!IsSummary(line)) kept.push_back(line);
  return kept;
}

// True when `part` appears in `whole` in order, not necessarily together.
bool IsSubsequence(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  std::size_t next = 0;
  for (const std::string& line : whole)
    if (next < part.size() && line == part[next]) ++next;
  return next == part.size();
}

// The lines as read back from a file that begins with them: without the
// mark, the first may now read as a summary line, and goes as one.
void DropLeadingMark(std::vector<std::string>& lines) {
  if (lines.empty() || !lines.front().starts_with(plat::kByteOrderMark)) return;
  lines.front().erase(0, 3);
  if (IsSummary(lines.front())) lines.erase(lines.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::FolderVisit visit = fuzz::EnterFreshFolder();
  const std::uint8_t flags = data[0];
  const std::vector<std::string> parts = fuzz::SplitInput(data + 1, size - 1, 2);
  const bool haveResults = (flags & 1) == 0;
  const bool haveCopy = (flags & 2) != 0;
  if (haveResults) fuzz::WriteFile("Kelvanto.res", parts[0]);
  if (haveCopy) fuzz::WriteFile("Kelvanto.tem", parts[1]);
  std::vector<std::string> results = haveResults ? TradeLines(parts[0]) : std::vector<std::string>{};
  std::vector<std::string> copy =
      haveCopy ? TradeLines(parts[1], haveResults) : std::vector<std::string>{};
  if (haveResults && haveCopy) {
    // The results file's first line is taken once when the copy begins with it.
    if (copy.empty() || (!results.empty() && results.front() == copy.front())) DropLeadingMark(results);
    DropLeadingMark(copy);
  }

  State s;
  s.ResultsFileName = "Kelvanto.res";
  CleanResultsFile(s);

  const fuzz::Files after = fuzz::ReadFolder();
  fuzz::CheckNothingWrittenOutside();
  fuzz::Check(after.count("Kelvanto.tem") == 0, "the clean-up copy was left behind");
  if (!haveResults && !haveCopy) {
    fuzz::Check(after.empty(), "a clean-up of nothing wrote a file");
    return 0;
  }
  fuzz::Check(after.size() == 1 && after.count("Kelvanto.res") == 1,
              "the clean-up left other files than the results file");
  const std::string& cleaned = after.at("Kelvanto.res");
  fuzz::CheckWrittenFilesEndLines({}, after);
  const std::vector<std::string> lines = fuzz::TextLines(cleaned, false);
  for (const std::string& line : lines) fuzz::Check(!IsSummary(line), "a summary line stayed");
  fuzz::Check(lines.size() >= copy.size() &&
                  std::vector<std::string>(lines.begin(), lines.begin() + copy.size()) == copy,
              "a trade line of the clean-up copy was lost or changed");
  fuzz::Check(IsSubsequence(results, lines), "a trade line of the results file was lost");
  fuzz::Check(lines.size() <= copy.size() + results.size(), "a trade line was doubled");
  if (!haveCopy) fuzz::Check(lines == results, "the clean-up changed the trade lines");
  return 0;
}
