// The check's quick reading of a stock file's lines (TakeOrderedFixedWidthDays
// in stock_line_read.h): nearly every line of a market's stock files goes
// through it once at every --check, so it judges the commonest form of the
// writer's layout many lines at a time and hands every other line to the
// exact fixed-width reading beside it, which hands what it can't read to
// the general reading.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/stock_date.h"
#include "data/stock_line_read.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_lines.h"
#include "platform/runtime/vector_registers.h"

namespace {

// The month of the three letters `key` (the first in its low byte) as the
// writer spells them, or 0. A multiplication spreads the thirteen spellings
// over sixteen places, one each.
[[gnu::always_inline]] inline int WrittenMonth(std::uint32_t key) {
  struct Place {
    std::uint32_t key;
    int month;
  };
  constexpr auto K = [](const char (&m)[4]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(m[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(m[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(m[2])) << 16;
  };
  static constexpr Place kPlaces[16] = {
      {K("Nov"), 11}, {K("Sep"), 9},  {0, 0},         {0, 0},        {K("Aug"), 8}, {K("Mar"), 3},
      {K("Apr"), 4},  {0, 0},         {K("Jul"), 7},  {K("Dec"), 12}, {K("Oct"), 10},
      {K("Okt"), 10}, {K("Jan"), 1},  {K("Jun"), 6},  {K("May"), 5},  {K("Feb"), 2}};
  constexpr std::uint32_t kSpread = 0xa671;
  const Place& place = kPlaces[(key * kSpread) >> 28];
  return place.key == key ? place.month : 0;
}

// How many days the month `month` of `year` has.
constexpr unsigned DaysInMonth(int month, int year) {
  constexpr unsigned kMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return kMonthDays[month] + (month == 2 && leap ? 1 : 0);
}

// The day of a head whose columns 7 to 15 hold a date as the writer writes
// it; 0 where they hold anything else or name no real day.
[[gnu::always_inline]] inline DayNumber WrittenHeadDay(const char* head) {
  const unsigned d0 = static_cast<unsigned char>(head[7]) - unsigned{'0'};
  const unsigned d1 = static_cast<unsigned char>(head[8]) - unsigned{'0'};
  std::uint32_t yearWord;
  std::memcpy(&yearWord, head + 12, sizeof yearWord);
  const std::uint64_t yearDigits = plat::digitValuesOf(yearWord);
  if (d0 > 9 || d1 > 9 || plat::nonDigitBytes(yearDigits & 0xffffffffULL) != 0) return 0;
  // The month's letters and the year's first digit as one word, the digit
  // masked off: three bytes copied on their own would stall the load.
  std::uint32_t key;
  std::memcpy(&key, head + 9, sizeof key);
  const int month = WrittenMonth(key & 0xffffff);
  const int year = static_cast<int>((yearDigits & 0xff) * 1000 + ((yearDigits >> 8) & 0xff) * 100 +
                                    ((yearDigits >> 16) & 0xff) * 10 + ((yearDigits >> 24) & 0xff));
  const unsigned day = d0 * 10 + d1;
  if (month == 0 || year < 1000 || day == 0 || day > DaysInMonth(month, year)) return 0;
  return year * 10000 + month * 100 + static_cast<int>(day);
}

// A close that moved by more than the watch's share of the one before.
[[gnu::always_inline]] inline void WatchClose(CloseWatch& watch, float& before, double share,
                                              const char* line, float close) {
  const double was = before, now = close;
  if (was > 0 && now > 0 && std::fabs(now - was) > share * was) {
    watch.jumps.push_back({line, before});
  }
  before = close;
}

#if defined(__SSE2__)
// The watch's share in 1024ths, a little less, for a test in whole
// thousandths that lets through every close WatchClose could find moved
// (and a few more, which it then judges): the two prices' rounding to
// single precision moves their difference by less than 2/1024 of the close
// before for any close up to 16,000 times it, and a close further off has
// moved by more than any share up to 1,000. 0, which lets every close
// through, for a share outside that range.
std::int64_t WatchedShareBelow(double share) {
  if (!(share >= 1.0 / 64 && share <= 1000)) return 0;
  return static_cast<std::int64_t>(share * 1024) - 2;
}

[[gnu::always_inline]] inline bool MayHaveMoved(std::int64_t close, std::int64_t before,
                                                std::int64_t shareBelow) {
  const std::int64_t moved = close > before ? close - before : before - close;
  return moved * 1024 >= shareBelow * before;
}

// The month and year of the last day taken: the next line of the same
// month, nearly every line, is dated by its day's two digits alone.
struct HeldMonth {
  std::uint64_t key = ~std::uint64_t{0};  // columns 9 to 15, the month and year
  DayNumber first = 0;                    // the month's day 0
  unsigned days = 0;
};

// The close in thousandths of a line in the writer's layout, from the low
// four bits of its columns 32 to 47 (a digit's value, 0 for a leading blank
// and the point): its whole digits and decimals weighed by pairs.
[[gnu::always_inline]] inline std::int32_t FixedCloseThousandths(__m128i values) {
  const __m128i weights = _mm_setr_epi16(0, 100, 10, 1, 0, 100, 10, 1);
  const __m128i pairs = _mm_madd_epi16(_mm_unpacklo_epi8(values, _mm_setzero_si128()), weights);
  const __m128i sums = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 4));
  return _mm_cvtsi128_si32(sums) * 1000 + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}

// The line feeds among the 64 characters from `p`, bit i for character i.
[[gnu::always_inline]] inline std::uint64_t LineFeedsOf(const char* p) {
  const __m128i feed = _mm_set1_epi8('\n');
  std::uint64_t feeds = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    feeds |= static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, feed))))
             << (16 * i);
  }
  return feeds;
}

// The lines that TakeOrderedFixedWidthDays takes, as many as follow one
// another at `p` in the commonest form of the writer's layout (a volume of
// up to seven digits, an LF or CR LF at the end), each judged with few
// branches: every column up to the volume against one pattern in two wide
// loads, the volume's digits as one word, the date by its month held from
// the line before. Each line is found by the line feeds of the text, found
// 64 characters at a time, and not by reading the line before to its end:
// the lines are then judged side by side, where one line's end found by
// its own characters would hold up the next line's loads. Only lines whose
// every load lies before `end` are looked at. Returns where it stopped,
// before a line that the exact reading then takes or refuses.
template <bool Watched>
const char* TakeCommonOrderedDays(const char* p, const char* end, DayNumber& lastDay,
                                  CloseWatch* watch) {
  constexpr std::ptrdiff_t kReach = 64;
  // Columns 16 to 47, as character ^ pattern: 0 where a blank or point is
  // due, a digit's value where a digit is, and at the two first characters
  // of each price a digit's value or 0x10 (a blank).
  const __m128i pattern1 = _mm_setr_epi8(' ', '0', '0', '0', '.', '0', '0', '0', ' ', '0', '0', '0',
                                         '.', '0', '0', '0');
  const __m128i pattern2 = _mm_setr_epi8(' ', '0', '0', '0', '.', '0', '0', '0', ' ', ' ', 0, 0, 0,
                                         0, 0, 0);
  constexpr char kAny = static_cast<char>(0xff);
  const __m128i limit1 = _mm_setr_epi8(0, 0x10, 0x10, 9, 0, 9, 9, 9, 0, 0x10, 0x10, 9, 0, 9, 9, 9);
  const __m128i limit2 = _mm_setr_epi8(0, 0x10, 0x10, 9, 0, 9, 9, 9, 0, 0, kAny, kAny, kAny, kAny,
                                       kAny, kAny);
  // The low four bits of every character that is due to be a digit or a
  // blank are those of a digit.
  const __m128i low4 = _mm_set1_epi8(0x0f);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i lowLimit2 = _mm_setr_epi8(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0x0f, 0x0f, 0x0f, 0x0f,
                                          0x0f, 0x0f);
  // At the first of each price's two leading characters: a blank (0x10)
  // after a digit there is wrong.
  const __m128i leading1 = _mm_setr_epi8(0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0);
  const __m128i leading2 = _mm_setr_epi8(0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m128i zero = _mm_setzero_si128();
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr std::uint64_t kCodeColumns = 0x00ffffffffffffffULL;

  HeldMonth month;
  DayNumber last = lastDay;
  // The close before in thousandths once a line here gave it, -1 until
  // then; its single-precision value is formed only where needed.
  std::int64_t beforeThousandths = -1;
  float before = Watched ? watch->last : 0;
  const double share = Watched ? watch->share : 0;
  const std::int64_t shareBelow = WatchedShareBelow(share);

  // Whether the line from `line` to its line feed at `feed` is one to take.
  const auto take = [&](const char* line, const char* feed) {
    if (end - line < kReach) return false;
    std::uint64_t head, date;
    std::memcpy(&head, line, sizeof head);
    std::memcpy(&date, line + 8, sizeof date);
    // The code and its blanks hold no control character (no line end, no
    // character 26); no line begins with a byte order mark's first byte.
    const std::uint64_t control = (head - kOnes * ' ') & ~head & kHighBits & kCodeColumns;
    if (control != 0 || (head & 0xff) == static_cast<unsigned char>(plat::kByteOrderMark[0])) {
      return false;
    }

    const __m128i x1 =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 16)), pattern1);
    const __m128i x2 =
        _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 32)), pattern2);
    // Every byte 0 where the columns are right: over its limit, a low half
    // beyond a digit's, or a blank after a digit, each leaves bits behind.
    const __m128i wrong1 = _mm_or_si128(
        _mm_or_si128(_mm_subs_epu8(x1, limit1), _mm_subs_epu8(_mm_and_si128(x1, low4), nine)),
        _mm_and_si128(_mm_andnot_si128(x1, _mm_srli_si128(x1, 1)), leading1));
    const __m128i low2 = _mm_and_si128(x2, low4);
    const __m128i wrong2 = _mm_or_si128(
        _mm_or_si128(_mm_subs_epu8(x2, limit2), _mm_subs_epu8(low2, lowLimit2)),
        _mm_and_si128(_mm_andnot_si128(x2, _mm_srli_si128(x2, 1)), leading2));
    const __m128i wrong = _mm_or_si128(wrong1, wrong2);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wrong, zero)) != 0xffff) return false;

    // One to seven digits of volume, then the line feed or CR LF.
    std::uint64_t volume;
    std::memcpy(&volume, line + kStockVolumeColumn, sizeof volume);
    const std::uint64_t others = plat::nonDigitBytes(plat::digitValuesOf(volume));
    if (others == 0 || (others & 0x80) != 0) return false;
    const std::size_t stop =
        kStockVolumeColumn + static_cast<std::size_t>(std::countr_zero(others)) / 8;
    const std::size_t length = static_cast<std::size_t>(feed - line);
    if (stop != length && (stop + 1 != length || line[stop] != '\r')) return false;

    const std::uint64_t key = date >> 8;
    if (key != month.key) {
      const DayNumber day = WrittenHeadDay(line);
      if (day == 0) return false;
      month.key = key;
      month.first = day - day % 100;
      month.days = DaysInMonth(day / 100 % 100, day / 10000);
    }
    const unsigned tens = static_cast<unsigned>(head >> 56) - unsigned{'0'};
    const unsigned ones = static_cast<unsigned>(date & 0xff) - unsigned{'0'};
    const unsigned dayOfMonth = tens * 10 + ones;
    if (tens > 9 || ones > 9 || dayOfMonth - 1 >= month.days) return false;
    const DayNumber day = month.first + static_cast<DayNumber>(dayOfMonth);
    if (day <= last) return false;
    last = day;
    if constexpr (Watched) {
      const std::int32_t close = FixedCloseThousandths(low2);
      if (beforeThousandths < 0 || MayHaveMoved(close, beforeThousandths, shareBelow)) {
        if (beforeThousandths >= 0) {
          before = FixedWidthPrice(static_cast<std::int32_t>(beforeThousandths));
        }
        WatchClose(*watch, before, share, line, FixedWidthPrice(close));
      }
      beforeThousandths = close;
    }
    return true;
  };

  const char* line = p;
  for (const char* block = p; end - block >= kReach; block += kReach) {
    std::uint64_t feeds = LineFeedsOf(block);
    bool going = true;
    for (; feeds != 0; feeds &= feeds - 1) {
      const char* const feed = block + std::countr_zero(feeds);
      if (!take(line, feed)) {
        going = false;
        break;
      }
      line = feed + 1;
    }
    if (!going) break;
  }
  lastDay = last;
  if constexpr (Watched) {
    watch->last = beforeThousandths >= 0
                      ? FixedWidthPrice(static_cast<std::int32_t>(beforeThousandths))
                      : before;
  }
  return line;
}
#endif

}  // namespace

std::size_t TakeOrderedFixedWidthDays(std::string_view text, DayNumber& lastDay,
                                      CloseWatch* watch) {
  plat::releaseWideRegisters();
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
#if defined(__SSE2__)
    p = watch != nullptr ? TakeCommonOrderedDays<true>(p, end, lastDay, watch)
                         : TakeCommonOrderedDays<false>(p, end, lastDay, watch);
#endif
    // A line of a rarer form of the layout, or one of the last few.
    StockLineFields fields;
    const std::size_t used =
        TakeFixedWidthStockLine(std::string_view(p, static_cast<std::size_t>(end - p)), fields);
    if (used == 0 || p[0] == plat::kByteOrderMark[0]) break;
    const DayNumber day = WrittenHeadDay(p);
    if (day <= lastDay) break;
    lastDay = day;
    if (watch != nullptr) WatchClose(*watch, watch->last, watch->share, p, fields.close);
    p += used;
  }
  return static_cast<std::size_t>(p - text.data());
}
