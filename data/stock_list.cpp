/*
 * Turns the fixed-column stock list into an in-memory index, answers look-ups from it and rebuilds
 * the two list files from their back-ups. ReadStockListIndex feeds each line to add and then calls
 * finish, which must come before any look-up because the sorted tables are empty until then. A
 * rebuild passes each back-up line through a key function, finds the matching entries and gathers
 * the output lines before it writes anything. Along the way it leaves the latest line, code and
 * name in the shared State.
 */
#include "data/stock_list.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "data/daily_line.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"

namespace {

// These widths both cut the columns and pad the keys, so a key compares equal only if both sides
// use the same numbers.
constexpr std::size_t kCodeWidth = 5;
constexpr std::size_t kNameWidth = 30;
// A watch-list back-up line longer than this holds prices, not a lone code.
constexpr std::size_t kLongestWatchCode = 6;

std::string StockListName(const State& s) { return "Kelvanto" + s.ListExt.str(); }

// Hands each line of a back-up file to `use`, one at a time.
void ForEachLineOf(const std::string& fileName,
                   const std::function<void(const std::string&)>& use) {
  plat::TextFile in;
  in.assign(fileName);
  in.reset();
  while (!in.eof()) use(in.readLine());
  in.close();
}

enum class StockField { kName, kCode };

// The list file lines made from the back-up `backUpName`: each back-up line,
// without its leading blanks and control characters, gives through `keyOf`
// the name or code it asks for (or nothing), and each stock list line whose
// field equals it exactly gives one list line. The stock list is read once,
// when the first back-up line asks for a stock.
std::vector<std::string> ListFileLines(
    State& s, const std::string& backUpName, StockField field,
    const std::function<std::optional<std::string>(const std::string&)>& keyOf) {
  std::vector<std::string> listLines;
  std::optional<StockListIndex> index;
  ForEachLineOf(backUpName, [&](const std::string& line) {
    s.LineBuffer = TrimLeadingBlanks(line);
    const std::optional<std::string> key = keyOf(s.LineBuffer);
    if (!key) return;
    // A back-up in which no line yields a key never opens the stock list, so a missing list raises
    // nothing in that case.
    if (!index) index = ReadStockListIndex(StockListName(s));
    // The span points into the index's own table, which stays unchanged for the rest of the pass.
    // A key that comes twice in the back-up gives its list lines twice.
    for (const std::uint32_t number : field == StockField::kName ? index->linesWithName(*key)
                                                                 : index->linesWithCode(*key)) {
      s.StockCode = std::string(index->code(number));
      s.StockName = std::string(index->name(number));
      listLines.push_back(FormatListFileLine(index->code(number), index->name(number), backUpName));
    }
  });
  return listLines;
}

}  // namespace

StockListIndex::StockListIndex(std::string_view fileName) : fileName_(fileName) {
  // The check sits in a member because kFieldsWidth is private to the class.
  static_assert(kFieldsWidth == kCodeWidth + kNameWidth);
}

void StockListIndex::add(std::string_view fields, std::optional<std::int32_t> listVolume,
                         std::string_view faultyText) {
  // Entry numbers are kept in 32 bits; a list that long would not fit in
  // memory as records anyway.
  if (records_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("stock list too long");
  }
  Record record{};
  // Cutting to the record's size first keeps the copy below within the array; length then tells
  // the real characters from the zero filling.
  fields = fields.substr(0, kFieldsWidth);
  std::copy(fields.begin(), fields.end(), record.fields);
  record.length = static_cast<std::uint8_t>(fields.size());
  // A faulty line still takes an entry number, with volume 0. LookUpStockByName raises before it
  // could hand out that 0.
  record.listVolume = listVolume.value_or(0);
  // Only the lowest faulty entry matters, since a look-up asks just whether a fault lies at or
  // before the entry where its reading stops.
  if (!listVolume && firstFaulty_ == kNoLine) {
    firstFaulty_ = records_.size();
    faultyText_ = faultyText;
  }
  records_.push_back(record);
}

void StockListIndex::finish() {
  const auto sortedBy = [this](std::string_view (StockListIndex::*field)(std::size_t) const) {
    std::vector<std::uint32_t> lines(records_.size());
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<std::uint32_t>(i);
    // Ties go by place in the file, so that the first and last of a name are
    // the ends of its run.
    std::sort(lines.begin(), lines.end(), [this, field](std::uint32_t a, std::uint32_t b) {
      // This order must agree with the comparison by < in linesWith, or the halving search would
      // miss entries.
      const int order = (this->*field)(a).compare((this->*field)(b));
      return order < 0 || (order == 0 && a < b);
    });
    return lines;
  };
  byName_ = sortedBy(&StockListIndex::name);
  byCode_ = sortedBy(&StockListIndex::code);
}

std::string_view StockListIndex::code(std::size_t line) const {
  const Record& record = records_[line];
  // The view points into records_, so a later add may invalidate it.
  return std::string_view(record.fields, std::min<std::size_t>(record.length, kCodeWidth));
}

std::string_view StockListIndex::name(std::size_t line) const {
  const Record& record = records_[line];
  // For a line of just "BHP" the length is 3 and the name is empty; starting at 5 regardless would
  // make substr throw.
  return std::string_view(record.fields, record.length).substr(
      std::min<std::size_t>(record.length, kCodeWidth));
}

std::span<const std::uint32_t> StockListIndex::linesWith(
    const std::vector<std::uint32_t>& sorted,
    std::string_view (StockListIndex::*field)(std::size_t) const, std::string_view key) const {
  // Two halving searches bound the run of equal keys: with names A, B, B, C and key B, first is 1
  // and end is 3, giving two entries. A key that is absent gives first equal to end, an empty
  // span.
  const auto first =
      std::partition_point(sorted.begin(), sorted.end(),
                           [&](std::uint32_t line) { return (this->*field)(line) < key; });
  const auto end = std::partition_point(
      first, sorted.end(), [&](std::uint32_t line) { return (this->*field)(line) == key; });
  return {first, end};
}

std::span<const std::uint32_t> StockListIndex::linesWithName(std::string_view key) const {
  return linesWith(byName_, &StockListIndex::name, key);
}

std::span<const std::uint32_t> StockListIndex::linesWithCode(std::string_view key) const {
  return linesWith(byCode_, &StockListIndex::code, key);
}

StockListIndex ReadStockListIndex(std::string_view fileName) {
  StockListIndex index(fileName);
  plat::TextFile list;
  list.assign(fileName);
  list.reset();
  while (!list.eof()) {
    const std::string line = list.readLine();
    // Only blanks count here; a line holding just a tab becomes an entry.
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const std::string_view text(line);
    // A line of 20 characters gives 20 here, so the rest is empty text instead of an out-of-range
    // substr.
    const std::size_t restStart = std::min(text.size(), kCodeWidth + kNameWidth);
    // The tokens are views into line, which lasts for one turn of the loop; add copies what it
    // keeps.
    const std::vector<std::string_view> volume = FigureTokens(text.substr(restStart), 1);
    std::int32_t listVolume = 0;
    if (!volume.empty() && plat::parseInteger(volume[0], listVolume)) {
      index.add(text.substr(0, restStart), listVolume, {});
    } else {
      index.add(text.substr(0, restStart), std::nullopt,
                volume.empty() ? std::string_view() : volume[0]);
    }
  }
  list.close();
  index.finish();
  return index;
}

StockMatch LookUpStockByName(const StockListIndex& index, std::string_view name,
                             MatchPolicy policy) {
  const std::span<const std::uint32_t> lines = index.linesWithName(name);
  const bool stopsAtFirst = policy == MatchPolicy::kFirst && !lines.empty();
  // Say a name stands at entries 3 and 7 of 10, and entry 5 is faulty. kFirst stops at 3 and
  // succeeds; kLast, like a name not found, reads up to 10 and raises.
  const std::size_t lastRead = stopsAtFirst ? lines.front() : index.size();
  if (index.firstFaulty() != StockListIndex::kNoLine && index.firstFaulty() <= lastRead) {
    throw plat::InOutError::badNumber(index.fileName(), index.faultyText());
  }
  StockMatch match;
  if (lines.empty()) return match;
  const std::size_t line = policy == MatchPolicy::kFirst ? lines.front() : lines.back();
  match.found = true;
  match.code = index.code(line);
  match.listVolume = index.listVolume(line);
  return match;
}

std::string FormatListFileLine(std::string_view code, std::string_view name,
                               std::string_view source) {
  // The added blank puts the name at column 7, one further than in the stock list.
  return PadRight(code, kCodeWidth) + ' ' + PadRight(name, kNameWidth) + ' ' + std::string(source);
}

void RebuildTop50List(State& s) {
  const std::string backUpName = plat::changeFileExtension(s.Top50FileName, ".bak");
  std::vector<std::string> listLines;
  if (plat::fileExists(backUpName)) {
    listLines = ListFileLines(s, backUpName, StockField::kName, [](const std::string& line) {
      const std::size_t nameEnd = FindNameEnd(line);
      // The index holds names with their column padding, so "BHP LIMITED", 11 characters, needs 19
      // blanks to match. An entry whose line ends inside the name column is therefore not found.
      return nameEnd == 0 ? std::nullopt
                          : std::optional(PadRight(std::string_view(line).substr(0, nameEnd),
                                                   kNameWidth));
    });
  }
  // This also runs without a back-up, when listLines is still empty.
  plat::writeLinesReplacing(s.Top50FileName, listLines);
}

void RebuildWatchList(State& s, const std::string& listFileName) {
  const std::string backUpName = plat::changeFileExtension(listFileName, ".bak");
  if (!plat::fileExists(backUpName)) return;
  const std::vector<std::string> listLines =
      ListFileLines(s, backUpName, StockField::kCode, [](const std::string& line) {
        // The length is tested before padding. An empty line passes too and asks for a code of
        // five blanks.
        return line.size() > kLongestWatchCode ? std::nullopt
                                               : std::optional(PadRight(line, kCodeWidth));
      });
  plat::writeLinesReplacing(listFileName, listLines);
}
