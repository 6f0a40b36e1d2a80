#include "data/history_import.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "data/append_journal.h"
#include "data/damaged_files.h"
#include "data/history_layouts.h"
#include "data/stock_date.h"
#include "data/stock_file.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr std::size_t kPaddedCodeColumns = 7;


// Where the file name begins in a path.
std::size_t NameStart(std::string_view path) {
  const std::size_t slash = path.rfind(plat::kPathSeparator);
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Temporary files get short names of their own: a name made by adding to a
// long history name would pass the file system's limit, and one made from the
// history's name could be the history's own ("x.x").
constexpr const char* kTempNamePattern = "zh%d.$$$";

std::string_view BareName(std::string_view path) { return path.substr(NameStart(path)); }

// The `which`-th (from 0) temporary name, in the history's folder, that is
// neither the history's nor the stock file's name in any letter case.
std::string ImportTempFileName(const State& s, int which) {
  const std::string_view history = s.CurrentFileName;
  const std::string_view folder = history.substr(0, NameStart(history));
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, kTempNamePattern, n);
    if (plat::equalsIgnoringCase(name, BareName(history)) ||
        plat::equalsIgnoringCase(name, BareName(s.StockFileName))) {
      continue;
    }
    if (which-- == 0) return std::string(folder) + name;
  }
}

// Rethrows the error being handled, naming the stock file where it names
// one of the import's temporary files (a lane's among them): the user knows
// the history and the stock file, not the files an import makes on its way.
// A folder in the stock file's place is named as one.
[[noreturn]] void RethrowNamingStockFile(const State& s) {
  try {
    throw;
  } catch (const plat::InOutError& error) {
    const std::string_view failed = BareName(error.fileName());
    for (int which = 0; which <= kBatchLanes; ++which) {
      const std::string temp(BareName(ImportTempFileName(s, which)));
      if (failed == temp || failed == temp + ".~new") {
        if (plat::directoryExists(s.StockFileName)) throw plat::InOutError::folder(s.StockFileName);
        throw plat::InOutError(error.code(), s.StockFileName);
      }
    }
    throw;
  }
}

// Undoes the journalled run after a failure. When even that fails, the note
// stays and the next start or click undoes the run.
void RollBackQuietly(const std::string& folder) noexcept {
  try {
    RollBackAppendJournal(folder);
  } catch (...) {
  }
}

// Files are left closed whatever happens, so the next handler finds them so.
void CloseSharedFiles(State& s) noexcept {
  s.InFile.closeQuietly();
  s.OutFile.closeQuietly();
}

void DeleteOrRaise(const std::string& name) {
  if (!plat::deleteFile(name)) {
    throw plat::InOutError(plat::fileExists(name) ? plat::kAccessDenied : plat::kFileNotFound,
                           name);
  }
}

// ReformatCommaLine into `fields`, which keeps its storage from line to line.
void ReformatCommaLineInto(std::string_view line, CommaThreshold threshold, std::string& fields) {
  const std::size_t padBelow = static_cast<std::size_t>(threshold);
  fields.clear();
  fields.reserve(line.size() + kPaddedCodeColumns);
  std::size_t i = 0;
  while (i < line.size()) {
    // Ordinary characters go over in runs; histories have few quotes.
    std::size_t stop = i;
    while (stop < line.size() && line[stop] != '"' && line[stop] != ' ' && line[stop] != ',') {
      ++stop;
    }
    fields.append(line, i, stop - i);
    if (stop == line.size()) break;
    if (line[stop] == ',') {
      if (fields.size() < padBelow) {
        fields.resize(kPaddedCodeColumns, ' ');
      } else {
        fields += "  ";
      }
    }
    i = stop + 1;
  }
  // Byte order marks quoted as fields of their own would otherwise begin the
  // line, and at the start of a new stock file readers take it for the
  // file's mark, so that a repeated import no longer finds the day.
  while (fields.starts_with(plat::kByteOrderMark)) fields.erase(0, plat::kByteOrderMark.size());
}

bool IsReverseOption(std::string_view option) {
  return plat::equalsIgnoringCase(option, "reverse");
}

// One data line of the history as the import reads it, in the order the
// stock file takes the lines (turned round under the reverse option): the
// head it reads, whether its numbers read, and for a trading day (all four
// above 0) where its stock line stands in WorkDays::lines.
struct WorkDay {
  static constexpr std::size_t kHeadCapacity = 16;
  // The head's characters are written before they are read (headLength of
  // them): a day made for each of a market's lines is not zeroed first.
  WorkDay() {}

  char head[kHeadCapacity];
  std::uint8_t headLength = 0;
  bool faulty = false;
  bool trading = false;
  std::size_t offset = 0;  // of its stock line, CR LF included
  std::size_t length = 0;

  std::string_view headText() const { return std::string_view(head, headLength); }
};

// The history's days, read once and held in memory: every later step (the
// check for a price line, the match against the stock file, the writing)
// works from here.
struct WorkDays {
  std::vector<WorkDay> days;
  std::string lines;  // the trading days' stock lines, in the order read
  bool anyTrading = false;

  std::string_view line(const WorkDay& day) const {
    return std::string_view(lines).substr(day.offset, day.length);
  }

  // The stock line of a trading day read as `head` and its numbers.
  void addTradingDay(WorkDay& day) {
    day.trading = true;
    day.length = lines.size() - day.offset;
    anyTrading = true;
  }
};

WorkDay& AddDay(WorkDays& work, std::string_view head) {
  WorkDay& day = work.days.emplace_back();
  day.headLength = static_cast<std::uint8_t>(std::min(head.size(), WorkDay::kHeadCapacity));
  std::memcpy(day.head, head.data(), day.headLength);
  day.offset = work.lines.size();
  return day;
}

// A work line ("CODE   02Jan2004  high  low  close  volume") read as the
// stock file's readers read a line.
bool TakePlainWorkLine(std::string_view line, WorkDays& work);

void TakeWorkLine(std::string_view line, WorkDays& work) {
  if (TakePlainWorkLine(line, work)) return;
  StockLineFields fields;
  if (!ParseFixedWidthStockLine(line, fields) && !ParseStockLine(line, fields)) {
    // The readers take the head up to the line's end and stop at the faulty
    // number.
    AddDay(work, line.substr(0, WorkDay::kHeadCapacity)).faulty = true;
    return;
  }
  WorkDay& day = AddDay(work, fields.head);
  if (!(fields.high > 0 && fields.low > 0 && fields.close > 0 && fields.volume > 0)) return;
  AppendStockLine(work.lines, fields.head, fields.high, fields.low, fields.close, fields.volume);
  work.lines += "\r\n";
  work.addTradingDay(day);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A price of the plain form, by its whole part and its thousandths: kept
// apart, the writer's digits need no division.
struct PlainPrice {
  std::int32_t whole;
  std::int32_t thousandths;
  bool positive() const { return (whole | thousandths) != 0; }
};

// A price of the plain form: one to four whole digits and up to three
// decimals, below 8192; `p` moves past it.
bool TakePlainPrice(const char*& p, const char* end, PlainPrice& price) {
  constexpr int kWholeDigits = 4;
  constexpr std::int32_t kBelow = 8192;
  std::int32_t whole = 0;
  int digits = 0;
  for (; p < end && IsDigit(*p); ++p, ++digits) {
    if (digits == kWholeDigits) return false;
    whole = whole * 10 + (*p - '0');
  }
  if (digits == 0) return false;
  std::int32_t part = 0;
  if (p < end && *p == '.') {
    ++p;
    int decimals = 0;
    for (; p < end && IsDigit(*p) && decimals < 3; ++p, ++decimals) part = part * 10 + (*p - '0');
    if (decimals == 0) return false;
    for (; decimals < 3; ++decimals) part *= 10;
  }
  price = {whole, part};
  return whole < kBelow;
}

// A volume of the plain form: digits that run from `p` to `end`, within 32
// bits; -1 for anything else.
std::int64_t TakePlainVolume(const char* p, const char* end) {
  std::int64_t volume = 0;
  const char* const start = p;
  for (; p < end && IsDigit(*p); ++p) {
    volume = volume * 10 + (*p - '0');
    if (volume > std::numeric_limits<std::int32_t>::max()) return -1;
  }
  return p == start || p != end ? -1 : volume;
}

// The three digits of each number below 1000, for the prices' decimals.
struct ThreeDigits {
  char digits[1000][3];
  constexpr ThreeDigits() : digits() {
    for (int i = 0; i < 1000; ++i) {
      digits[i][0] = static_cast<char>('0' + i / 100);
      digits[i][1] = static_cast<char>('0' + i / 10 % 10);
      digits[i][2] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr ThreeDigits kThreeDigits;

// The blank before a price below 1000 and its whole part, right-aligned in
// three characters, as the writer puts them: "   5", "  12", " 123".
struct WholeFields {
  char text[1000][4];
  constexpr WholeFields() : text() {
    for (int i = 0; i < 1000; ++i) {
      text[i][0] = ' ';
      text[i][1] = i >= 100 ? static_cast<char>('0' + i / 100) : ' ';
      text[i][2] = i >= 10 ? static_cast<char>('0' + i / 10 % 10) : ' ';
      text[i][3] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr WholeFields kWholeFields;

// A price below 8192 in the writer's layout at `out`: one blank, then
// blanks to 7 characters, the whole part, the point and three decimals;
// returns the end.
char* PutPlainPrice(char* out, const PlainPrice& price) {
  if (price.whole >= 1000) {
    *out++ = ' ';
    *out++ = static_cast<char>('0' + price.whole / 1000);
    std::memcpy(out, kThreeDigits.digits[price.whole % 1000], 3);
    out += 3;
  } else {
    std::memcpy(out, kWholeFields.text[price.whole], 4);
    out += 4;
  }
  *out++ = '.';
  std::memcpy(out, kThreeDigits.digits[price.thousandths], 3);
  return out + 3;
}

// Adds the day whose head `putHead` writes (16 characters) and whose
// prices, below 8192, and volume stand parsed; a trading day (all four
// above 0) gets its stock line, written in place from the prices' own
// digits and the volume's digits [volumeText, volumeEnd).
template <class PutHead>
void AddPlainDay(WorkDays& work, PutHead putHead, const PlainPrice (&prices)[3],
                 std::int64_t volume, const char* volumeText, const char* volumeEnd) {
  WorkDay& day = work.days.emplace_back();
  day.headLength = WorkDay::kHeadCapacity;
  day.offset = work.lines.size();
  putHead(day.head);
  if (!prices[0].positive() || !prices[1].positive() || !prices[2].positive() || volume <= 0) {
    return;
  }
  // Head, three prices of up to 8 characters after a blank, two blanks, up
  // to ten digits and CR LF, written in place.
  constexpr std::size_t kLongestLine = WorkDay::kHeadCapacity + 3 * 9 + 2 + 10 + 2;
  std::string& lines = work.lines;
  lines.resize(day.offset + kLongestLine);
  char* const text = lines.data() + day.offset;
  putHead(text);
  char* out = text + WorkDay::kHeadCapacity;
  for (const PlainPrice& price : prices) out = PutPlainPrice(out, price);
  *out++ = ' ';
  *out++ = ' ';
  const char* digits = volumeText;
  while (*digits == '0') ++digits;
  for (; digits < volumeEnd; ++digits) *out++ = *digits;
  *out++ = '\r';
  *out++ = '\n';
  lines.resize(day.offset + static_cast<std::size_t>(out - text));
  work.addTradingDay(day);
}

// Nearly every history line has the plain form "CODE,02 Jan 2004,12.34,
// 12.1,12.2,1234567": a code of letters, digits and points that the padding
// takes, a date of two digits, three letters and four digits, prices of up
// to four whole digits below 8192 with up to three decimals, and a volume
// of digits that ends the line. Such a line is taken here in one pass,
// adding exactly what re-formatting and reading it as a work line would
// add: in single precision a price below 8192 lies within a quarter of a
// thousandth of its decimal, so the price written is its own digits. Any
// other line gives false and is read the general way.
bool TakePlainHistoryLine(std::string_view line, WorkDays& work) {
  const char* p = line.data();
  const char* const end = p + line.size();
  const char* q = p;
  while (q < end && (IsDigit(*q) || IsLetter(*q) || *q == '.')) ++q;
  const std::size_t codeLength = static_cast<std::size_t>(q - p);
  if (codeLength == 0 || codeLength >= kPaddedCodeColumns) return false;
  // ",02 Jan 2004,"
  constexpr std::ptrdiff_t kDateField = 13;
  if (end - q < kDateField || q[0] != ',' || !IsDigit(q[1]) || !IsDigit(q[2]) || q[3] != ' ' ||
      !IsLetter(q[4]) || !IsLetter(q[5]) || !IsLetter(q[6]) || q[7] != ' ' || !IsDigit(q[8]) ||
      !IsDigit(q[9]) || !IsDigit(q[10]) || !IsDigit(q[11]) || q[12] != ',') {
    return false;
  }
  const char* r = q + kDateField;
  PlainPrice prices[3];
  for (PlainPrice& price : prices) {
    if (!TakePlainPrice(r, end, price) || r == end || *r != ',') return false;
    ++r;
  }
  const char* const volumeText = r;
  const std::int64_t volume = TakePlainVolume(r, end);
  if (volume < 0) return false;

  // The head "CODE   02Jan2004", made where it is kept and, for a trading
  // day, where its stock line begins: each written from the history's own
  // characters, as a copy of characters just written would wait for them.
  const auto putHead = [&](char* head) {
    std::memset(head, ' ', kPaddedCodeColumns);
    for (std::size_t i = 0; i < codeLength; ++i) head[i] = p[i];
    char* date = head + kPaddedCodeColumns;
    date[0] = q[1];
    date[1] = q[2];
    std::memcpy(date + 2, q + 4, 3);
    std::memcpy(date + 5, q + 8, 4);
  };
  AddPlainDay(work, putHead, prices, volume, volumeText, end);
  return true;
}

// A work line of the plain form "CODE   02Jan2004  12.34  12.1  12.2
// 1234567": after the head of 16 characters, blanks, prices as
// TakePlainPrice takes them, each ended by a blank, and a volume of digits
// that ends the line. Taken here as TakeWorkLine's readers would take it
// (see TakePlainHistoryLine); any other line gives false.
bool TakePlainWorkLine(std::string_view line, WorkDays& work) {
  constexpr std::size_t kHead = WorkDay::kHeadCapacity;
  if (line.size() <= kHead) return false;
  const char* r = line.data() + kHead;
  const char* const end = line.data() + line.size();
  PlainPrice prices[3];
  for (PlainPrice& price : prices) {
    if (*r != ' ') return false;
    while (r < end && *r == ' ') ++r;
    if (!TakePlainPrice(r, end, price) || r == end) return false;
  }
  if (*r != ' ') return false;
  while (r < end && *r == ' ') ++r;
  const char* const volumeText = r;
  const std::int64_t volume = TakePlainVolume(r, end);
  if (volume < 0) return false;
  AddPlainDay(work, [&](char* head) { std::memcpy(head, line.data(), kHead); }, prices, volume,
              volumeText, end);
  return true;
}

// A line of the history as the import takes it: a byte order mark at its
// start goes (downloads joined into one file bring their marks along);
// empty lines, lines beginning with a blank and quoted headers such as
// "Stock" are no data; every other line is re-formatted into a work line.
void TakeHistoryLine(State& s, std::string_view line, WorkDays& work) {
  if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
  if (line.empty() || line[0] == ' ' || line.starts_with("\"St")) return;
  ++s.LineCount;
  if (TakePlainHistoryLine(line, work)) return;
  ReformatCommaLineInto(line, CommaThreshold::kHistory, s.FieldBuffer);
  TakeWorkLine(s.FieldBuffer, work);
}

// Reads the history CurrentFileName, whose bytes are `bytes`, into `work`
// and sets LineCount, its lines turned round under the reverse option. A
// history whose header names its columns goes through its own reader, which
// hands over its days as work lines.
void ReadHistoryDays(State& s, std::string_view bytes, WorkDays& work) {
  s.LineCount = 0;
  s.WorkFileName.clear();
  // The header is the first line that the import would read as data.
  std::string_view first;
  plat::forEachTextLine(bytes, [&](std::string_view line) {
    if (line.starts_with(plat::kByteOrderMark)) line.remove_prefix(plat::kByteOrderMark.size());
    if (!line.empty() && line[0] != ' ') first = line;
    return first.empty();
  });
  if (ReadHistoryHeader(first).headed) {
    ReadHeadedHistory(s, bytes, [&](std::string_view line) { TakeWorkLine(line, work); });
  } else {
    // Room for the days of a history of the usual line length, so that
    // nothing is moved as they come.
    constexpr std::size_t kShortestLine = 32;
    work.lines.reserve(bytes.size() + bytes.size() / 8);
    work.days.reserve(bytes.size() / kShortestLine);
    plat::forEachTextLine(bytes, [&](std::string_view line) {
      TakeHistoryLine(s, line, work);
      return true;
    });
  }
  if (IsReverseOption(s.ReverseOption)) std::reverse(work.days.begin(), work.days.end());
}

// Shows each faulty line as the readers report it, with the number of lines
// read well before it.
void ShowFaultyLines(const WorkDays& work) {
  plat::FaultMessages faults;
  std::int32_t readWell = 0;
  for (const WorkDay& day : work.days) {
    if (!day.faulty) {
      ++readWell;
      continue;
    }
    const std::string head(day.headText());
    faults.show("A faulty found in line: " + head + " " + plat::intToStr(readWell),
                plat::firstWord(head));
  }
  faults.finish();
}

// The stock lines of the days that `wanted` marks (all trading days when it
// is empty), in their order.
std::string WantedLines(const WorkDays& work, const std::vector<bool>& wanted) {
  std::string text;
  if (wanted.empty()) text.reserve(work.lines.size());
  for (std::size_t i = 0; i < work.days.size(); ++i) {
    const WorkDay& day = work.days[i];
    if (day.trading && (wanted.empty() || wanted[i])) text.append(work.line(day));
  }
  return text;
}

// What the stock file holds: the head of its last whole line (a faulty or
// empty line at the end is no stored day to match) and the day of every line.
struct StoredDays {
  bool any = false;
  std::string newestHead;
  std::vector<DayNumber> days;  // sorted
  bool datesKnown = true;       // every line reads, its date included
};

StoredDays ReadStoredDays(State& s) {
  StoredDays stored;
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  while (!s.InFile.eof()) {
    bool whole = true;
    try {
      ReadStockLineWholeHead(s);
    } catch (const plat::InOutError& error) {
      if (error.code() != plat::kInvalidNumericInput) throw;
      whole = false;
    }
    // A line that does not read holds no day that the history could skip.
    const std::optional<DayNumber> day = StockLineDay(s.LineHead.str());
    if (day && whole) {
      stored.days.push_back(*day);
    } else {
      stored.datesKnown = false;
    }
    if (!whole) continue;
    stored.newestHead = s.LineHead.str();
    stored.any = true;
  }
  s.InFile.close();
  std::sort(stored.days.begin(), stored.days.end());
  return stored;
}

// The days to add, by their place in WorkDays::days, and whether they can
// simply be appended: the days after the last one whose head is the newest
// stored head (all of them when none is), as ever, where that adds exactly
// the days the stock file lacks. Where the dates tell otherwise (the newest
// stored day is not in the history, days older than it are missing, the
// history repeats a day or is out of order), every trading day whose date
// is not stored is taken once, its first line winning, and `inOrder` says
// whether they still come after the newest stored day in rising order.
// Where a date does not read, the days after the match are taken, as ever.
struct WorkSelection {
  std::vector<bool> wanted;  // by place
  std::vector<DayNumber> dayOf;  // by place, for the wanted ones
  bool inOrder = true;
  std::int32_t count = 0;
};

WorkSelection SelectWorkDays(const WorkDays& work, const StoredDays& stored) {
  const std::size_t n = work.days.size();
  std::size_t match = 0;  // places before this one are matched
  bool datesKnown = stored.datesKnown;
  WorkSelection selection;
  selection.wanted.assign(n, false);
  selection.dayOf.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const WorkDay& day = work.days[i];
    if (stored.any && day.headText() == stored.newestHead) match = i + 1;
    if (!day.trading) continue;
    const std::optional<DayNumber> number = StockLineDay(day.headText());
    if (!number) datesKnown = false;
    selection.dayOf[i] = number.value_or(0);
  }
  if (!datesKnown) {
    for (std::size_t i = match; i < n; ++i) {
      if (!work.days[i].trading) continue;
      selection.wanted[i] = true;
      ++selection.count;
    }
    return selection;
  }
  std::unordered_set<DayNumber> taken;
  DayNumber last = stored.days.empty() ? 0 : stored.days.back();
  for (std::size_t i = 0; i < n; ++i) {
    if (!work.days[i].trading) continue;
    const DayNumber day = selection.dayOf[i];
    if (std::binary_search(stored.days.begin(), stored.days.end(), day) ||
        !taken.insert(day).second) {
      continue;
    }
    selection.wanted[i] = true;
    ++selection.count;
    if (day <= last) selection.inOrder = false;
    last = std::max(last, day);
  }
  return selection;
}

// Writes the merged stock file to `out`: every stored line as it stands, in
// its place, and the selected days each before the first stored day later
// than it, so that the days come oldest first.
void WriteMergedStockFile(State& s, const WorkDays& work, const WorkSelection& selection,
                          plat::SaveFile& out) {
  std::vector<std::pair<DayNumber, std::string_view>> added;
  added.reserve(static_cast<std::size_t>(selection.count));
  for (std::size_t i = 0; i < work.days.size(); ++i) {
    if (!selection.wanted[i]) continue;
    std::string_view line = work.line(work.days[i]);
    line.remove_suffix(2);  // its CR LF
    added.emplace_back(selection.dayOf[i], line);
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  auto next = added.begin();
  s.InFile.assign(s.StockFileName);
  s.InFile.reset();
  std::string line;
  while (!s.InFile.eof()) {
    s.InFile.readLine(line);
    const DayNumber day = StockLineDay(line).value_or(0);
    for (; next != added.end() && next->first < day; ++next) out.writeLine(next->second);
    out.writeLine(line);
  }
  for (; next != added.end(); ++next) out.writeLine(next->second);
  s.InFile.close();
}

// Replaces the stock file with one that holds its stored lines and the
// selected days in date order, saved whole, so the stock file is always
// either the old one or the merged one; once the merged file is whole the
// run's note no longer cuts the stock file back (it would cut into the
// merged days) but only removes the temporary files.
void MergeNewDays(State& s, const WorkDays& work, const WorkSelection& selection) {
  const std::string fresh = ImportTempFileName(s, 1);
  const std::string_view history = s.CurrentFileName;
  const std::string folder(history.substr(0, NameStart(history)));
  const std::string workName = ImportTempFileName(s, 0);
  plat::SaveFile out;
  try {
    out.open(s.StockFileName, {.scratchName = fresh});
    WriteMergedStockFile(s, work, selection, out);
    out.commit({.replace = true, .flush = true}, [&] {
      BeginAppendJournal(folder, s.CurrentFileName, {}, {workName, workName + ".~new", fresh});
    });
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
}

// Writes the stock line of every trading day of `work` to `out`, oldest
// first.
void WriteAllTradingDays(State& s, const WorkDays& work, plat::SaveFile& out) {
  if (IsReverseOption(s.ReverseOption)) {
    out.write(WantedLines(work, {}));
  } else {
    // Read in order, the lines stand as the file takes them.
    out.write(work.lines);
  }
}

// Makes the stock file StockFileName, which does not exist yet, of every
// trading day, saved whole under the scratch name `fresh` (which the run's
// note removes after a kill) and flushed with its folder's list of names
// (unless `flush` is false: a batch flushes once for all). With `asNamed` (a
// lane's), both names are taken as written: the batch found neither in any
// other spelling. So the stock file is there whole or not at all, whatever
// cuts the run short, and a repeated import finds it so.
void WriteNewStockFile(State& s, const WorkDays& work, bool flush, const std::string& fresh,
                       bool asNamed) {
  ShowFaultyLines(work);
  plat::SaveFile out;
  try {
    out.open(s.StockFileName, {.scratchName = fresh, .exactNames = asNamed});
    WriteAllTradingDays(s, work, out);
    out.commit({.replace = false, .flush = flush});
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
}

// Adds to the existing stock file the days that it lacks (see
// SelectWorkDays): appended, or merged in date order.
AddedDays AppendNewDays(State& s, const WorkDays& work) {
  WorkSelection selection;
  try {
    RepairStockFileEnd(s, s.StockFileName);
    const StoredDays stored = ReadStoredDays(s);
    if (stored.any) s.LineBuffer = stored.newestHead;
    selection = SelectWorkDays(work, stored);
  } catch (...) {
    CloseSharedFiles(s);
    throw;
  }
  ShowFaultyLines(work);
  if (!selection.inOrder) {
    // A stock file that is a link to a file elsewhere is the user's
    // arrangement: the merged file would replace the link, not its target.
    if (plat::entryKind(s.StockFileName) == plat::EntryKind::Link) {
      plat::showMessage(std::string(BareName(s.StockFileName)) +
                        " is a link to another file, and days of the history would have to go "
                        "between its stored days: nothing was stored, and the history stays.");
      return {0, false, true};
    }
    MergeNewDays(s, work, selection);
    return {selection.count, true};
  }

  s.OutFile.assign(s.StockFileName);
  s.OutFile.append();
  ShowMovedAside(s.OutFile);
  try {
    s.OutFile.write(WantedLines(work, selection.wanted));
    s.OutFile.close();
  } catch (...) {
    // Cut back to where the stored days ended, so that the stock file never
    // ends in part of a line.
    s.OutFile.discardAppended();
    CloseSharedFiles(s);
    throw;
  }
  return {selection.count, false};
}

}  // namespace

std::string ReformatCommaLine(std::string_view line, CommaThreshold threshold) {
  std::string fields;
  ReformatCommaLineInto(line, threshold, fields);
  return fields;
}

void ReformatFields(State& s, CommaThreshold threshold) {
  ReformatCommaLineInto(s.LineBuffer, threshold, s.FieldBuffer);
}

std::string HistoryStockFileName(std::string_view historyPath, std::string_view stockExt) {
  return plat::changeFileExtension(historyPath, stockExt);
}

std::string MergedDaysStatus(std::int32_t count, std::string_view stockFile) {
  return "D o n e !  " + plat::intToStr(count) + (count == 1 ? " day" : " days") +
         " added to " + std::string(BareName(stockFile)) +
         " in date order.  Click on another file or press the Graph button.";
}

namespace {

// ImportHistoryFile, or with `lane` (from 1) ImportHistoryInLane: false when
// the lane finds the stock file there and leaves the history for its turn.
bool ImportHistory(State& s, const std::function<void(const std::string&)>& showStatus,
                   HistoryBatch* batch, int lane) {
  s.StockFileName = HistoryStockFileName(s.CurrentFileName, s.StockExt.str());
  const std::string folder(s.CurrentFileName.substr(0, NameStart(s.CurrentFileName)));
  // An import or top-up cut short earlier is undone first, so that this one
  // finds the stock file as it was before that one began.
  if (lane == 0) RollBackAppendJournal(folder);
  bool stockExisted = false;
  if (lane == 0) {
    stockExisted = plat::fileExists(s.StockFileName);
  } else {
    // The batch found nothing under the stock file's name in any spelling,
    // and no other history of it makes one: only another program can have
    // put something there since. Only this spelling is looked at (a look-up
    // of the others would read the folder that the lanes are changing), and
    // the rename into place replaces nothing.
    if (plat::nameTaken(s.StockFileName)) return false;
  }
  if (!plat::fileExists(s.CurrentFileName)) {
    plat::showMessage("The file " + s.CurrentFileName + " does not exist any more!");
    return true;
  }
  // The history is read whole, once; the import works from memory.
  // The buffers of the last import serve again (a market's histories one
  // after the other would otherwise take fresh memory from the system for
  // each); an import begun while this one shows a message takes new ones.
  struct Buffers {
    std::string bytes;
    WorkDays work;
  };
  thread_local Buffers spare;
  struct Lent {
    Buffers buffers = std::move(spare);
    ~Lent() {
      buffers.bytes.clear();
      buffers.work.days.clear();
      buffers.work.lines.clear();
      buffers.work.anyTrading = false;
      spare = std::move(buffers);
    }
  } lent;
  std::string& bytes = lent.buffers.bytes;
  WorkDays& work = lent.buffers.work;
  try {
    plat::readFileBytes(s.CurrentFileName, bytes);
  } catch (...) {
    RethrowNamingStockFile(s);
  }
  if (RefuseTextWithEarlyEndMark(s.CurrentFileName, bytes)) return true;
  // The stock file is made fit to be appended to before the journal notes
  // where it ends, so that a roll-back cuts it back to that end.
  if (stockExisted) TidyStockFileEnd(s, s.StockFileName);
  try {
    ReadHistoryDays(s, bytes, work);
  } catch (...) {
    CloseSharedFiles(s);
    RethrowNamingStockFile(s);
  }
  if (!work.anyTrading) {
    // A file of garbage, or a header alone: the user's file stays as it was.
    ShowNoPriceLineFound(s.CurrentFileName);
    return true;
  }
  if (showStatus) showStatus(kImportDoneStatus);
  if (!stockExisted) {
    try {
      WriteNewStockFile(s, work, batch == nullptr, ImportTempFileName(s, std::max(lane, 1)),
                        lane > 0);
    } catch (...) {
      RethrowNamingStockFile(s);
    }
    // The new stock file holds the days, on the disk: only now does the
    // history go.
    if (batch != nullptr) {
      AddStoredHistory(*batch, s.CurrentFileName);
    } else {
      DeleteOrRaise(s.CurrentFileName);
    }
    return true;
  }
  // Until the history is deleted, a kill or a power cut at any point is
  // undone at the next start or click: the stock file is cut back to where it
  // ends now and the temporary files go.
  const std::string workName = ImportTempFileName(s, 0);
  BeginAppendJournal(folder, s.CurrentFileName,
                     {s.StockFileName, workName, workName + ".~new", ImportTempFileName(s, 1)});
  try {
    const AddedDays added = AppendNewDays(s, work);
    if (added.refused) {
      RollBackQuietly(folder);
      return true;
    }
    if (added.merged && showStatus) showStatus(MergedDaysStatus(added.count, s.StockFileName));
    // In a batch the appended days are whole once this returns, which is all
    // that a kill can harm; they reach the disk with the batch's one flush,
    // before any history goes.
    if (batch == nullptr) FlushAppendedFiles(folder, {s.StockFileName});
  } catch (...) {
    CloseSharedFiles(s);
    RollBackQuietly(folder);
    RethrowNamingStockFile(s);
  }
  // The stock file holds the days, on the disk: the run is complete. Only now
  // does the history go; if it can't, a repeated click finds the newest day
  // stored and adds nothing.
  EndAppendJournal(folder);
  if (batch != nullptr) {
    AddStoredHistory(*batch, s.CurrentFileName);
  } else {
    DeleteOrRaise(s.CurrentFileName);
  }
  return true;
}

}  // namespace

void ImportHistoryFile(State& s, const std::function<void(const std::string&)>& showStatus,
                       HistoryBatch* batch) {
  ImportHistory(s, showStatus, batch, 0);
}

bool ImportHistoryInLane(State& s, HistoryBatch& batch, int lane) {
  return ImportHistory(s, {}, &batch, lane);
}

bool BatchLanesAllowed(const State& s) {
  const std::string history = s.HistoryExt.str();
  const std::string stock = s.StockExt.str();
  const std::string_view temporary = std::string_view(kTempNamePattern).substr(3);
  return !history.empty() && !stock.empty() && !plat::equalsIgnoringCase(history, stock) &&
         !plat::equalsIgnoringCase(history, temporary) &&
         !plat::equalsIgnoringCase(stock, temporary);
}

void RemoveLaneTemporaries(const State& s, std::string_view folder) {
  if (!BatchLanesAllowed(s)) return;
  for (int lane = 1; lane <= kBatchLanes; ++lane) {
    char name[32];
    std::snprintf(name, sizeof name, kTempNamePattern, lane + 1);
    // In every spelling: the lanes make their names as written, beside none.
    while (plat::deleteFile(std::string(folder) + name)) {
    }
  }
}

namespace {

// Puts everything written so far on the disk, for the histories of the
// folder of `history`.
void FlushForHistories(std::string_view history) {
  if (!plat::flushFileSystemToDisk(history.substr(0, NameStart(history)))) {
    throw plat::InOutError(plat::kGeneralFailure);
  }
}

// The helper's rounds: each flushes what the histories stored so far wrote,
// until the batch ends or a flush fails.
void FlushWhileImporting(HistoryBatch& batch) {
  std::unique_lock<std::mutex> held(batch.lock);
  for (;;) {
    batch.wake.wait(held, [&] {
      return batch.ending || batch.histories.size() - batch.flushed >= kFlushRound;
    });
    if (batch.ending) return;
    const std::size_t stored = batch.histories.size();
    const std::string first = batch.histories.front();
    held.unlock();
    // The flush begins after the days of these histories were written.
    std::exception_ptr failure;
    try {
      FlushForHistories(first);
    } catch (...) {
      failure = std::current_exception();
    }
    held.lock();
    if (failure) {
      batch.flushFailure = failure;
      return;
    }
    batch.flushed = stored;
    // What this flush put on the disk goes at once, while the imports go
    // on: each deletion may wait for the disk, and many wait together.
    const auto from = batch.histories.begin() + static_cast<std::ptrdiff_t>(batch.retired.size());
    const std::vector<std::string> covered(from, batch.histories.begin() +
                                                     static_cast<std::ptrdiff_t>(stored));
    held.unlock();
    std::vector<std::exception_ptr> kept = RetireImportedHistories(covered);
    held.lock();
    std::move(kept.begin(), kept.end(), std::back_inserter(batch.retired));
  }
}

void StopHelper(HistoryBatch& batch) {
  {
    const std::lock_guard<std::mutex> held(batch.lock);
    batch.ending = true;
  }
  batch.wake.notify_all();
  if (batch.helper.joinable()) batch.helper.join();
}

}  // namespace

HistoryBatch::~HistoryBatch() { StopHelper(*this); }

void AddStoredHistory(HistoryBatch& batch, const std::string& history) {
  bool wake = false;
  {
    const std::lock_guard<std::mutex> held(batch.lock);
    batch.histories.push_back(history);
    wake = batch.histories.size() - batch.flushed >= kFlushRound;
    if (wake && !batch.helper.joinable() && !batch.ending) {
      try {
        batch.helper = std::thread(FlushWhileImporting, std::ref(batch));
      } catch (const std::system_error&) {
        // No thread to be had: the batch's end flushes it all.
      }
    }
  }
  if (wake) batch.wake.notify_all();
}

BatchOutcome FinishHistoryBatch(HistoryBatch& batch) {
  StopHelper(batch);
  BatchOutcome outcome;
  outcome.kept.resize(batch.histories.size());
  // The helper retired whatever its flushes covered.
  std::move(batch.retired.begin(), batch.retired.end(), outcome.kept.begin());
  outcome.flushFailure = batch.flushFailure;
  if (outcome.flushFailure || batch.flushed == batch.histories.size()) return outcome;
  const std::vector<std::string> rest(
      batch.histories.begin() + static_cast<std::ptrdiff_t>(batch.flushed), batch.histories.end());
  try {
    FlushForHistories(rest.front());
    std::vector<std::exception_ptr> restKept = RetireImportedHistories(rest);
    std::move(restKept.begin(), restKept.end(),
              outcome.kept.begin() + static_cast<std::ptrdiff_t>(batch.flushed));
  } catch (...) {
    outcome.flushFailure = std::current_exception();
  }
  return outcome;
}

std::vector<std::exception_ptr> RetireImportedHistories(const std::vector<std::string>& histories) {
  std::vector<std::exception_ptr> errors(histories.size());
  std::atomic<std::size_t> next{0};
  const auto retire = [&] {
    for (std::size_t i = next++; i < histories.size(); i = next++) {
      try {
        DeleteOrRaise(histories[i]);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  // A file system that hands the blocks of a deleted file back to the disk
  // at once makes each deletion wait for the disk: several at a time, the
  // waits overlap.
  constexpr std::size_t kAtOnce = 64;
  constexpr std::size_t kFilesForAHelper = 16;
  const std::size_t helpers = std::min(kAtOnce - 1, histories.size() / kFilesForAHelper);
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 0; i < helpers; ++i) threads.emplace_back(retire);
  } catch (const std::system_error&) {
    // No thread to be had: this one does it all.
  }
  retire();
  for (std::thread& thread : threads) thread.join();
  return errors;
}
