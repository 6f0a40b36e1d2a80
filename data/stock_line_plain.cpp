#include "data/stock_line_plain.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "data/comma_fields.h"
#include "data/history_import_day.h"
#include "data/stock_date.h"
#include "data/stock_file.h"
#include "data/stock_line_read.h"
#include "platform/runtime/text_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {


// A work line ("CODE   02Jan2004  high  low  close  volume") read as the
// stock file's readers read a line.
bool TakePlainWorkLine(std::string_view line, WorkDays& work);

}  // namespace

void TakeWorkLine(std::string_view line, WorkDays& work) {
  if (TakePlainWorkLine(line, work)) return;
  StockLineFields fields;
  if (!ParseFixedWidthStockLine(line, fields) && !ParseStockLine(line, fields)) {
    // The readers take the head up to the line's end and stop at the faulty
    // number.
    work.addDay(line.substr(0, WorkDay::kHeadCapacity)).faulty = true;
    return;
  }
  WorkDay& day = work.addDay(fields.head);
  if (!(fields.high > 0 && fields.low > 0 && fields.close > 0 && fields.volume > 0)) return;
  const std::size_t start = work.lines.size();
  AppendStockLine(work.lines, fields.head, fields.high, fields.low, fields.close, fields.volume);
  work.lines += "\r\n";
  work.addTradingDay(day, start);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A price of the plain form as the writer puts it: a blank, its whole part
// right-aligned in three characters below 1000, the point and the three
// digits of its thousandths ("  12.340", " 1234.500"), one word of 8
// characters below 1000: the digits need no division, and are copied from
// the history where they can be.
struct PlainPrice {
  char text[9];
  std::uint8_t length;  // 8, or 9 from 1000
  bool positive;        // above 0
};

void SetPlainWhole(PlainPrice& price, std::int32_t whole);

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
  char thousandths[3] = {'0', '0', '0'};
  price.positive = whole != 0;
  if (p < end && *p == '.') {
    ++p;
    int decimals = 0;
    for (; p < end && IsDigit(*p) && decimals < 3; ++p, ++decimals) {
      thousandths[decimals] = *p;
      price.positive = price.positive || *p != '0';
    }
    if (decimals == 0) return false;
  }
  if (whole >= kBelow) return false;
  SetPlainWhole(price, whole);
  std::memcpy(price.text + price.length - 3, thousandths, 3);
  return true;
}

// The digits of a volume of the plain form from `p`, within 32 bits: where
// they stop, with their value in `volume`; nullptr when there is no digit
// or the value passes 32 bits.
const char* TakePlainVolumeDigits(const char* p, const char* end, std::int64_t& volume) {
  volume = 0;
  const char* const start = p;
  for (; p < end && IsDigit(*p); ++p) {
    volume = volume * 10 + (*p - '0');
    if (volume > std::numeric_limits<std::int32_t>::max()) return nullptr;
  }
  return p == start ? nullptr : p;
}

// A volume of the plain form: digits that run from `p` to `end`, within 32
// bits; -1 for anything else.
std::int64_t TakePlainVolume(const char* p, const char* end) {
  std::int64_t volume = 0;
  const char* const stop = TakePlainVolumeDigits(p, end, volume);
  return stop == nullptr || stop != end ? -1 : volume;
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

void SetPlainWhole(PlainPrice& price, std::int32_t whole) {
  if (whole >= 1000) {
    price.text[0] = ' ';
    price.text[1] = static_cast<char>('0' + whole / 1000);
    std::memcpy(price.text + 2, kThreeDigits.digits[whole % 1000], 3);
    price.length = 9;
  } else {
    std::memcpy(price.text, kWholeFields.text[whole], 4);
    price.length = 8;
  }
  price.text[price.length - 4] = '.';
}

// A price below 8192 in the writer's layout at `out`: one blank, then
// blanks to 7 characters, the whole part, the point and three decimals;
// returns the end.
char* PutPlainPrice(char* out, const PlainPrice& price) {
  // Nine characters copied at once, the ninth overwritten by what follows
  // where the price takes eight.
  std::memcpy(out, price.text, 9);
  return out + price.length;
}

// The `count` (1 to 10) digits from `digits` at `out`, in two overlapping
// copies of the widest size they fill, reading and writing none beyond
// them; returns the end.
char* PutVolumeDigits(char* out, const char* digits, std::size_t count) {
  if (count >= 8) {
    std::memcpy(out, digits, 8);
    std::memcpy(out + count - 8, digits + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(out, digits, 4);
    std::memcpy(out + count - 4, digits + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) out[i] = digits[i];
  }
  return out + count;
}

// The longest stock line of a plain day: head, three prices of up to 8
// characters after a blank, two blanks, up to ten digits and CR LF.
constexpr std::size_t kLongestPlainLine = WorkDay::kHeadCapacity + 3 * 9 + 2 + 10 + 2;

// Writes at `text` the stock line whose head `putHead` writes (16
// characters), from the prices' own digits and the volume's digits
// [volumeText, volumeEnd), CR LF included; returns its length.
template <class PutHead>
std::size_t PutPlainStockLine(char* text, PutHead putHead, const PlainPrice (&prices)[3],
                              const char* volumeText, const char* volumeEnd) {
  putHead(text);
  char* out = text + WorkDay::kHeadCapacity;
  for (const PlainPrice& price : prices) out = PutPlainPrice(out, price);
  *out++ = ' ';
  *out++ = ' ';
  const char* digits = volumeText;
  while (*digits == '0') ++digits;
  out = PutVolumeDigits(out, digits, static_cast<std::size_t>(volumeEnd - digits));
  *out++ = '\r';
  *out++ = '\n';
  return static_cast<std::size_t>(out - text);
}

bool IsPlainTradingDay(const PlainPrice (&prices)[3], bool positiveVolume) {
  return prices[0].positive && prices[1].positive && prices[2].positive && positiveVolume;
}

// Adds a plain day that is no trading day: its head (16 characters, which
// `putHead` writes) is kept aside.
template <class PutHead>
void AddPlainOtherDay(WorkDays& work, PutHead putHead) {
  WorkDay& day = work.days.emplace_back();
  day.headLength = WorkDay::kHeadCapacity;
  day.offset = work.heads.size();
  work.heads.resize(day.offset + WorkDay::kHeadCapacity);
  putHead(work.heads.data() + day.offset);
}

// Adds the trading day whose stock line, `length` characters, stands at
// `start` in WorkDays::lines; no head was kept aside for it.
void AddPlainTradingDay(WorkDays& work, std::size_t start, std::size_t length) {
  WorkDay& day = work.days.emplace_back();
  day.headLength = WorkDay::kHeadCapacity;
  day.trading = true;
  day.offset = start;
  day.length = static_cast<std::uint32_t>(length);
  work.anyTrading = true;
  ++work.tradingDays;
}

// The month and year of the last date read in full, kept for the lines of
// the same month that follow it: those need only their day's two digits.
struct LastMonth {
  std::uint64_t text = 0;  // "Jan 2004" as in the history; no date's when 0
  DayNumber first = 0;     // the day number of its day 0
  int days = 0;            // up to 28 in February, whose 29th is read in full
};

// The day of the date field at `date`, read as DayOfDateCharacters reads it.
DayNumber DayOfPlainDate(const char* date, LastMonth& last) {
  std::uint64_t monthYear;
  std::memcpy(&monthYear, date + 4, 8);
  // The field's two digits of day were checked when the line was read.
  const int dayOfMonth = (date[1] - '0') * 10 + (date[2] - '0');
  if (monthYear == last.text && dayOfMonth >= 1 && dayOfMonth <= last.days) {
    return last.first + dayOfMonth;
  }
  const DayNumber day = DayOfDateCharacters(date + 1, date + 4, date + 8);
  if (day > kNoSuchDay) {
    static constexpr int kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    last.text = monthYear;
    last.first = day - day % 100;
    last.days = kMonthDays[day / 100 % 100];
  }
  return day;
}

// Notes the date of the trading day whose date field (",02 Jan 2004,")
// stands at `date` and whose head, made of it, the plain lines' pass just
// wrote at `head`, where it reads, for the order of the days. Read from the
// history's characters: the head's, just written, would wait for the writes.
void DatePlainTradingDay(WorkDays& work, const char* date, std::string_view head,
                         LastMonth& last) {
  DayNumber day = DayOfPlainDate(date, last);
  if (day == kNoFastDate) day = NewStockFileDay(head).value_or(kNoSuchDay);
  if (day == kNoSuchDay) return;
  if (work.datedDays > 0) {
    work.rising = work.rising && day > work.lastDay;
    work.falling = work.falling && day < work.lastDay;
  }
  work.lastDay = day;
  ++work.datedDays;
}

// Adds the day whose head `putHead` writes (16 characters) and whose
// prices, below 8192, and volume stand parsed; a trading day (all four
// above 0) gets its stock line, written in place from the prices' own
// digits and the volume's digits [volumeText, volumeEnd).
template <class PutHead>
void AddPlainDay(WorkDays& work, PutHead putHead, const PlainPrice (&prices)[3],
                 std::int64_t volume, const char* volumeText, const char* volumeEnd) {
  if (!IsPlainTradingDay(prices, volume > 0)) {
    AddPlainOtherDay(work, putHead);
    return;
  }
  // Written on the stack and appended at once: a string grown first fills
  // its new characters, and that filling of a few dozen bytes costs more
  // than the line's writing.
  char text[kLongestPlainLine];
  const std::size_t length = PutPlainStockLine(text, putHead, prices, volumeText, volumeEnd);
  const std::size_t start = work.lines.size();
  work.lines.append(text, length);
  AddPlainTradingDay(work, start, length);
}

// The price written for `value`, when it is above 0 and below 8192 and
// written as more than 0: its thousandths rounded to the nearest, half to
// even, as the stock line writer rounds them. A float's 24 bits times 1000
// are exact in a double, so the rounding sees the value itself; adding and
// taking away 1.5 times 2^52 rounds it so (the compiler may not reorder
// it), with no branch for the processor to mispredict.
bool PlainPriceOf(float value, PlainPrice& price) {
  constexpr float kBelow = 8192;
  constexpr double kRounder = 6755399441055744.0;
  if (!(value > 0 && value < kBelow)) return false;
  const double scaled = static_cast<double>(value) * 1000;
  const auto thousandths = static_cast<std::int32_t>((scaled + kRounder) - kRounder);
  if (thousandths == 0) return false;
  SetPlainWhole(price, thousandths / 1000);
  std::memcpy(price.text + price.length - 3, kThreeDigits.digits[thousandths % 1000], 3);
  price.positive = true;
  return true;
}

}  // namespace

void AddTradingDay(WorkDays& work, std::string_view head, float high, float low, float close,
                   std::int32_t volume) {
  PlainPrice prices[3];
  if (head.size() == WorkDay::kHeadCapacity && volume > 0 && PlainPriceOf(high, prices[0]) &&
      PlainPriceOf(low, prices[1]) && PlainPriceOf(close, prices[2])) {
    // Three digits at a time from the table, the leading zeros of the
    // last group skipped.
    char digits[12];
    char* first = std::end(digits);
    auto rest = static_cast<std::uint32_t>(volume);
    for (; rest >= 1000; rest /= 1000) {
      first -= 3;
      std::memcpy(first, kThreeDigits.digits[rest % 1000], 3);
    }
    first -= 3;
    std::memcpy(first, kThreeDigits.digits[rest], 3);
    first += rest >= 100 ? 0 : rest >= 10 ? 1 : 2;
    AddPlainDay(work, [&](char* text) { std::memcpy(text, head.data(), WorkDay::kHeadCapacity); },
                prices, volume, first, std::end(digits));
    return;
  }
  WorkDay& day = work.addDay(head);
  const std::size_t start = work.lines.size();
  AppendStockLine(work.lines, head, high, low, close, volume);
  work.lines += "\r\n";
  work.addTradingDay(day, start);
}

namespace {

// The date field of a plain history line, its commas included: ",02 Jan 2004,".
constexpr std::ptrdiff_t kDateField = 13;

// The start of the last plain history line read, for the next line, which
// nearly always has the same code and month.
struct KnownLineStart {
  std::size_t codeLength = 0;  // none known when 0
  std::uint64_t start = 0;     // its code and comma
  std::uint64_t startMask = 0;
  std::uint64_t monthYear = 0;  // "Jan 2004": no letters when 0
};

// A history line of the plain form as read: where its code and its date
// field stand, its prices and its volume.
struct PlainHistoryLine {
  const char* code;
  std::size_t codeLength;
  const char* date;  // the comma before it
  PlainPrice prices[3];
  bool positiveVolume;
  const char* volumeText;
};

#if defined(__SSE2__)
// The characters of the numbers of a plain history line, 32 at a time: a
// bit for each character of the class, character k at bit k.
struct NumberMasks {
  std::uint32_t commas, dots, digits, zeros;
};

NumberMasks MasksOf(const char* p) {
  const auto mask = [](__m128i a, __m128i b) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(a)) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(b)) << 16;
  };
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  const auto eq = [&](char c) {
    const __m128i v = _mm_set1_epi8(c);
    return mask(_mm_cmpeq_epi8(lo, v), _mm_cmpeq_epi8(hi, v));
  };
  // A digit, moved to the bottom of the signed range, lies below -118.
  const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(-128 + 10));
  const std::uint32_t digits = mask(_mm_cmplt_epi8(_mm_add_epi8(lo, shift), limit),
                                    _mm_cmplt_epi8(_mm_add_epi8(hi, shift), limit));
  return {eq(','), eq('.'), digits, eq('0')};
}

// The value of the `count` (1 to 4) digits that end before `end`, the four
// characters before `end` being readable: read at once, those before the
// digits cleared.
std::int32_t DigitsBefore(const char* end, int count) {
  std::uint32_t x;
  std::memcpy(&x, end - 4, 4);
  // Cleared before the digits' zeros are taken away, so that no other
  // character borrows from them.
  const std::uint32_t kept = ~0U << (8 * (4 - count));
  x = (x & kept) - (0x30303030U & kept);
  x = (x * 10 + (x >> 8)) & 0x00FF00FFU;
  return static_cast<std::int32_t>((x * 100 + (x >> 16)) & 0xFFFFU);
}

// The three digits of the thousandths of the `count` (0 to 3) decimals from
// `p`, zeros after them, put at `out`; the four characters from `p` being
// readable.
void PutThousandths(char* out, const char* p, int count) {
  std::uint32_t x;
  std::memcpy(&x, p, 4);
  const std::uint32_t kept = ~(~0U << (8 * count));
  x = (x & kept) | (0x30303030U & ~kept);
  std::memcpy(out, &x, 3);
}

// The prices and volume of a plain history line from `r`, just after its
// date, where the 36 characters from `r` are readable and the first 32 hold
// them and the character after the volume: read from the characters' classes, with no
// branch on the numbers' lengths (which vary from line to line and would
// be mispredicted). Returns where the volume's digits stop, or nullptr where
// anything is amiss, and the slower reading below decides.
const char* ReadPlainNumbers(const char* r, PlainHistoryLine& line) {
  const NumberMasks m = MasksOf(r);
  std::uint32_t commas = m.commas;
  int from = 0;
  for (PlainPrice& price : line.prices) {
    if (commas == 0) return nullptr;
    const int to = std::countr_zero(commas);
    if (to == 31) return nullptr;  // no room for the volume
    commas &= commas - 1;
    const std::uint32_t field = (~0U << from) & ~(~0U << to);
    const std::uint32_t dot = m.dots & field;
    // Digits and at most one point, one to four whole digits, one to three
    // decimals after a point.
    if ((field & ~(m.digits | dot)) != 0 || (dot & (dot - 1)) != 0) return nullptr;
    const int point = dot != 0 ? std::countr_zero(dot) : to;
    const int whole = point - from;
    const int decimals = dot != 0 ? to - point - 1 : 0;
    if (whole < 1 || whole > 4 || (dot != 0 && (decimals < 1 || decimals > 3))) return nullptr;
    if (whole == 4 || (whole > 1 && r[from] == '0')) {
      // Above 999, or with zeros before it: by its value.
      const std::int32_t value = DigitsBefore(r + point, whole);
      if (value >= 8192) return nullptr;
      SetPlainWhole(price, value);
      PutThousandths(price.text + price.length - 3, r + point + 1, decimals);
    } else {
      // The history's digits round the point in one word: blanks before
      // the whole part, the point, zeros after the decimals.
      std::uint64_t x;
      std::memcpy(&x, r + point - 4, 8);
      const std::uint64_t kept = (0xFFFFFFFFULL & (~0ULL << (8 * (4 - whole)))) |
                                 (~(~0ULL << (8 * decimals)) << 40);
      constexpr std::uint64_t kFill = 0x3030302E20202020ULL;  // "    .000"
      x = (x & kept) | (kFill & ~kept);
      std::memcpy(price.text, &x, 8);
      price.length = 8;
    }
    price.positive = (field & m.digits & ~m.zeros) != 0;
    from = to + 1;
  }
  // The volume: digits up to the first other character, no more than nine
  // after its leading zeros (so within 32 bits).
  const std::uint32_t after = ~m.digits & (~0U << from);
  if (after == 0) return nullptr;
  const int stop = std::countr_zero(after);
  if (stop == from) return nullptr;
  const std::uint32_t digits = (~0U << from) & ~(~0U << stop);
  const std::uint32_t significant = digits & ~m.zeros;
  if (significant != 0 && stop - std::countr_zero(significant) > 9) return nullptr;
  line.positiveVolume = significant != 0;
  line.volumeText = r + from;
  return r + stop;
}
#endif

// Reads a history line of the plain form from `p`: where its volume's digits
// stop, the line's end if it is one of the plain form; nullptr when what
// stands from `p` is of no plain form. In single precision a price below
// 8192 lies within a quarter of a thousandth of its decimal, so the price
// written is its own digits.
const char* ReadPlainHistoryLine(const char* p, const char* end, PlainHistoryLine& line,
                                 KnownLineStart& known) {
  // A line that starts with the last line's code and its comma has that
  // code, and a line of the last line's month and year has those checked.
  const char* q = p;
  bool sameCode = false;
  if (known.codeLength != 0 && end - p >= 8) {
    std::uint64_t start;
    std::memcpy(&start, p, 8);
    sameCode = ((start ^ known.start) & known.startMask) == 0;
  }
  if (sameCode) {
    q += known.codeLength;
  } else {
    while (q < end && (IsDigit(*q) || IsLetter(*q) || *q == '.')) ++q;
  }
  const std::size_t codeLength = static_cast<std::size_t>(q - p);
  if (codeLength == 0 || codeLength >= kPaddedCodeColumns || end - q < kDateField) return nullptr;
  if (q[0] != ',' || !IsDigit(q[1]) || !IsDigit(q[2]) || q[3] != ' ' || q[12] != ',') return nullptr;
  std::uint64_t monthYear;  // "Jan 2004"
  std::memcpy(&monthYear, q + 4, 8);
  if (monthYear != known.monthYear) {
    if (!IsLetter(q[4]) || !IsLetter(q[5]) || !IsLetter(q[6]) || q[7] != ' ' || !IsDigit(q[8]) ||
        !IsDigit(q[9]) || !IsDigit(q[10]) || !IsDigit(q[11])) {
      return nullptr;
    }
    known.monthYear = monthYear;
  }
  if (!sameCode) {
    // The code, its comma and the date field make 8 characters readable.
    known.codeLength = codeLength;
    known.startMask = ~(~std::uint64_t{0} << (8 * (codeLength + 1)));
    std::memcpy(&known.start, p, 8);
    known.start &= known.startMask;
  }
  line.code = p;
  line.codeLength = codeLength;
  line.date = q;
  const char* r = q + kDateField;
#if defined(__SSE2__)
  constexpr std::ptrdiff_t kReadable = 36;
  if (end - r >= kReadable) {
    if (const char* stop = ReadPlainNumbers(r, line)) return stop;
  }
#endif
  for (PlainPrice& price : line.prices) {
    if (!TakePlainPrice(r, end, price) || r == end || *r != ',') return nullptr;
    ++r;
  }
  line.volumeText = r;
  std::int64_t volume = 0;
  const char* const stop = TakePlainVolumeDigits(r, end, volume);
  line.positiveVolume = volume > 0;
  return stop;
}

// Writes the head "CODE   02Jan2004" of `line` at `head`: from the
// history's own characters, as a copy of characters just written would
// wait for them.
void PutPlainHistoryHead(char* head, const PlainHistoryLine& line) {
  // Put together in two words, each read before either is written: the code
  // and the blanks after it, then the date's characters round its blanks.
  // The date field after the code makes the code's eight characters
  // readable.
  std::uint64_t code, monthYear;
  std::memcpy(&code, line.code, 8);
  const char* const q = line.date;
  std::memcpy(&monthYear, q + 4, 8);  // "Jan 2004"
  const auto byte = [](char c) { return static_cast<std::uint64_t>(static_cast<unsigned char>(c)); };
  const std::uint64_t kept = ~(~std::uint64_t{0} << (8 * line.codeLength)) & 0x00FFFFFFFFFFFFFFULL;
  code = (code & kept) | (0x0020202020202020ULL & ~kept) | byte(q[1]) << 56;
  const std::uint64_t date =
      byte(q[2]) | (monthYear & 0xFFFFFFULL) << 8 | (monthYear & 0xFFFFFFFF00000000ULL);
  std::memcpy(head, &code, 8);
  std::memcpy(head + 8, &date, 8);
}

}  // namespace

bool TakePlainHistoryLine(std::string_view text, WorkDays& work) {
  const char* const end = text.data() + text.size();
  PlainHistoryLine line;
  KnownLineStart known;
  if (ReadPlainHistoryLine(text.data(), end, line, known) != end) return false;
  AddPlainDay(work, [&](char* head) { PutPlainHistoryHead(head, line); }, line.prices,
              line.positiveVolume ? 1 : 0, line.volumeText, end);
  return true;
}

std::size_t TakePlainHistoryLines(std::string_view text, bool last, WorkDays& work,
                                  std::int32_t& count) {
  // The stock lines are written straight into WorkDays::lines, which is
  // made longer a piece at a time (its new characters filled once, in one
  // go) and cut back to the lines written at the end.
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string& lines = work.lines;
  std::size_t used = lines.size();
  // Held here, as the lines' characters written could otherwise be any of
  // them, to be read again after every line.
  char* buffer = lines.data();
  std::size_t filled = used;
  std::int32_t taken = 0;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin;
  LastMonth month;
  KnownLineStart known;
  while (p < end) {
    PlainHistoryLine line;
    const char* const stop = ReadPlainHistoryLine(p, end, line, known);
    if (stop == nullptr) break;
    // The line must end there: at a line end, whose next character tells CR
    // LF from CR, or at the end of the last text.
    if (stop == end ? !last : (!plat::isLineEnd(*stop) || (!last && stop + 1 == end))) break;
    const auto putHead = [&](char* head) { PutPlainHistoryHead(head, line); };
    if (IsPlainTradingDay(line.prices, line.positiveVolume)) {
      if (filled - used < kLongestPlainLine) {
        // No more than the rest of the text can need (a stock line is less
        // than twice as long as the plain line it comes from), so that a
        // short history fills no more than its lines; and within the room
        // reserved for the lines where it holds another one, as a piece
        // beyond it would move them all to a buffer of twice the size.
        const std::size_t wanted =
            std::min(kPiece, 2 * static_cast<std::size_t>(end - p) + kLongestPlainLine);
        const std::size_t room = lines.capacity() - used;
        lines.resize(used + (room >= kLongestPlainLine ? std::min(room, wanted) : wanted));
        buffer = lines.data();
        filled = lines.size();
      }
      const std::size_t length =
          PutPlainStockLine(buffer + used, putHead, line.prices, line.volumeText, stop);
      AddPlainTradingDay(work, used, length);
      DatePlainTradingDay(work, line.date,
                          std::string_view(buffer + used, WorkDay::kHeadCapacity), month);
      used += length;
    } else {
      AddPlainOtherDay(work, putHead);
    }
    ++taken;
    p = stop == end ? end : stop + plat::lineEndLength(text, static_cast<std::size_t>(stop - begin));
  }
  lines.resize(used);
  count += taken;
  return static_cast<std::size_t>(p - begin);
}

namespace {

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

}  // namespace
