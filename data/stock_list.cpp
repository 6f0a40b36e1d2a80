#include "data/stock_list.h"

#include <algorithm>
#include <functional>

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
    StockListIndex index;
    bool indexRead = false;
    ForEachLineOf(backUpName, [&](const std::string& line) {
      s.LineBuffer = TrimLeadingBlanks(line);
      const std::size_t nameEnd = FindNameEnd(s);
      if (nameEnd == 0) return;
      const std::string name = PadRight(std::string_view(s.LineBuffer).substr(0, nameEnd), kNameWidth);
      if (!indexRead) {
        index = ReadStockListIndex(StockListName(s));
        indexRead = true;
      }
      for (const std::size_t number : LinesOf(index.linesByName, name)) {
        const StockListIndex::Entry& entry = index.entries[number];
        s.StockCode = entry.code;
        s.StockName = entry.name;
        listLines.push_back(FormatListFileLine(entry.code, entry.name, backUpName));
      }
    });
  }
  plat::writeLinesReplacing(s.Top50FileName, listLines);
}

void RebuildWatchList(State& s, const std::string& listFileName) {
  const std::string backUpName = plat::changeFileExtension(listFileName, ".bak");
  if (!plat::fileExists(backUpName)) return;
  std::vector<std::string> listLines;
  StockListIndex index;
  bool indexRead = false;
  ForEachLineOf(backUpName, [&](const std::string& line) {
    s.LineBuffer = TrimLeadingBlanks(line);
    if (s.LineBuffer.size() > kLongestWatchCode) return;
    const std::string code = PadRight(s.LineBuffer, kCodeWidth);
    if (!indexRead) {
      index = ReadStockListIndex(StockListName(s));
      indexRead = true;
    }
    for (const std::size_t number : LinesOf(index.linesByCode, code)) {
      const StockListIndex::Entry& entry = index.entries[number];
      s.StockCode = entry.code;
      s.StockName = entry.name;
      listLines.push_back(FormatListFileLine(entry.code, entry.name, backUpName));
    }
  });
  plat::writeLinesReplacing(listFileName, listLines);
}
