#include "data/history_layouts.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "data/comma_fields.h"
#include "data/history_import_day.h"
#include "data/stock_file.h"
#include "data/stock_code.h"
#include "platform/runtime/ansi_text.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/memory_pages.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr std::size_t kCodeLength = 5;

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

// `field` without its double quotes and blanks; `keepInnerBlanks` keeps
// those between words ("03 Jun 2024", "2024-06-03 09:30"). A view of `field`
// itself when there is nothing to drop inside it, else of `scratch`.
std::string_view Clean(std::string_view field, bool keepInnerBlanks, std::string& scratch) {
  while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
  while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
  // A loop, not searches: a field is a few characters long.
  bool plain = true;
  for (const char c : field) {
    if (c == '"' || (!keepInnerBlanks && IsBlank(c))) {
      plain = false;
      break;
    }
  }
  if (plain) return field;
  scratch.clear();
  for (const char c : field) {
    if (c == '"') continue;
    if (IsBlank(c) && (!keepInnerBlanks || scratch.empty())) continue;
    scratch += c;
  }
  while (!scratch.empty() && IsBlank(scratch.back())) scratch.pop_back();
  return scratch;
}

std::string CleanField(std::string_view field, bool keepInnerBlanks) {
  std::string scratch;
  return std::string(Clean(field, keepInnerBlanks, scratch));
}

// A header's column name as compared: no quotes, no blanks, lower case.
std::string ColumnName(std::string_view field) {
  std::string name = CleanField(field, false);
  if (name.starts_with(plat::kByteOrderMark)) name.erase(0, plat::kByteOrderMark.size());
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

std::optional<DayNumber> MakeDayNumberDMY(int day, int month, int year) {
  return MakeDayNumber(year, month, day);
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

// The figure of a number field, or nothing where the field holds none
// (see CleanHistoryNumber); a view of the field itself or of `scratch`.
std::optional<std::string_view> NumberText(std::string_view field, bool decimalComma,
                                           std::string& scratch);

// A price: above 0 and within single precision; 0, less or nothing is a day
// of no trade. `text` is the figure as the work line takes it.
Figured ReadPrice(std::string_view field, bool decimalComma, std::string& scratch,
                  std::string_view& text, float& price) {
  double value = 0;
  const char* end = field.data() + field.size();
  // Most prices are plain decimals, taken as they stand.
  if (!decimalComma && !field.empty() &&
      plat::parseShortDecimalPrefix(field.data(), end, value) == end) {
    text = field;
  } else {
    const std::optional<std::string_view> figure = NumberText(field, decimalComma, scratch);
    if (!figure) return Figured::kNoFigure;
    if (figure->empty()) return Figured::kNoTrade;
    text = *figure;
    end = text.data() + text.size();
    if (plat::parseShortDecimalPrefix(text.data(), end, value) != end &&
        !plat::parseReal(text, value)) {
      return Figured::kNoFigure;
    }
  }
  if (value > FLT_MAX) return Figured::kNoFigure;
  price = static_cast<float>(value);
  return value > 0 ? Figured::kGood : Figured::kNoTrade;
}

// A volume: a whole number of shares that fits the stock line's reader;
// "1500.0" is read as 1500.
Figured ReadVolume(std::string_view field, bool decimalComma, std::string& scratch,
                   std::string_view& text, std::int32_t& volume) {
  std::int32_t whole = 0;
  // Most volumes are plain digits, and nine of them can't pass the 32 bits.
  if (field.size() <= 9 && AllDigits(field)) {
    volume = Figure(field);
    text = field;
    return volume > 0 ? Figured::kGood : Figured::kNoTrade;
  }
  const std::optional<std::string_view> figure = NumberText(field, decimalComma, scratch);
  if (!figure) return Figured::kNoFigure;
  if (figure->empty()) return Figured::kNoTrade;
  text = *figure;
  if (!plat::parseInteger(text, whole)) {
    double value = 0;
    if (!plat::parseReal(text, value) || value > INT32_MAX || value < INT32_MIN ||
        value != static_cast<double>(static_cast<std::int32_t>(value))) {
      return Figured::kNoFigure;
    }
    whole = static_cast<std::int32_t>(value);
    scratch = std::to_string(whole);
    text = scratch;
  }
  volume = whole;
  return whole > 0 ? Figured::kGood : Figured::kNoTrade;
}

// The code a history without a code column gives its days: its name without
// the extension, and without the blanks and quotes that no code holds.
std::string CodeFromName(std::string_view path) {
  return CleanField(plat::withoutExtension(plat::fileNameOf(path)), false);
}

std::string UpperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), Upper);
  return text;
}

// One day of the history: its date, its place in the history and where its
// work line, still without the code, stands in the text of all days.
struct HeadedDay {
  DayNumber day;
  std::uint32_t place;  // for "the first line wins"
  float high, low, close;  // as the stock line's reader takes them
  std::int32_t volume;
};

// Puts the days in date order and keeps each date once, from the line that
// came first in the history. Returns how many were dropped, or nothing when
// a day comes twice with other figures (an intraday file, two downloads of
// differing adjustment): which are the day's is not for the import to guess.
// `conflict` is then that day.
std::optional<std::size_t> OrderDays(std::vector<HeadedDay>& days, DayNumber& conflict) {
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
  const auto sameFigures = [](const HeadedDay& a, const HeadedDay& b) {
    return a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume;
  };
  const std::size_t before = days.size();
  std::size_t kept = 0;
  for (const HeadedDay& d : days) {
    if (kept > 0 && days[kept - 1].day == d.day) {
      if (!sameFigures(days[kept - 1], d)) {
        conflict = d.day;
        return std::nullopt;
      }
      // The reversal above put a repeated day's lines last first.
      if (d.place < days[kept - 1].place) days[kept - 1] = d;
      continue;
    }
    days[kept++] = d;
  }
  days.resize(kept);
  return before - kept;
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

HistoryTraits LearnTraits(const std::vector<std::string_view>& lines,
                          const HistoryColumns& columns, std::size_t needed) {
  HistoryTraits traits;
  std::vector<std::string_view> fields;
  for (const std::string_view line : lines) {
    // Most lines have neither slashes nor, outside semicolon files, commas
    // to learn from: they need no splitting here.
    const bool slashes = line.find('/') != std::string_view::npos;
    const bool commas = columns.separator == ';' && line.find(',') != std::string_view::npos;
    if (!slashes && !commas) continue;
    SplitHistoryFields(line, columns.separator, fields);
    if (fields.size() < needed) continue;
    if (fields[columns.date].find('/') != std::string_view::npos) {
      std::string scratch;
      int first = 0, second = 0, year = 0;
      if (SlashFigures(Clean(fields[columns.date], true, scratch), first, second, year)) {
        traits.slashDates = true;
        traits.slashes = LearnSlashOrder(traits.slashes, fields[columns.date]);
      }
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

// ParseHistoryDate of a field cleaned already.
std::optional<DayNumber> ParseCleanDate(std::string_view date, SlashOrder slashes);

// The length of "03Jun2024".
constexpr std::size_t kDayTextLength = 9;

// Writes "03Jun2024" for `day` at `out`: the date of every day's head.
void PutDayText(char* out, DayNumber day) {
  constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const int d = day % 100, m = day / 100 % 100, y = day / 10000;
  out[0] = static_cast<char>('0' + d / 10);
  out[1] = static_cast<char>('0' + d % 10);
  std::memcpy(out + 2, kMonths + 3 * (m - 1), 3);
  out[5] = static_cast<char>('0' + y / 1000);
  out[6] = static_cast<char>('0' + y / 100 % 10);
  out[7] = static_cast<char>('0' + y / 10 % 10);
  out[8] = static_cast<char>('0' + y % 10);
}

}  // namespace

void SplitHistoryFields(std::string_view line, char separator,
                        std::vector<std::string_view>& fields) {
  fields.clear();
  // One pass over the line's few characters costs less than a search for
  // each field; a quote met on the way starts the split again, with quotes.
  std::size_t start = 0;
  std::size_t i = 0;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == separator) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  if (i == line.size()) {
    fields.push_back(line.substr(start));
    return;
  }
  fields.clear();
  start = 0;
  bool quoted = false;
  for (i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == separator && !quoted) {
      fields.push_back(line.substr(start, i - start));
      start = i + 1;
    }
  }
  fields.push_back(line.substr(start));
}

namespace {

// For a line of names alone (two fields or more, no figure in any), which
// no data line is: the names of its fields that name no column the import
// knows, as written.
void NoteUnknownColumns(const std::vector<std::string_view>& fields, HeaderReading& reading) {
  if (fields.size() < 2) return;
  for (const std::string_view field : fields) {
    if (field.find_first_of("0123456789") != std::string_view::npos) return;
  }
  for (const std::string_view field : fields) {
    const std::string name = ColumnName(field);
    if (name.empty() ||
        IsOneOf(name, {"date", "datetime", "time", "day", "high", "low", "close", "last", "price",
                       "volume", "vol", "symbol", "ticker", "code", "open", "adjclose"})) {
      continue;
    }
    if (!reading.unknownColumns.empty()) reading.unknownColumns += ", ";
    reading.unknownColumns += CleanField(field, true);
  }
}

}  // namespace

HeaderReading ReadHistoryHeader(std::string_view line) {
  HeaderReading reading;
  // A quoted word beginning "St" heads the import's own layout, which skips
  // it; "Stock,Date,High,..." likewise: its lines begin with the code, and
  // there are no columns to map.
  if (line.starts_with("\"St")) return reading;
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

  if (ColumnName(fields[0]) == "stock") return reading;
  const int figures = (c.high != HistoryColumns::npos) + (c.low != HistoryColumns::npos) +
                      (c.close != HistoryColumns::npos) + (c.volume != HistoryColumns::npos);
  if (c.date == HistoryColumns::npos || figures == 0) {
    NoteUnknownColumns(fields, reading);
    return reading;
  }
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
  std::string scratch;
  return ParseCleanDate(Clean(field, true, scratch), slashes);
}

namespace {

std::optional<DayNumber> ParseCleanDate(std::string_view date, SlashOrder slashes) {
  // "2024-06-03", the form of nearly every download, at once.
  constexpr std::size_t kIsoLength = 10;
  if (date.size() == kIsoLength && date[4] == '-' && date[7] == '-' &&
      AllDigits(date.substr(0, 4)) && AllDigits(date.substr(5, 2)) && AllDigits(date.substr(8))) {
    return MakeDayNumberDMY(Figure(date.substr(8)), Figure(date.substr(5, 2)),
                            Figure(date.substr(0, 4)));
  }
  std::string_view parts[3];
  int first = 0, second = 0, year = 0;
  if (SlashFigures(date, first, second, year)) {
    if (slashes == SlashOrder::kDayFirst) return MakeDayNumberDMY(first, second, year);
    if (slashes == SlashOrder::kMonthFirst) return MakeDayNumberDMY(second, first, year);
    return std::nullopt;
  }
  if (date.size() == 8 && AllDigits(date)) {
    return MakeDayNumberDMY(Figure(date.substr(6)), Figure(date.substr(4, 2)), Figure(date.substr(0, 4)));
  }
  if (SplitThree(date, '.', parts) && IsDayOrMonth(parts[0]) && IsDayOrMonth(parts[1]) &&
      IsYear(parts[2])) {
    return MakeDayNumberDMY(Figure(parts[0]), Figure(parts[1]), Figure(parts[2]));
  }
  // "2024-06-03", perhaps with a time of day after it.
  if (date.size() >= 8 && IsYear(date.substr(0, 4)) && date[4] == '-') {
    const std::string_view ymd = date.substr(0, date.find_first_of(" T"));
    if (!SplitThree(ymd, '-', parts) || !IsDayOrMonth(parts[1]) || !IsDayOrMonth(parts[2])) {
      return std::nullopt;
    }
    return MakeDayNumberDMY(Figure(parts[2]), Figure(parts[1]), Figure(parts[0]));
  }
  // "03-Jun-2024", "03 Jun 2024", "03Jun2024": day, month name, year.
  char joined[16];
  std::size_t length = 0;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const char c = date[i];
    const bool between = i > 0 && i + 1 < date.size() && (c == '-' || c == ' ') &&
                         (IsLetter(date[i - 1]) != IsLetter(date[i + 1]));
    if (between) continue;
    if (length == sizeof joined) return std::nullopt;
    joined[length++] = c;
  }
  return ParseStockDate(std::string_view(joined, length));
}

std::optional<std::string_view> NumberText(std::string_view field, bool decimalComma,
                                           std::string& scratch) {
  const char point = decimalComma ? ',' : '.';
  const char group = decimalComma ? '.' : ',';
  // Most figures need no change at all.
  if (!decimalComma && std::none_of(field.begin(), field.end(), [](char c) {
        return c == '"' || c == ',' || IsBlank(c);
      })) {
    return field;
  }
  std::string cleaned;
  const std::string_view text = Clean(field, false, cleaned);
  scratch.clear();
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) scratch += text[i++];
  // The whole part: digits, grouped by threes when it has separators at all.
  std::size_t groupDigits = 0;
  bool grouped = false;
  for (; i < text.size() && (IsDigit(text[i]) || text[i] == group); ++i) {
    if (text[i] == group) {
      if (groupDigits == 0 || (grouped && groupDigits != 3) || groupDigits > 3) {
        return std::nullopt;
      }
      grouped = true;
      groupDigits = 0;
      continue;
    }
    ++groupDigits;
    scratch += text[i];
  }
  if (grouped && groupDigits != 3) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (text[i] == group) return std::nullopt;
    scratch += text[i] == point ? '.' : text[i];
  }
  return std::string_view(scratch);
}

}  // namespace

std::string CleanHistoryNumber(std::string_view field, bool decimalComma) {
  std::string scratch;
  return std::string(NumberText(field, decimalComma, scratch).value_or(""));
}

std::string HistoryDayText(DayNumber day) {
  std::string text(kDayTextLength, ' ');
  PutDayText(text.data(), day);
  return text;
}

namespace {

// The buffers of the last reading serve again: fresh ones of this size
// would each cost the system a page fault per page. A reading begun while
// this one shows its message takes new ones.
struct HeadedBuffers {
  std::vector<std::string_view> lines;
  std::vector<std::uint32_t> places;
  std::vector<HeadedDay> days;
};
thread_local HeadedBuffers spareBuffers;

struct LentBuffers {
  HeadedBuffers buffers = std::move(spareBuffers);
  LentBuffers() {
    buffers.lines.clear();
    buffers.places.clear();
    buffers.days.clear();
  }
  ~LentBuffers() { spareBuffers = std::move(buffers); }
};

// The header, the first line of `text` that the import would read as data,
// and in `rest` where the line after it begins.
std::string_view FindHeader(std::string_view text, std::size_t& rest) {
  rest = text.size();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = plat::findLineStop(text.data() + at, text.size() - at);
    std::string_view line = text.substr(at, n);
    at = at + n == text.size() ? text.size() : at + n + plat::lineEndLength(text, at + n);
    // Downloads joined into one file bring their marks along.
    if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
    if (!line.empty() && line[0] != ' ') {
      rest = at;
      return line;
    }
  }
  return {};
}

// How many fields a line needs to hold every column that the header names.
std::size_t FieldsNeeded(const HistoryColumns& columns) {
  std::size_t needed = 0;
  for (const std::size_t at :
       {columns.date, columns.high, columns.low, columns.close, columns.volume, columns.code}) {
    if (at != HistoryColumns::npos) needed = std::max(needed, at + 1);
  }
  return needed;
}

// What the days of a headed history are read with, and what they leave.
struct HeadedReading {
  const std::string& name;
  const HistoryColumns& columns;
  HistoryTraits traits;
  std::size_t needed;
  std::vector<HeadedDay>& days;
  std::string code;       // the code column's first value
  std::size_t noDay = 0;  // lines that hold no day
};

// What each field of a line up to the last one needed holds, for the
// quick reading of a plain line.
enum class FieldRole : std::uint8_t { kOther, kDate, kHigh, kLow, kClose, kVolume };

// The roles of the fields of a history without a code column and with
// decimal points, whose plain lines can be read in one pass; empty for any
// other.
std::vector<FieldRole> QuickRoles(const HistoryColumns& columns, std::size_t needed,
                                  bool decimalComma) {
  if (columns.code != HistoryColumns::npos || decimalComma) return {};
  std::vector<FieldRole> roles(needed, FieldRole::kOther);
  roles[columns.date] = FieldRole::kDate;
  roles[columns.high] = FieldRole::kHigh;
  roles[columns.low] = FieldRole::kLow;
  roles[columns.close] = FieldRole::kClose;
  roles[columns.volume] = FieldRole::kVolume;
  return roles;
}

// Whether `c` ends a field of a line read before its end is known: the
// separator, a line end or the text's end mark.
bool EndsQuickField(char c, char separator) {
  return c == separator || plat::isLineEnd(c) || c == plat::kEndOfTextChar;
}

// A price of digits with perhaps a point and decimals, above 0, from `p`
// to the field's end, which is returned; null for anything else.
const char* QuickPrice(const char* p, const char* end, char separator, float& price) {
  double value = 0;
  if (p == end || !IsDigit(*p)) return nullptr;
  const char* const after = plat::parseShortDecimalPrefix(p, end, value);
  if (after == nullptr || (after != end && !EndsQuickField(*after, separator)) || !(value > 0)) {
    return nullptr;
  }
  price = static_cast<float>(value);
  return after;
}

// The day of the ISO date "2024-06-03" at `p`, or kNoSuchDay where it is no
// date of that form or names no day: read from its characters, as every
// line's date is.
DayNumber QuickIsoDay(const char* p) {
  const auto digit = [](char c) { return static_cast<unsigned>(static_cast<unsigned char>(c) - '0'); };
  const unsigned y0 = digit(p[0]), y1 = digit(p[1]), y2 = digit(p[2]), y3 = digit(p[3]);
  const unsigned m0 = digit(p[5]), m1 = digit(p[6]), d0 = digit(p[8]), d1 = digit(p[9]);
  if (p[4] != '-' || p[7] != '-' || std::max({y0, y1, y2, y3, m0, m1, d0, d1}) > 9) {
    return kNoSuchDay;
  }
  return DayOfFigures(static_cast<int>(y0 * 1000 + y1 * 100 + y2 * 10 + y3),
                      static_cast<int>(m0 * 10 + m1), static_cast<int>(d0 * 10 + d1));
}

// Nearly every line of a download holds no quote among its needed fields,
// an ISO date and figures of digits: such a line, from `p` in a text that
// ends at `end`, is read here in one pass, each figure read as its field is
// crossed, into the day the general reading below would make of it; its end
// is not known before. Returns where its last needed field ends (at a
// separator, a line end, the end mark or `end`); null for any other line
// (and a day of no trade), which that reading takes. Fields split without
// regard to quotes as far as the first quote, which ends the quick reading.
const char* ReadQuickDay(const char* p, const char* end, char separator,
                         const std::vector<FieldRole>& roles, HeadedDay& d) {
  if (roles.empty()) return nullptr;
  for (std::size_t at = 0; at < roles.size(); ++at) {
    if (at > 0) {
      if (p == end || *p != separator) return nullptr;  // fewer fields than needed
      ++p;
    }
    switch (roles[at]) {
      case FieldRole::kOther:
        for (; p < end && !EndsQuickField(*p, separator); ++p) {
          if (*p == '"') return nullptr;
        }
        break;
      case FieldRole::kDate: {
        constexpr std::ptrdiff_t kIsoLength = 10;
        if (end - p < kIsoLength || (end - p > kIsoLength && !EndsQuickField(p[kIsoLength], separator))) {
          return nullptr;
        }
        const DayNumber day = QuickIsoDay(p);
        if (day == kNoSuchDay) return nullptr;
        d.day = day;
        p += kIsoLength;
        break;
      }
      case FieldRole::kHigh:
        if ((p = QuickPrice(p, end, separator, d.high)) == nullptr) return nullptr;
        break;
      case FieldRole::kLow:
        if ((p = QuickPrice(p, end, separator, d.low)) == nullptr) return nullptr;
        break;
      case FieldRole::kClose:
        if ((p = QuickPrice(p, end, separator, d.close)) == nullptr) return nullptr;
        break;
      case FieldRole::kVolume: {
        // Nine digits can't pass the 32 bits.
        constexpr int kDigits = 9;
        std::int32_t volume = 0;
        int digits = 0;
        for (; p < end && IsDigit(*p); ++p) {
          if (++digits > kDigits) return nullptr;
          volume = volume * 10 + (*p - '0');
        }
        if (volume == 0 || (p != end && !EndsQuickField(*p, separator))) return nullptr;
        d.volume = volume;
        break;
      }
    }
  }
  return p;
}

// ReadQuickDay of the line `line` alone.
bool ReadQuickLine(std::string_view line, char separator, const std::vector<FieldRole>& roles,
                   HeadedDay& d) {
  const char* const end = line.data() + line.size();
  const char* const stop = ReadQuickDay(line.data(), end, separator, roles, d);
  return stop != nullptr && (stop == end || *stop == separator);
}

// Reads the days of the lines of `text` from `at` that the quick reading
// takes straight into `buffers.days`, finding each line's end as it reads
// the line; the other lines go to `buffers.lines`, with their places in
// `buffers.places`, for the general reading once what they tell of the
// history is learnt. Without `roles` every line goes there, and its place
// is its index. `text` ends before any end mark.
void TakeQuickDays(std::string_view text, std::size_t at, char separator,
                   const std::vector<FieldRole>& roles, HeadedBuffers& buffers) {
  // Room for lines of 32 characters, as many as a download's.
  constexpr std::size_t kShortLine = 32;
  const std::size_t lines = (text.size() - at) / kShortLine;
  if (roles.empty()) {
    buffers.lines.reserve(lines);
  } else {
    buffers.days.reserve(lines);
  }
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + at;
  for (std::uint32_t place = 0; p < end; ++place) {
    HeadedDay quick{0, place, 0, 0, 0, 0};
    const char* stop = ReadQuickDay(p, end, separator, roles, quick);
    if (stop != nullptr) {
      buffers.days.push_back(quick);
      // Fields past the needed ones are not looked at.
      if (stop != end && !plat::isLineEnd(*stop)) {
        stop += plat::findLineStop(stop, static_cast<std::size_t>(end - stop));
      }
    } else {
      stop = p + plat::findLineStop(p, static_cast<std::size_t>(end - p));
      std::string_view line(p, static_cast<std::size_t>(stop - p));
      // Downloads joined into one file bring their marks along.
      if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
      if (!line.empty()) {
        buffers.lines.push_back(line);
        if (!roles.empty()) buffers.places.push_back(place);
      }
    }
    if (stop == end) break;
    p = stop + plat::lineEndLength(text, static_cast<std::size_t>(stop - begin));
  }
}

// Reads the days of `lines`, whose places in the history are `places` (or
// their indexes, where `places` is empty), into reading.days; counts the
// lines that hold no day.
void ReadHeadedDays(const std::vector<std::string_view>& lines,
                    const std::vector<std::uint32_t>& places, HeadedReading& reading) {
  const HistoryColumns& columns = reading.columns;
  const bool comma = reading.traits.decimalComma;
  const std::vector<FieldRole> roles = QuickRoles(columns, reading.needed, comma);
  std::vector<std::string_view> fields;
  std::string scratch[5];
  std::string_view figures[4];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const auto place = static_cast<std::uint32_t>(places.empty() ? i : places[i]);
    if (line.empty()) continue;
    HeadedDay quick{0, place, 0, 0, 0, 0};
    if (ReadQuickLine(line, columns.separator, roles, quick)) {
      reading.days.push_back(quick);
      continue;
    }
    SplitHistoryFields(line, columns.separator, fields);
    std::optional<DayNumber> day;
    if (fields.size() >= reading.needed) {
      day = ParseCleanDate(Clean(fields[columns.date], true, scratch[4]), reading.traits.slashes);
    }
    if (!day) {
      ++reading.noDay;
      continue;
    }
    HeadedDay d{*day, place, 0, 0, 0, 0};
    const Figured figured[] = {
        ReadPrice(fields[columns.high], comma, scratch[0], figures[0], d.high),
        ReadPrice(fields[columns.low], comma, scratch[1], figures[1], d.low),
        ReadPrice(fields[columns.close], comma, scratch[2], figures[2], d.close),
        ReadVolume(fields[columns.volume], comma, scratch[3], figures[3], d.volume)};
    if (std::find(std::begin(figured), std::end(figured), Figured::kNoFigure) !=
        std::end(figured)) {
      ++reading.noDay;
      continue;
    }
    if (columns.code != HistoryColumns::npos) {
      const std::string lineCode = UpperCased(CleanField(fields[columns.code], false));
      if (!lineCode.empty() && reading.code.empty()) reading.code = lineCode;
      if (!lineCode.empty() && lineCode != reading.code) {
        Refuse(reading.name + " holds the prices of more than one stock (" + reading.code +
               " and " + lineCode + "); nothing was imported.");
      }
    }
    if (std::find(std::begin(figured), std::end(figured), Figured::kNoTrade) !=
        std::end(figured)) {
      continue;  // no trade that day, left out as every history's are
    }
    reading.days.push_back(d);
  }
}

// The code of the history's days: the code column's value, else the
// history's name without its extension; upper-cased and cut to its width.
std::string StockCodeOf(const State& s, const HeadedReading& reading) {
  std::string code = reading.code.empty() ? CodeFromName(s.CurrentFileName) : reading.code;
  // At the start of a new stock file a mark would be taken for the file's
  // own, and the first day would no longer read.
  while (code.starts_with(plat::kByteOrderMark)) code.erase(0, plat::kByteOrderMark.size());
  if (reading.code.empty()) {
    // The name is the disk's, in UTF-8 as a rule; the stock file's text is
    // code page 1252, a byte a character, so the code is cut by characters
    // and upper-cased as letters.
    const std::optional<std::string> ansi = plat::nameInAnsi(code, kCodeLength);
    if (!ansi) {
      Refuse("The name of " + reading.name +
             " gives a code with letters that a stock file can't hold (only those of code page "
             "1252); nothing was imported. Rename the file after its stock code.");
    }
    code = *ansi;
    std::transform(code.begin(), code.end(), code.begin(), plat::ansiUpper);
  }
  code.resize(std::min(code.size(), kCodeLength));
  if (!IsSafeStockCode(code)) {
    Refuse("The code \"" + code + "\" of " + reading.name +
           " can't name a stock; nothing was imported.");
  }
  return code;
}

// Hands the days over to `work` under `code`, each with the stock line that
// its work line ("CODE   03Jun2024  high  low  close  volume") would give,
// made from the figures as read, in the order the import then turns round:
// it turns its days round when histories are set to come newest day first,
// and these days are in order already, so they go the other way then.
void HandOverDays(State& s, const std::string& code, std::vector<HeadedDay>& days,
                  WorkDays& work) {
  if (plat::equalsIgnoringCase(s.ReverseOption, "reverse")) std::reverse(days.begin(), days.end());
  std::string head = code;
  head.resize(kPaddedCodeColumns + kDayTextLength, ' ');
  // Room for the longest usual line (prices below 10,000, a volume of ten
  // digits): only what the lines fill is taken from the system, and they
  // are not moved as they come (which would hold them twice for a moment).
  constexpr std::size_t kLongestUsualLine = 56;
  work.lines.reserve(work.lines.size() + days.size() * kLongestUsualLine);
  work.days.reserve(work.days.size() + days.size());
  // The days done are given back a megabyte at a time as their stock lines
  // are made, so that a long history's days and lines are not held at once.
  constexpr std::size_t kDaysGivenBack = (std::size_t{1} << 20) / sizeof(HeadedDay);
  const HeadedDay* givenBackTo = days.data();
  for (const HeadedDay& d : days) {
    PutDayText(head.data() + kPaddedCodeColumns, d.day);
    AddTradingDay(work, head, d.high, d.low, d.close, d.volume);
    // Dated as the days' order reads a head, so that it needs no pass of
    // its own.
    if (work.datedDays > 0) {
      work.rising = work.rising && d.day > work.lastDay;
      work.falling = work.falling && d.day < work.lastDay;
    }
    work.lastDay = d.day;
    ++work.datedDays;
    if (&d - givenBackTo == static_cast<std::ptrdiff_t>(kDaysGivenBack)) {
      plat::giveBackPages(givenBackTo, &d);
      givenBackTo = &d;
    }
  }
  s.LineCount = static_cast<std::int32_t>(days.size());
}

}  // namespace

void ReadHeadedHistory(State& s, std::string& bytes, WorkDays& work) {
  const std::string name(plat::fileNameOf(s.CurrentFileName));
  LentBuffers lent;
  std::vector<std::string_view>& lines = lent.buffers.lines;
  const std::string_view text = std::string_view(bytes).substr(0, bytes.find(plat::kEndOfTextChar));
  std::size_t rest = 0;
  const HeaderReading header = ReadHistoryHeader(FindHeader(text, rest));
  if (!header.headed) return;
  if (!header.missing.empty()) {
    Refuse("The header of " + name + " names no column for " + header.missing +
           "; nothing was imported.");
  }
  const std::size_t needed = FieldsNeeded(header.columns);
  // A line that the quick reading takes tells nothing of slash dates or
  // decimal commas; only a semicolon file's figures may hold a decimal
  // comma, which its other lines tell first.
  const bool quickFirst = header.columns.separator != ';';
  TakeQuickDays(text, rest, header.columns.separator,
                quickFirst ? QuickRoles(header.columns, needed, false) : std::vector<FieldRole>(),
                lent.buffers);
  const HistoryTraits traits = LearnTraits(lines, header.columns, needed);
  if (traits.slashDates && traits.slashes != SlashOrder::kDayFirst &&
      traits.slashes != SlashOrder::kMonthFirst) {
    Refuse("Day and month can't be told apart in the dates of " + name +
           "; nothing was imported.");
  }

  HeadedReading reading{name, header.columns, traits, needed, lent.buffers.days, {}, 0};
  reading.days.reserve(reading.days.size() + lines.size());
  ReadHeadedDays(lines, lent.buffers.places, reading);
  // The text is no longer looked at: a long one goes before the stock lines
  // are made, so that the two are not held at once.
  constexpr std::size_t kLongText = std::size_t{1} << 20;
  if (bytes.size() > kLongText) {
    std::string().swap(bytes);
    std::vector<std::string_view>().swap(lines);
    std::vector<std::uint32_t>().swap(lent.buffers.places);
  }
  const std::string code = StockCodeOf(s, reading);
  DayNumber conflict = 0;
  const std::optional<std::size_t> repeated = OrderDays(reading.days, conflict);
  if (!repeated) {
    Refuse(name + " gives the day " + HistoryDayText(conflict) +
           " twice with different figures; nothing was imported.");
  }
  const std::size_t noDay = reading.noDay + *repeated;
  HandOverDays(s, code, reading.days, work);
  if (noDay > 0) {
    plat::showMessage("Left out " + std::to_string(noDay) + (noDay == 1 ? " line" : " lines") +
                      " of " + name + " that hold no day or repeat one.");
  }
}
