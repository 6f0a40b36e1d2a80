#include "data/stock_line_plain.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/comma_fields.h"
#include "data/stock_file.h"
#include "data/stock_line_read.h"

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
  if (!prices[0].positive() || !prices[1].positive() || !prices[2].positive() || volume <= 0) {
    day.offset = work.heads.size();
    work.heads.resize(day.offset + WorkDay::kHeadCapacity);
    putHead(work.heads.data() + day.offset);
    return;
  }
  // Head, three prices of up to 8 characters after a blank, two blanks, up
  // to ten digits and CR LF, written on the stack and appended at once: a
  // string grown first fills its new characters, and that filling of a few
  // dozen bytes costs more than the line's writing.
  constexpr std::size_t kLongestLine = WorkDay::kHeadCapacity + 3 * 9 + 2 + 10 + 2;
  std::string& lines = work.lines;
  const std::size_t start = lines.size();
  char text[kLongestLine];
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
  lines.append(text, static_cast<std::size_t>(out - text));
  day.offset = work.heads.size();  // no head was kept aside
  work.addTradingDay(day, start);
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
  price = {thousandths / 1000, thousandths % 1000};
  return true;
}

}  // namespace

void AddTradingDay(WorkDays& work, std::string_view head, float high, float low, float close,
                   std::int32_t volume) {
  PlainPrice prices[3];
  if (head.size() == WorkDay::kHeadCapacity && volume > 0 && PlainPriceOf(high, prices[0]) &&
      PlainPriceOf(low, prices[1]) && PlainPriceOf(close, prices[2])) {
    char digits[10];
    char* first = std::end(digits);
    for (auto rest = static_cast<std::uint32_t>(volume); rest > 0; rest /= 10) {
      *--first = static_cast<char>('0' + rest % 10);
    }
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

// In single precision a price below 8192 lies within a quarter of a
// thousandth of its decimal, so the price written is its own digits.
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
