#include "data/stock_line_read.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/stock_date.h"
#include "data/stock_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"
#include "platform/runtime/vector_registers.h"

namespace {

constexpr std::size_t kCodeWidth = kStockCodeWidth;
constexpr std::size_t kHeadWidth = kStockLineHeadWidth;


// The `width` characters of `head` from column `first` (counted from 0),
// fewer where the head ends first.
std::string_view Columns(std::string_view head, std::size_t first, std::size_t width) {
  return first < head.size() ? head.substr(first, width) : std::string_view();
}

// Reads high, low, close and volume, then moves past the line end. On a bad
// token the unread fields are cleared and the line is skipped, so a caller
// that reports the fault and goes on starts on the next line; `numbersRead`,
// where given, then tells how many of the four were read.
void ReadStockLineNumbers(State& state, int* numbersRead = nullptr) {
  float* const prices[] = {&state.HighPrice, &state.LowPrice, &state.ClosePrice};
  int done = 0;
  try {
    for (float* price : prices) {
      *price = state.InFile.readSingle();
      ++done;
    }
    state.Volume = state.InFile.readInteger();
  } catch (const plat::InOutError& error) {
    if (error.code() != plat::kInvalidNumericInput) throw;
    if (numbersRead != nullptr) *numbersRead = done;
    for (int i = done; i < 3; ++i) *prices[i] = 0;
    state.Volume = 0;
    state.InFile.readln();
    throw;
  }
  state.InFile.readln();
}

// The numbers after the head of a line held whole, as the field-by-field
// reader would read them; false where any of them is missing or faulty,
// which that reader then reports in its own words.
bool ParseStockLineNumbers(std::string_view rest, float (&prices)[3], std::int32_t& volume) {
  constexpr unsigned char kLastBlank = ' ';
  for (float& price : prices) {
    // Nearly every price is a plain decimal, converted where it stands.
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (p < end && static_cast<unsigned char>(*p) <= kLastBlank) ++p;
    double value = 0;
    const char* const after = plat::parseShortDecimalPrefix(p, end, value);
    if (after != nullptr && (after == end || static_cast<unsigned char>(*after) <= kLastBlank)) {
      rest = std::string_view(after, static_cast<std::size_t>(end - after));
    } else if (!plat::parseReal(plat::takeNumberToken(rest, plat::kRealTokenChars), value)) {
      return false;
    }
    if (std::fabs(value) > FLT_MAX) return false;
    price = static_cast<float>(value);
  }
  return plat::parseInteger(plat::takeNumberToken(rest, plat::kIntegerTokenChars), volume);
}

constexpr std::size_t kHighColumn = kStockHighColumn;
constexpr std::size_t kLowColumn = kStockLowColumn;
constexpr std::size_t kCloseColumn = kStockCloseColumn;
constexpr std::size_t kVolumeColumn = kStockVolumeColumn;
constexpr std::size_t kMaxVolumeDigits = 10;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// A price as the writer lays it out, "ddd.ddd" with the leading digits
// blank-padded and at least one before the point, and the separator blank
// after it: the 8 characters from `p`, looked at as one word. Its value in
// thousandths.
[[gnu::always_inline]] inline bool ParseFixedWidthPrice(const char* p, std::int32_t& thousandths) {
  static_assert(std::endian::native == std::endian::little, "character i is byte i of the word");
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // Digits become 0 to 9, a blank 0x10, the point 0x1e.
  const std::uint64_t d = plat::digitValuesOf(word);
  constexpr std::uint64_t kPointAndSeparator = 0xff000000ff000000ULL;
  if ((d & kPointAndSeparator) != ((std::uint64_t{' ' ^ '0'} << 56) | (std::uint64_t{'.' ^ '0'} << 24))) {
    return false;
  }
  // Characters 2, 4, 5 and 6 are digits (the others masked to 0, a digit).
  if (plat::nonDigitBytes(d & 0x00ffffff00ff0000ULL) != 0) return false;
  const unsigned first = static_cast<unsigned>(d & 0xff);
  const unsigned second = static_cast<unsigned>((d >> 8) & 0xff);
  constexpr unsigned kBlank = ' ' ^ '0';
  std::int32_t whole = 0;
  if (second <= 9) {
    if (first <= 9) {
      whole = static_cast<std::int32_t>(first * 100);
    } else if (first != kBlank) {
      return false;
    }
    whole += static_cast<std::int32_t>(second * 10);
  } else if (second != kBlank || first != kBlank) {
    return false;
  }
  whole += static_cast<std::int32_t>((d >> 16) & 0xff);
  thousandths = whole * 1000 + static_cast<std::int32_t>(((d >> 32) & 0xff) * 100 +
                                                         ((d >> 40) & 0xff) * 10 + ((d >> 48) & 0xff));
  return true;
}

}  // namespace

bool ParseStockLine(std::string_view line, StockLineFields& fields) {
  float prices[3];
  std::int32_t volume = 0;
  const std::string_view head = line.substr(0, kHeadWidth);
  if (!ParseStockLineNumbers(line.substr(head.size()), prices, volume)) return false;
  fields.head = head;
  fields.high = prices[0];
  fields.low = prices[1];
  fields.close = prices[2];
  fields.volume = volume;
  return true;
}

namespace {

// The prices, in thousandths, of a line in the writer's layout that begins
// at `p` and reaches its volume column: false where the line has another
// layout up to there. Each price brings the blank after it; the one before
// the high is the head's end, and the volume has two.
[[gnu::always_inline]] inline bool TakeFixedPrices(const char* p, std::int32_t& high,
                                                   std::int32_t& low, std::int32_t& close) {
  if (p[kHeadWidth] != ' ' || p[kVolumeColumn - 1] != ' ') return false;
  return ParseFixedWidthPrice(p + kHighColumn, high) && ParseFixedWidthPrice(p + kLowColumn, low) &&
         ParseFixedWidthPrice(p + kCloseColumn, close);
}

#if defined(__SSE2__)
// TakeFixedPrices for a line whose text reaches at least kWideReach
// characters from `p`: the three prices and their blanks looked at as two
// 16-character blocks, each price's layout told by masks of digits, blanks
// and points, and its digits weighed together.
constexpr std::size_t kWideReach = kCloseColumn + 16;

[[gnu::always_inline]] inline bool TakeFixedPricesWide(const char* p, std::int32_t& high,
                                                       std::int32_t& low, std::int32_t& close) {
  if (p[kHeadWidth] != ' ') return false;
  // High and low with the blank after each; close, its blank, the blank
  // before the volume and the volume's start.
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kHighColumn));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + kCloseColumn));
  const __m128i zeros = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i a = _mm_xor_si128(first, zeros);
  const __m128i b = _mm_xor_si128(second, zeros);
  const __m128i aDigits = _mm_cmpeq_epi8(_mm_min_epu8(a, nine), a);
  const __m128i bDigits = _mm_cmpeq_epi8(_mm_min_epu8(b, nine), b);
  const __m128i blanks = _mm_set1_epi8(' ');
  const __m128i points = _mm_set1_epi8('.');
  // Bit i stands for character i of the 24 from the high's column, and bit
  // 24 for the blank before the volume.
  const std::uint32_t digit = static_cast<std::uint32_t>(_mm_movemask_epi8(aDigits)) |
                              (static_cast<std::uint32_t>(_mm_movemask_epi8(bDigits)) << 16);
  const std::uint32_t blank =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, blanks))) |
      (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, blanks))) << 16);
  const std::uint32_t point =
      static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(first, points))) |
      (static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(second, points))) << 16);
  // Each price "ddd.ddd" and a blank: digits at its characters 2, 4, 5 and
  // 6, the point at 3, the blank at 7; characters 0 and 1 are digits or
  // blanks, and a blank never follows a digit there.
  constexpr std::uint32_t kDigits = 0x747474;
  constexpr std::uint32_t kPoints = 0x080808;
  constexpr std::uint32_t kBlanks = 0x1808080;
  constexpr std::uint32_t kLeading = 0x030303;
  constexpr std::uint32_t kFirstLeading = 0x010101;
  const std::uint32_t wrong = ((digit & kDigits) ^ kDigits) | ((point & kPoints) ^ kPoints) |
                              ((blank & kBlanks) ^ kBlanks) |
                              (((digit | blank) & kLeading) ^ kLeading) |
                              (digit & ~(digit >> 1) & kFirstLeading);
  if (wrong != 0) return false;
  // Digit values, 0 for blanks and points; each price's three whole and
  // three decimal digits weighed by pairs, then into thousandths.
  const __m128i zero = _mm_setzero_si128();
  const __m128i aValues = _mm_and_si128(a, aDigits);
  const __m128i bValues = _mm_and_si128(b, bDigits);
  const __m128i byPairs = _mm_setr_epi16(100, 10, 1, 0, 100, 10, 1, 0);
  const __m128i highPairs = _mm_madd_epi16(_mm_unpacklo_epi8(aValues, zero), byPairs);
  const __m128i lowPairs = _mm_madd_epi16(_mm_unpackhi_epi8(aValues, zero), byPairs);
  const __m128i closePairs = _mm_madd_epi16(_mm_unpacklo_epi8(bValues, zero), byPairs);
  const __m128i toThousandths = _mm_setr_epi16(1000, 1000, 1, 1, 1000, 1000, 1, 1);
  const __m128i highLow = _mm_madd_epi16(_mm_packs_epi32(highPairs, lowPairs), toThousandths);
  const __m128i closeOnly = _mm_madd_epi16(_mm_packs_epi32(closePairs, zero), toThousandths);
  const __m128i highLowSums = _mm_add_epi32(highLow, _mm_srli_si128(highLow, 4));
  const __m128i closeSum = _mm_add_epi32(closeOnly, _mm_srli_si128(closeOnly, 4));
  high = _mm_cvtsi128_si32(highLowSums);
  low = _mm_cvtsi128_si32(_mm_srli_si128(highLowSums, 8));
  close = _mm_cvtsi128_si32(closeSum);
  return true;
}
#endif

// The fields of the line in the writer's layout at `p`, from its prices in
// thousandths and its volume, which fits in 32 bits.
[[gnu::always_inline]] inline void SetFixedFields(StockLineFields& fields, const char* p,
                                                  std::int32_t high, std::int32_t low,
                                                  std::int32_t close, std::int64_t volume) {
  fields.head = std::string_view(p, kHeadWidth);
  fields.high = FixedWidthPrice(high);
  fields.low = FixedWidthPrice(low);
  fields.close = FixedWidthPrice(close);
  fields.volume = static_cast<std::int32_t>(volume);
}

// ParseFixedWidthStockLine, kept inline in the line reader so that the
// fields stay in registers on their way to the state record.
[[gnu::always_inline]] inline bool TakeFixedWidthLine(std::string_view line, StockLineFields& fields) {
  const std::size_t size = line.size();
  if (size <= kVolumeColumn || size > kVolumeColumn + kMaxVolumeDigits) return false;
  const char* const p = line.data();
  std::int32_t high = 0, low = 0, close = 0;
  if (!TakeFixedPrices(p, high, low, close)) return false;
  std::int64_t volume = 0;
  for (std::size_t i = kVolumeColumn; i < size; ++i) {
    if (!IsDigit(p[i])) return false;
    volume = volume * 10 + (p[i] - '0');
  }
  if (volume > std::numeric_limits<std::int32_t>::max()) return false;
  SetFixedFields(fields, p, high, low, close, volume);
  return true;
}

// TakeFixedWidthLine for the line that begins at `p` in a text that ends at
// `end`, with its line end found on the way: the head may hold no line end
// or character 26, and every later column is checked by the layout itself,
// so the first CR or LF after the volume's digits ends the line. Returns the
// characters used, line end included, when the line has the writer's
// layout and its line end lies before `end` with the character after it
// (to tell CR LF from CR); 0 otherwise, which leaves the line to the
// general reading.
[[gnu::always_inline]] inline std::size_t TakeFixedWidthLineFrom(const char* p, const char* end,
                                                                 StockLineFields& fields) {
  const std::size_t room = static_cast<std::size_t>(end - p);
  if (room <= kVolumeColumn + 2) return 0;
  if (plat::findLineStop(p, kHeadWidth) != kHeadWidth) return 0;
  std::int32_t high = 0, low = 0, close = 0;
#if defined(__SSE2__)
  if (room >= kWideReach ? !TakeFixedPricesWide(p, high, low, close)
                         : !TakeFixedPrices(p, high, low, close)) {
    return 0;
  }
#else
  if (!TakeFixedPrices(p, high, low, close)) return 0;
#endif
  std::int64_t volume = 0;
  std::size_t i = kVolumeColumn;
  std::uint64_t digits = 0;
  if (room >= kVolumeColumn + 2 * sizeof digits) {
    // Up to seven digits, the volume of nearly every day, taken as one word
    // with no branch that depends on how many there are.
    std::memcpy(&digits, p + kVolumeColumn, sizeof digits);
    digits = plat::digitValuesOf(digits);
    const std::uint64_t others = plat::nonDigitBytes(digits);
    const unsigned count = static_cast<unsigned>(std::countr_zero(others)) / 8;
    if (others != 0 && count > 0) {
      // Leading zeros before the digits: the number stands at the word's end.
      volume = static_cast<std::int64_t>(
          plat::eightDigitNumber(digits << (8 * (sizeof digits - count))));
      i += count;
    }
  }
  if (i == kVolumeColumn) {
    const std::size_t last = std::min(room - 1, kVolumeColumn + kMaxVolumeDigits + 1);
    for (; i < last && IsDigit(p[i]); ++i) volume = volume * 10 + (p[i] - '0');
    // Seven digits or fewer always fit, so only this way needs the check,
    // and a reader that wants no figures spends nothing on them.
    if (i == last || volume > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  if (i == kVolumeColumn || (p[i] != '\r' && p[i] != '\n')) return 0;
  SetFixedFields(fields, p, high, low, close, volume);
  return i + (p[i] == '\r' && p[i + 1] == '\n' ? 2 : 1);
}

}  // namespace

bool ParseFixedWidthStockLine(std::string_view line, StockLineFields& fields) {
  return TakeFixedWidthLine(line, fields);
}

std::size_t TakeFixedWidthStockLine(std::string_view text, StockLineFields& fields) {
  return TakeFixedWidthLineFrom(text.data(), text.data() + text.size(), fields);
}

namespace {

// Reads one stock line: its head of up to 16 characters goes to `takeHead`
// before the numbers are read, so that a faulty line still leaves its head
// fields behind. A stock file is read whole at every painting of the chart,
// so a line that the read buffer holds whole is taken in one pass, at its
// fixed columns where it has the writer's layout; any other line, and any
// line short of its numbers, is read field by field.
template <class TakeHead>
void ReadStockLine(State& state, TakeHead takeHead, int* numbersRead = nullptr) {
  plat::TextFile& in = state.InFile;
  const auto take = [&](const StockLineFields& fields) {
    takeHead(fields.head);
    state.HighPrice = fields.high;
    state.LowPrice = fields.low;
    state.ClosePrice = fields.close;
    state.Volume = fields.volume;
  };
  // The fields of the fast reading are never handed to another routine,
  // so they stay in registers: written to memory one by one and read back
  // two at a time, they would stall the processor at every line.
  StockLineFields fixed;
  const std::string_view text = in.bufferedText();
  if (const std::size_t used = TakeFixedWidthLineFrom(text.data(), text.data() + text.size(), fixed)) {
    take(fixed);
    in.skipBuffered(used);
    return;
  }
  if (const std::optional<std::string_view> line = in.bufferedLine()) {
    StockLineFields fields;
    if (ParseStockLine(*line, fields)) {
      take(fields);
      in.skipBufferedLine(*line);
      return;
    }
  }
  takeHead(in.readField(kHeadWidth));
  ReadStockLineNumbers(state, numbersRead);
}

}  // namespace

void ReadStockLineWholeHead(State& state) {
  ReadStockLine(state, [&](std::string_view head) { state.LineHead = head; });
}

// Fixed-width fields read one after the other are the pieces of the whole
// head at their columns, each cut short where the line ends: the head is
// read once and taken apart.
std::string_view StockLineCode(std::string_view head) { return Columns(head, 0, kCodeWidth); }

std::string_view StockLineDate(std::string_view head) {
  return Columns(head, kCodeWidth, kHeadWidth - kCodeWidth);
}

void SetSplitDateFields(State& state, std::string_view head) {
  // Code, two blanks, day, month, century, year.
  state.DayText = Columns(head, 7, 2);
  state.MonthText = Columns(head, 9, 3);
  state.YearText = Columns(head, 14, 2);
}

std::string ReadStockLineCodeAndDate(State& state) {
  std::string date;
  ReadStockLine(state, [&](std::string_view head) {
    state.StockCode = StockLineCode(head);
    date = StockLineDate(head);
  });
  return date;
}

std::string ReadStockLineSplitDate(State& state) {
  std::string code;
  ReadStockLine(state, [&](std::string_view head) {
    code = StockLineCode(head);
    SetSplitDateFields(state, head);
  });
  return code;
}

namespace {

void SetHead(StockDay& day, std::string_view head) {
  day.headLength = static_cast<std::uint8_t>(std::min(head.size(), StockDay::kHeadCapacity));
  std::memcpy(day.head, head.data(), day.headLength);
}

// What the whole-head reader left in the state record.
StockDay DayLeftIn(const State& s, bool faulty) {
  StockDay day;
  SetHead(day, s.LineHead.str());
  day.faulty = faulty;
  day.high = s.HighPrice;
  day.low = s.LowPrice;
  day.close = s.ClosePrice;
  day.volume = s.Volume;
  return day;
}

}  // namespace

namespace {

// Takes the whole lines in the writer's layout at the start of `text` into
// `table`, each with its line end, as long as their line ends lie in `text`
// (a CR with the character after it); returns how many characters they
// took. Stops before any other line, a character 26, or a line that `text`
// does not hold whole, which the line reader then reads.
std::size_t TakeFixedWidthLines(std::string_view text, StockDays& table) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // The three figures are gathered here, where they stay in registers, and
  // each day is made whole before it goes into the table: the table's
  // writes would otherwise make every figure be read back from memory.
  float highest = table.highestHigh;
  float lowest = table.lowestLow;
  std::int64_t volumes = table.volumeTotal;
  std::vector<StockDay>& days = table.days;
  for (;;) {
    StockLineFields fields;
    const std::size_t used = TakeFixedWidthLineFrom(p, end, fields);
    if (used == 0) break;
    StockDay day;
    std::memcpy(day.head, p, StockDay::kHeadCapacity);
    day.headLength = StockDay::kHeadCapacity;
    day.high = fields.high;
    day.low = fields.low;
    day.close = fields.close;
    day.volume = fields.volume;
    days.push_back(day);
    if (IsTradingDayHead(std::string_view(p, StockDay::kHeadCapacity))) {
      if (day.high > highest) highest = day.high;
      if (day.low < lowest) lowest = day.low;
      volumes += day.volume;
    }
    p += used;
  }
  table.highestHigh = highest;
  table.lowestLow = lowest;
  table.volumeTotal = volumes;
  return static_cast<std::size_t>(p - text.data());
}

}  // namespace

void ReadStockDays(State& s, StockDays& table) {
  // The reading of every line is SSE code, which other code in the process
  // may have left waiting on the wide registers.
  plat::releaseWideRegisters();
  plat::TextFile& in = s.InFile;
  try {
    for (;;) {
      // Lines by the buffer-full, then one line as the reader reads it.
      in.skipBuffered(TakeFixedWidthLines(in.bufferedText(), table));
      if (in.eof()) break;
      // Nearly every line is held whole by the read buffer and taken in one
      // pass; the others go through the reader field by field.
      if (const std::optional<std::string_view> line = in.bufferedLine()) {
        StockLineFields fields;
        if (TakeFixedWidthLine(*line, fields) || ParseStockLine(*line, fields)) {
          StockDay& day = table.days.emplace_back();
          if (fields.head.size() == StockDay::kHeadCapacity) {
            std::memcpy(day.head, fields.head.data(), StockDay::kHeadCapacity);
            day.headLength = StockDay::kHeadCapacity;
          } else {
            SetHead(day, fields.head);
          }
          day.high = fields.high;
          day.low = fields.low;
          day.close = fields.close;
          day.volume = fields.volume;
          table.tally(day);
          in.skipBufferedLine(*line);
          continue;
        }
      }
      int numbersRead = 4;
      try {
        ReadStockLine(s, [&](std::string_view head) { s.LineHead = head; }, &numbersRead);
        table.days.push_back(DayLeftIn(s, false));
        table.tally(table.days.back());
      } catch (const plat::InOutError& error) {
        if (error.code() != plat::kInvalidNumericInput) throw;
        // At the end of the file a number that is missing reads as 0: an
        // empty last line that an editor leaves, or a last line without its
        // volume, is a line like any other and blocks nothing. A last line
        // of a word alone stays faulty: it is no trading day.
        const bool noDay = !IsTradingDayHead(s.LineHead.str());
        if (error.numberMissing() && in.eof() && (noDay || numbersRead == 3)) {
          table.days.push_back(DayLeftIn(s, false));
          table.tally(table.days.back());
          continue;
        }
        if (!table.fault) {
          table.firstFault = table.days.size();
          table.fault = std::current_exception();
        }
        table.days.push_back(DayLeftIn(s, true));
      }
    }
  } catch (...) {
    in.closeQuietly();
    throw;
  }
}

namespace {

// A price token as the check reads it, whole however long it runs.
bool IsSinglePrecisionNumber(std::string_view token) {
  double value = 0;
  return plat::parseReal(token, value) && std::fabs(value) <= FLT_MAX;
}

}  // namespace

std::optional<DayNumber> StockLineDayIfWhole(std::string_view line) {
  // A byte order mark inside the file (files joined end to end) would be
  // skipped once its line came first: such a line reads differently by
  // where it stands, so it is no stock line anywhere.
  if (line.substr(0, plat::kByteOrderMark.size()) == plat::kByteOrderMark) return std::nullopt;
  const std::optional<DayNumber> day = StockLineDay(line);
  if (!day || line.size() < kHeadWidth) return std::nullopt;
  std::string_view rest = line.substr(kHeadWidth);
  for (int price = 0; price < 3; ++price) {
    if (!IsSinglePrecisionNumber(plat::takeNumberToken(rest, SIZE_MAX))) return std::nullopt;
  }
  std::int32_t volume = 0;
  if (!plat::parseInteger(plat::takeNumberToken(rest, SIZE_MAX), volume)) return std::nullopt;
  return day;
}
