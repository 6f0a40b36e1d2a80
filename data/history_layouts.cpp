#include "data/history_layouts.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "data/daily_topup.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/numbers.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kCodeLength = 5;
constexpr std::size_t kPaddedCodeColumns = 7;
constexpr const char* kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

int Figure(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// A field without its double quotes and its blanks; `keepInnerBlanks` keeps
// those between words ("03 Jun 2024", "2024-06-03 09:30").
std::string CleanField(std::string_view field, bool keepInnerBlanks) {
  std::string out;
  out.reserve(field.size());
  for (const char c : field) {
    if (c == '"') continue;
    if (IsBlank(c) && (!keepInnerBlanks || out.empty())) continue;
    out += c;
  }
  while (!out.empty() && IsBlank(out.back())) out.pop_back();
  return out;
}

// A header's column name as compared: no quotes, no blanks, lower case.
std::string ColumnName(std::string_view field) {
  std::string name = CleanField(field, false);
  if (name.starts_with(kByteOrderMark)) name.erase(0, kByteOrderMark.size());
  std::transform(name.begin(), name.end(), name.begin(), Lower);
  return name;
}

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Splits `text` at `mark` into exactly three parts; false for any other count.
bool SplitThree(std::string_view text, char mark, std::string_view parts[3]) {
  const std::size_t first = text.find(mark);
  if (first == std::string_view::npos) return false;
  const std::size_t second = text.find(mark, first + 1);
  if (second == std::string_view::npos || text.find(mark, second + 1) != std::string_view::npos) {
    return false;
  }
  parts[0] = text.substr(0, first);
  parts[1] = text.substr(first + 1, second - first - 1);
  parts[2] = text.substr(second + 1);
  return true;
}

bool IsDayOrMonth(std::string_view digits) {
  return (digits.size() == 1 || digits.size() == 2) && AllDigits(digits);
}
bool IsYear(std::string_view digits) { return digits.size() == 4 && AllDigits(digits); }

// The day number of day, month and year in figures, through the one reader
// of stock dates, so both agree on which days exist.
std::optional<DayNumber> DayOf(int day, int month, int year) {
  if (month < 1 || month > 12 || day < 0 || day > 99) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%02d%s%04d", day, kMonthNames[month - 1], year);
  return ParseStockDate(text);
}

// Day and month of "03/06/2024" (or 3/6/2024); false when it is no such date.
bool SlashFigures(std::string_view date, int& first, int& second, int& year) {
  std::string_view parts[3];
  if (!SplitThree(date, '/', parts) || !IsDayOrMonth(parts[0]) || !IsDayOrMonth(parts[1]) ||
      !IsYear(parts[2])) {
    return false;
  }
  first = Figure(parts[0]);
  second = Figure(parts[1]);
  year = Figure(parts[2]);
  return true;
}

// A figure of a history as the stock line's reader takes it, or why not.
enum class Figured { kGood, kNoTrade, kNoFigure };

// A price: above 0 and within single precision; 0, less or nothing is a day
// of no trade.
Figured ReadPrice(std::string_view field, bool decimalComma, std::string& text) {
  if (CleanField(field, false).empty()) return Figured::kNoTrade;
  text = CleanHistoryNumber(field, decimalComma);
  double value = 0;
  if (text.empty() || !plat::parseReal(text, value) || value > FLT_MAX) return Figured::kNoFigure;
  return value > 0 ? Figured::kGood : Figured::kNoTrade;
}

// A volume: a whole number of shares that fits the stock line's reader;
// "1500.0" is read as 1500.
Figured ReadVolume(std::string_view field, bool decimalComma, std::string& text) {
  if (CleanField(field, false).empty()) return Figured::kNoTrade;
  text = CleanHistoryNumber(field, decimalComma);
  std::int32_t whole = 0;
  if (!plat::parseInteger(text, whole)) {
    double value = 0;
    if (text.empty() || !plat::parseReal(text, value) || value > INT32_MAX ||
        value < INT32_MIN || value != static_cast<double>(static_cast<std::int32_t>(value))) {
      return Figured::kNoFigure;
    }
    whole = static_cast<std::int32_t>(value);
  }
  text = std::to_string(whole);
  return whole > 0 ? Figured::kGood : Figured::kNoTrade;
}

std::string_view BareName(std::string_view path) {
  const std::size_t slash = path.rfind(plat::kPathSeparator);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The code a history without a code column gives its days: its name without
// the extension, and without the blanks and quotes that no code holds.
std::string CodeFromName(std::string_view path) {
  std::string_view name = BareName(path);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return CleanField(name, false);
}

std::string UpperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Upper);
  return text;
}

// One day of the history, its work line still without the code.
struct HeadedDay {
  DayNumber day;
  std::size_t place;  // the line's place in the history, for "the first wins"
  std::string rest;   // date and figures
};

// Puts the days in date order and keeps each date once, from the line that
// came first in the history. Returns how many were dropped.
std::size_t OrderDays(std::vector<HeadedDay>& days) {
  const auto byDay = [](const HeadedDay& a, const HeadedDay& b) {
    return a.day < b.day || (a.day == b.day && a.place < b.place);
  };
  // Downloads come in order one way or the other; only a shuffled one needs
  // the full sort.
  if (!std::is_sorted(days.begin(), days.end(), byDay)) {
    std::reverse(days.begin(), days.end());
    if (!std::is_sorted(days.begin(), days.end(), byDay)) {
      std::sort(days.begin(), days.end(), byDay);
    }
  }
  const auto sameDay = [](const HeadedDay& a, const HeadedDay& b) { return a.day == b.day; };
  const std::size_t before = days.size();
  // Where the history repeats a day, the reversal above put its lines last
  // first; after the full sort the first is first. Keep the first either way.
  std::vector<HeadedDay> kept;
  kept.reserve(days.size());
  for (HeadedDay& d : days) {
    if (!kept.empty() && sameDay(kept.back(), d)) {
      if (d.place < kept.back().place) kept.back() = std::move(d);
      continue;
    }
    kept.push_back(std::move(d));
  }
  days = std::move(kept);
  return before - days.size();
}

[[noreturn]] void Refuse(const std::string& text) { throw HistoryRefused(text); }

// What the data lines of a history tell about all of them, learnt before
// any is converted: how slash dates read and whether figures carry a
// decimal comma.
struct HistoryTraits {
  SlashOrder slashes = SlashOrder::kUnknown;
  bool slashDates = false;
  bool decimalComma = false;
};

HistoryTraits LearnTraits(const std::vector<std::string>& lines, const HistoryColumns& columns,
                          std::size_t needed) {
  HistoryTraits traits;
  std::vector<std::string_view> fields;
  for (const std::string& line : lines) {
    SplitHistoryFields(line, columns.separator, fields);
    if (fields.size() < needed) continue;
    const std::string date = CleanField(fields[columns.date], true);
    int first = 0, second = 0, year = 0;
    if (SlashFigures(date, first, second, year)) {
      traits.slashDates = true;
      traits.slashes = LearnSlashOrder(traits.slashes, date);
    }
    // Europe's semicolon files write "12,34"; elsewhere a comma can only
    // group thousands.
    if (columns.separator == ';') {
      for (const std::size_t at : {columns.high, columns.low, columns.close, columns.volume}) {
        if (fields[at].find(',') != std::string_view::npos) traits.decimalComma = true;
      }
    }
  }
  return traits;
}

}  // namespace

void SplitHistoryFields(std::string_view line, char separator,
                        std::vector<std::string_view>& fields) {
  fields.clear();
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == separator && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
}

HeaderReading ReadHistoryHeader(std::string_view line) {
  std::vector<std::string_view> fields;
  char separator = ',';
  std::size_t most = 0;
  for (const char candidate : {',', ';', '\t'}) {
    SplitHistoryFields(line, candidate, fields);
    if (fields.size() > most) {
      most = fields.size();
      separator = candidate;
    }
  }
  SplitHistoryFields(line, separator, fields);

  HeaderReading reading;
  HistoryColumns& c = reading.columns;
  c.separator = separator;
  std::size_t last = HistoryColumns::npos, price = HistoryColumns::npos;
  const auto take = [](std::size_t& column, std::size_t at) {
    if (column == HistoryColumns::npos) column = at;
  };
  for (std::size_t at = 0; at < fields.size(); ++at) {
    const std::string name = ColumnName(fields[at]);
    if (IsOneOf(name, {"date", "datetime", "time", "day"})) take(c.date, at);
    else if (name == "high") take(c.high, at);
    else if (name == "low") take(c.low, at);
    else if (name == "close") take(c.close, at);
    else if (name == "last") take(last, at);
    else if (name == "price") take(price, at);
    else if (IsOneOf(name, {"volume", "vol"})) take(c.volume, at);
    else if (IsOneOf(name, {"symbol", "ticker", "code"})) take(c.code, at);
  }
  if (c.close == HistoryColumns::npos) c.close = last != HistoryColumns::npos ? last : price;

  // "Stock,Date,High,..." heads the import's own layout, whose lines begin
  // with the code: those are no columns to map.
  if (ColumnName(fields[0]) == "stock") return reading;
  const int figures = (c.high != HistoryColumns::npos) + (c.low != HistoryColumns::npos) +
                      (c.close != HistoryColumns::npos) + (c.volume != HistoryColumns::npos);
  if (c.date == HistoryColumns::npos || figures == 0) return reading;
  reading.headed = true;
  const std::pair<std::size_t, const char*> needed[] = {
      {c.date, "Date"}, {c.high, "High"}, {c.low, "Low"}, {c.close, "Close"}, {c.volume, "Volume"}};
  for (const auto& [column, name] : needed) {
    if (column != HistoryColumns::npos) continue;
    if (!reading.missing.empty()) reading.missing += ", ";
    reading.missing += name;
  }
  return reading;
}

SlashOrder LearnSlashOrder(SlashOrder order, std::string_view field) {
  int first = 0, second = 0, year = 0;
  if (!SlashFigures(CleanField(field, true), first, second, year)) return order;
  SlashOrder told = SlashOrder::kUnknown;
  if (first > 12 && second <= 12) told = SlashOrder::kDayFirst;
  if (second > 12 && first <= 12) told = SlashOrder::kMonthFirst;
  if (told == SlashOrder::kUnknown || order == told || order == SlashOrder::kContradictory) {
    return order;
  }
  return order == SlashOrder::kUnknown ? told : SlashOrder::kContradictory;
}

std::optional<DayNumber> ParseHistoryDate(std::string_view field, SlashOrder slashes) {
  const std::string date = CleanField(field, true);
  std::string_view parts[3];
  int first = 0, second = 0, year = 0;
  if (SlashFigures(date, first, second, year)) {
    if (slashes == SlashOrder::kDayFirst) return DayOf(first, second, year);
    if (slashes == SlashOrder::kMonthFirst) return DayOf(second, first, year);
    return std::nullopt;
  }
  if (date.size() == 8 && AllDigits(date)) {
    return DayOf(Figure(date.substr(6)), Figure(date.substr(4, 2)), Figure(date.substr(0, 4)));
  }
  if (SplitThree(date, '.', parts) && IsDayOrMonth(parts[0]) && IsDayOrMonth(parts[1]) &&
      IsYear(parts[2])) {
    return DayOf(Figure(parts[0]), Figure(parts[1]), Figure(parts[2]));
  }
  // "2024-06-03", perhaps with a time of day after it.
  if (date.size() >= 8 && IsYear(std::string_view(date).substr(0, 4)) && date[4] == '-') {
    const std::string_view ymd = std::string_view(date).substr(0, date.find_first_of(" T"));
    if (!SplitThree(ymd, '-', parts) || !IsDayOrMonth(parts[1]) || !IsDayOrMonth(parts[2])) {
      return std::nullopt;
    }
    return DayOf(Figure(parts[2]), Figure(parts[1]), Figure(parts[0]));
  }
  // "03-Jun-2024", "03 Jun 2024", "03Jun2024": day, month name, year.
  std::string joined;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const char c = date[i];
    const bool between = i > 0 && i + 1 < date.size() && (c == '-' || c == ' ') &&
                         (IsLetter(date[i - 1]) != IsLetter(date[i + 1]));
    if (between) continue;
    joined += c;
  }
  return ParseStockDate(joined);
}

std::string CleanHistoryNumber(std::string_view field, bool decimalComma) {
  const char point = decimalComma ? ',' : '.';
  const char group = decimalComma ? '.' : ',';
  const std::string text = CleanField(field, false);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) out += text[i++];
  // The whole part: digits, grouped by threes when it has separators at all.
  std::size_t groupDigits = 0;
  bool grouped = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == group); ++i) {
    if (text[i] == group) {
      if (groupDigits == 0 || (grouped && groupDigits != 3) || groupDigits > 3) return "";
      grouped = true;
      groupDigits = 0;
      continue;
    }
    ++groupDigits;
    out += text[i];
  }
  if (grouped && groupDigits != 3) return "";
  for (; i < text.size(); ++i) {
    if (text[i] == group) return "";
    out += text[i] == point ? '.' : text[i];
  }
  return out;
}

std::string HistoryDayText(DayNumber day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d%s%04d", day % 100, kMonthNames[day / 100 % 100 - 1],
                day / 10000);
  return text;
}

bool MakeHeadedWorkFile(State& s, const std::string& workFileName) {
  const std::string name(BareName(s.CurrentFileName));
  std::vector<std::string> lines;
  HeaderReading header;
  try {
    s.InFile.assign(s.CurrentFileName);
    s.InFile.reset();
    // The header is the first line that the import would read as data.
    std::string first;
    while (first.empty() && !s.InFile.eof()) {
      s.InFile.readLine(first);
      if (first.starts_with(kByteOrderMark)) first.erase(0, kByteOrderMark.size());
      if (!first.empty() && first[0] == ' ') first.clear();
    }
    header = ReadHistoryHeader(first);
    if (header.headed && header.missing.empty()) {
      while (!s.InFile.eof()) {
        lines.emplace_back();
        s.InFile.readLine(lines.back());
        // Downloads joined into one file bring their marks along.
        if (lines.back().starts_with(kByteOrderMark)) lines.back().erase(0, kByteOrderMark.size());
      }
    }
    s.InFile.close();
  } catch (...) {
    s.InFile.closeQuietly();
    throw;
  }
  if (!header.headed) return false;
  if (!header.missing.empty()) {
    Refuse("The header of " + name + " names no column for " + header.missing +
           "; nothing was imported.");
  }

  const HistoryColumns& columns = header.columns;
  std::size_t needed = 0;
  for (const std::size_t at :
       {columns.date, columns.high, columns.low, columns.close, columns.volume, columns.code}) {
    if (at != HistoryColumns::npos) needed = std::max(needed, at + 1);
  }
  const HistoryTraits traits = LearnTraits(lines, columns, needed);
  if (traits.slashDates && traits.slashes != SlashOrder::kDayFirst &&
      traits.slashes != SlashOrder::kMonthFirst) {
    Refuse("Day and month can't be told apart in the dates of " + name +
           "; nothing was imported.");
  }

  std::vector<HeadedDay> days;
  days.reserve(lines.size());
  std::size_t noDay = 0;
  std::string code;
  std::vector<std::string_view> fields;
  std::string high, low, close, volume;
  for (std::size_t place = 0; place < lines.size(); ++place) {
    const std::string& line = lines[place];
    if (line.empty()) continue;
    SplitHistoryFields(line, columns.separator, fields);
    std::optional<DayNumber> day;
    if (fields.size() >= needed) day = ParseHistoryDate(fields[columns.date], traits.slashes);
    if (!day) {
      ++noDay;
      continue;
    }
    const Figured figured[] = {ReadPrice(fields[columns.high], traits.decimalComma, high),
                               ReadPrice(fields[columns.low], traits.decimalComma, low),
                               ReadPrice(fields[columns.close], traits.decimalComma, close),
                               ReadVolume(fields[columns.volume], traits.decimalComma, volume)};
    if (std::find(std::begin(figured), std::end(figured), Figured::kNoFigure) !=
        std::end(figured)) {
      ++noDay;
      continue;
    }
    if (columns.code != HistoryColumns::npos) {
      const std::string lineCode = UpperCased(CleanField(fields[columns.code], false));
      if (!lineCode.empty() && code.empty()) code = lineCode;
      if (!lineCode.empty() && lineCode != code) {
        Refuse(name + " holds the prices of more than one stock (" + code + " and " + lineCode +
               "); nothing was imported.");
      }
    }
    if (std::find(std::begin(figured), std::end(figured), Figured::kNoTrade) !=
        std::end(figured)) {
      continue;  // no trade that day, left out as every history's are
    }
    std::string rest = HistoryDayText(*day);
    for (const std::string* figure : {&high, &low, &close, &volume}) {
      rest += "  ";
      rest += *figure;
    }
    days.push_back({*day, place, std::move(rest)});
  }
  if (code.empty()) code = UpperCased(CodeFromName(s.CurrentFileName));
  // At the start of a new stock file a mark would be taken for the file's
  // own, and the first day would no longer read.
  while (code.starts_with(kByteOrderMark)) code.erase(0, kByteOrderMark.size());
  code.resize(std::min(code.size(), kCodeLength));
  if (!IsSafeStockCode(code)) {
    Refuse("The code \"" + code + "\" of " + name + " can't name a stock; nothing was imported.");
  }
  noDay += OrderDays(days);

  // The import turns its work file round when histories are set to come
  // newest day first; these days are in order already, so they go the other
  // way then.
  if (plat::equalsIgnoringCase(s.ReverseOption, "reverse")) std::reverse(days.begin(), days.end());
  s.WorkFileName = workFileName;
  bool workFileMade = false;
  try {
    s.OutFile.assign(s.WorkFileName);
    s.OutFile.rewrite();
    workFileMade = true;
    std::string workLine = code;
    workLine.resize(kPaddedCodeColumns, ' ');
    const std::size_t headLength = workLine.size();
    for (const HeadedDay& d : days) {
      workLine.resize(headLength);
      workLine += d.rest;
      s.OutFile.writeLine(workLine);
    }
    s.OutFile.close();
  } catch (...) {
    s.OutFile.closeQuietly();
    if (workFileMade) plat::deleteFile(s.WorkFileName);
    throw;
  }
  s.LineCount = static_cast<std::int32_t>(days.size());
  if (noDay > 0) {
    plat::showMessage("Left out " + std::to_string(noDay) + (noDay == 1 ? " line" : " lines") +
                      " of " + name + " that hold no day or repeat one.");
  }
  return true;
}
