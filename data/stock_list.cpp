#include "data/stock_list.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "data/daily_line.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::size_t kCodeWidth = 5;
constexpr std::size_t kNameWidth = 30;
// A watch-list back-up line longer than this holds prices, not a lone code.
constexpr std::size_t kLongestWatchCode = 6;

const std::vector<std::size_t>& LinesOf(
    const std::unordered_map<std::string, std::vector<std::size_t>>& lines,
    std::string_view key) {
  static const std::vector<std::size_t> kNone;
  const auto found = lines.find(std::string(key));
  return found == lines.end() ? kNone : found->second;
}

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
    if (!index) index = ReadStockListIndex(StockListName(s));
    for (const std::size_t number :
         LinesOf(field == StockField::kName ? index->linesByName : index->linesByCode, *key)) {
      const StockListIndex::Entry& entry = index->entries[number];
      s.StockCode = entry.code;
      s.StockName = entry.name;
      listLines.push_back(FormatListFileLine(entry.code, entry.name, backUpName));
    }
  });
  return listLines;
}

}  // namespace

StockListIndex ReadStockListIndex(std::string_view fileName) {
  StockListIndex index;
  index.fileName = fileName;
  plat::TextFile list;
  list.assign(fileName);
  list.reset();
  while (!list.eof()) {
    const std::string line = list.readLine();
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    StockListIndex::Entry entry;
    const std::string_view text(line);
    entry.code = text.substr(0, kCodeWidth);
    if (text.size() > kCodeWidth) entry.name = text.substr(kCodeWidth, kNameWidth);
    const std::size_t restStart = std::min(text.size(), kCodeWidth + kNameWidth);
    const std::vector<std::string_view> volume = FigureTokens(text.substr(restStart), 1);
    const std::size_t number = index.entries.size();
    if ((volume.empty() || !plat::parseInteger(volume[0], entry.listVolume)) &&
        index.firstFaulty == StockListIndex::kNoLine) {
      index.firstFaulty = number;
      if (!volume.empty()) index.faultyText = volume[0];
    }
    index.linesByName[entry.name].push_back(number);
    index.linesByCode[entry.code].push_back(number);
    index.entries.push_back(std::move(entry));
  }
  list.close();
  return index;
}

StockMatch LookUpStockByName(const StockListIndex& index, std::string_view name,
                             MatchPolicy policy) {
  const std::vector<std::size_t>& lines = LinesOf(index.linesByName, name);
  const bool stopsAtFirst = policy == MatchPolicy::kFirst && !lines.empty();
  const std::size_t lastRead = stopsAtFirst ? lines.front() : index.entries.size();
  if (index.firstFaulty != StockListIndex::kNoLine && index.firstFaulty <= lastRead) {
    throw plat::InOutError::badNumber(index.fileName, index.faultyText);
  }
  StockMatch match;
  if (lines.empty()) return match;
  const StockListIndex::Entry& entry =
      index.entries[policy == MatchPolicy::kFirst ? lines.front() : lines.back()];
  match.found = true;
  match.code = entry.code;
  match.listVolume = entry.listVolume;
  return match;
}

std::string FormatListFileLine(std::string_view code, std::string_view name,
                               std::string_view source) {
  return PadRight(code, kCodeWidth) + ' ' + PadRight(name, kNameWidth) + ' ' + std::string(source);
}

void RebuildTop50List(State& s) {
  const std::string backUpName = plat::changeFileExtension(s.Top50FileName, ".bak");
  std::vector<std::string> listLines;
  if (plat::fileExists(backUpName)) {
    listLines = ListFileLines(s, backUpName, StockField::kName, [](const std::string& line) {
      const std::size_t nameEnd = FindNameEnd(line);
      return nameEnd == 0 ? std::nullopt
                          : std::optional(PadRight(std::string_view(line).substr(0, nameEnd),
                                                   kNameWidth));
    });
  }
  plat::writeLinesReplacing(s.Top50FileName, listLines);
}

void RebuildWatchList(State& s, const std::string& listFileName) {
  const std::string backUpName = plat::changeFileExtension(listFileName, ".bak");
  if (!plat::fileExists(backUpName)) return;
  const std::vector<std::string> listLines =
      ListFileLines(s, backUpName, StockField::kCode, [](const std::string& line) {
        return line.size() > kLongestWatchCode ? std::nullopt
                                               : std::optional(PadRight(line, kCodeWidth));
      });
  plat::writeLinesReplacing(listFileName, listLines);
}
