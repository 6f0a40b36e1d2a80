#include "chart/trading_results.h"


#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chart/main_window_link.h"
#include "data/damaged_files.h"
#include "platform/gui/menu.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"

namespace {

constexpr std::size_t kCodeWidth = 5;
// The buy and sell values between the code and the gain or loss.
constexpr std::size_t kValuesWidth = 20;
constexpr int kFigureWidth = 10;

bool IsTradeLine(std::string_view code) {
  return code.size() == kCodeWidth && code != "Stock" && code != "     ";
}

// The gain or loss of the trade line that the read buffer holds whole, taken
// in one pass, after which the line is skipped. Nothing when that line is no
// trade line, or its figure is not a plain number, or the buffer does not
// hold it: the caller then reads the line field by field, and reports a
// faulty figure in the reader's words.
std::optional<float> BufferedGainOrLoss(plat::TextFile& in) {
  const std::optional<std::string_view> line = in.bufferedLine();
  if (!line || !IsTradeLine(line->substr(0, kCodeWidth))) return std::nullopt;
  std::string_view rest = line->substr(std::min(line->size(), kCodeWidth + kValuesWidth));
  double value = 0;
  if (!plat::parseReal(plat::takeNumberToken(rest, plat::kRealTokenChars), value)) {
    return std::nullopt;
  }
  in.skipBufferedLine(*line);
  return static_cast<float>(value);
}

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// Sums the trade lines at the start of `text` whose gain or loss is a plain
// decimal, skipping the other lines that are no trade lines, as long as
// their line ends lie in `text`; returns how many characters they took.
// Stops before a trade line with another figure, a character 26, or a line
// that `text` does not hold whole, which the caller reads as before.
// The gain or loss of a trade line as the program writes it, code, values
// and "%10.2f", in hundredths with its sign: the figure's whole part of up
// to six digits read as one word, with no branch that depends on its
// length or sign. Nothing for a line of any other form.
struct Figure {
  std::int32_t hundredths;
  bool negative;
};
[[gnu::always_inline]] inline std::optional<Figure> WrittenFigure(std::string_view line) {
  constexpr std::size_t kLineLength = kCodeWidth + kValuesWidth + kFigureWidth;
  if (line.size() != kLineLength) return std::nullopt;
  const char* const f = line.data() + kCodeWidth + kValuesWidth;
  // "   -123.45": seven characters of whole part, the point, two decimals.
  constexpr int kWhole = 7;
  if (f[kWhole] != '.' || !IsDigit(f[kWhole + 1]) || !IsDigit(f[kWhole + 2])) return std::nullopt;
  constexpr std::uint64_t kWholeBytes = 0x00ffffffffffffffULL;
  std::uint64_t word;
  std::memcpy(&word, f, sizeof word);
  const std::uint64_t values = plat::digitValuesOf(word);
  const std::uint64_t others = plat::nonDigitBytes(values) & kWholeBytes;
  // The digits run from after the last other character to the point; at
  // least one, at most six (a first character that is no digit).
  constexpr std::uint64_t kFirst = 0x80, kLast = std::uint64_t{0x80} << (8 * (kWhole - 1));
  if ((others & kFirst) == 0 || (others & kLast) != 0) return std::nullopt;
  const int start = (64 - std::countl_zero(others)) / 8;  // the first digit
  // Before the digits: blanks, the last of them perhaps a minus sign.
  const char sign = f[start - 1];
  if (sign != ' ' && sign != '-') return std::nullopt;
  const std::uint64_t blanks = word ^ (plat::kEveryByte * ' ');
  const std::uint64_t beforeSign = (std::uint64_t{1} << (8 * (start - 1))) - 1;
  if ((blanks & beforeSign) != 0) return std::nullopt;
  // The digits at the word's end, with zeros before them.
  const std::uint64_t digits = values & kWholeBytes & ~((std::uint64_t{1} << (8 * start)) - 1);
  const std::uint64_t v = plat::eightDigitNumber(digits << 8);
  const std::int32_t hundredths = static_cast<std::int32_t>(v) * 100 +
                                  (f[kWhole + 1] - '0') * 10 + (f[kWhole + 2] - '0');
  return Figure{hundredths, sign == '-'};
}

// Sums the trade lines at the start of `text` as the program writes them,
// each ended with CR LF, taken at their fixed length with no search for the
// line's end: the figure's columns hold only what WrittenFigure allows, so a
// line end or character 26 could stand only in the code and values, which
// are looked at in one step. Returns how many characters they took; stops
// before any other line.
std::size_t SumWrittenLines(std::string_view text, float& total, std::int32_t& count) {
  constexpr std::size_t kLineLength = kCodeWidth + kValuesWidth + kFigureWidth;
  const char* p = text.data();
  const char* const end = p + text.size();
  float sum = total;
  std::int32_t lines = count;
  while (static_cast<std::size_t>(end - p) >= kLineLength + 2 && p[kLineLength] == '\r' &&
         p[kLineLength + 1] == '\n' &&
         plat::findLineStop(p, kCodeWidth + kValuesWidth) == kCodeWidth + kValuesWidth &&
         IsTradeLine(std::string_view(p, kCodeWidth))) {
    const std::optional<Figure> figure = WrittenFigure(std::string_view(p, kLineLength));
    if (!figure) break;
    const float value = HundredthsAsSingle(figure->hundredths);
    sum = sum + (figure->negative ? -value : value);
    ++lines;
    p += kLineLength + 2;
  }
  total = sum;
  count = lines;
  return static_cast<std::size_t>(p - text.data());
}

std::size_t SumWholeLines(std::string_view text, float& total, std::int32_t& count) {
  constexpr unsigned char kLastBlank = ' ';
  const std::size_t written = SumWrittenLines(text, total, count);
  if (written > 0) return written;
  return plat::takeWholeLines(text, [&](std::string_view line) {
    if (!IsTradeLine(line.substr(0, kCodeWidth))) return true;
    if (const std::optional<Figure> figure = WrittenFigure(line)) {
      const float value = HundredthsAsSingle(figure->hundredths);
      total = total + (figure->negative ? -value : value);
      ++count;
      return true;
    }
    const char* const stop = line.data() + line.size();
    const char* q = line.data() + std::min(line.size(), kCodeWidth + kValuesWidth);
    while (q < stop && static_cast<unsigned char>(*q) <= kLastBlank) ++q;
    // Nearly every figure is written with two decimals: taken in
    // hundredths, without a division.
    const bool negative = q < stop && *q == '-';
    const char* d = q + (negative ? 1 : 0);
    std::int32_t hundredths = 0;
    int digits = 0;
    for (; d < stop && IsDigit(*d) && digits < 6; ++d, ++digits) {
      hundredths = hundredths * 10 + (*d - '0');
    }
    if (digits > 0 && stop - d >= 3 && d[0] == '.' && IsDigit(d[1]) && IsDigit(d[2]) &&
        (d + 3 == stop || static_cast<unsigned char>(d[3]) <= kLastBlank)) {
      hundredths = hundredths * 100 + (d[1] - '0') * 10 + (d[2] - '0');
      const float value = HundredthsAsSingle(hundredths);
      total = total + (negative ? -value : value);
      ++count;
      return true;
    }
    double value = 0;
    const char* const after = plat::parseShortDecimalPrefix(q, stop, value);
    if (after == nullptr || (after != stop && static_cast<unsigned char>(*after) > kLastBlank)) {
      return false;
    }
    total = total + static_cast<float>(value);
    ++count;
    return true;
  });
}

std::string SummaryLine(const char* caption, const std::string& figure) {
  return std::string("     ") + caption + figure;
}

}  // namespace

float HundredthsAsSingle(std::int32_t hundredths) {
  // The double nearest 1/100: the product rounds to the same single as the
  // quotient for every figure below a million dollars, which the tests
  // check one by one.
  constexpr double kHundredth = 0.01;
  return static_cast<float>(hundredths * kHundredth);
}

void SummariseTrades(State& s) {
  if (!plat::fileExists(s.ResultsFileName)) return;
  plat::TextFile& in = s.InFile;
  in.assign(s.ResultsFileName);
  in.reset();
  float total = 0;
  std::int32_t count = 0;
  bool marked = false;
  try {
    for (;;) {
      // Lines by the buffer-full, then one line as before.
      in.skipBuffered(SumWholeLines(in.bufferedText(), total, count));
      if (in.eof()) break;
      if (const std::optional<float> gainOrLoss = BufferedGainOrLoss(in)) {
        total = total + *gainOrLoss;
        ++count;
        continue;
      }
      if (IsTradeLine(in.readField(kCodeWidth))) {
        in.readField(kValuesWidth);
        total = total + static_cast<float>(in.readReal());
        ++count;
      }
      in.readln();
    }
    // Read to its end already: the append need not look for an end mark
    // unless one was met.
    marked = in.endedAtMark();
    in.close();
  } catch (...) {
    in.closeQuietly();
    throw;
  }

  const double fee = static_cast<double>(s.Brokerage) + static_cast<double>(s.StampDuty);
  const float costs = -static_cast<float>(count * fee);
  const float average =
      count == 0 ? 0.0f
                 : static_cast<float>((static_cast<double>(total) + costs) / count);

  plat::TextFile& out = s.OutFile;
  out.assign(s.ResultsFileName);
  try {
    if (marked) {
      out.append();
      ShowMovedAside(out);
    } else {
      out.appendUnscanned();
    }
    out.writeLine(SummaryLine("Number of Trades  = ", plat::formatFixed(count, 0, kFigureWidth)));
    out.writeLine(SummaryLine("Total Gain / Loss = ", plat::formatFixed(total, 2, kFigureWidth)));
    out.writeLine(SummaryLine("Brokerage + Tax   = ", plat::formatFixed(costs, 2, kFigureWidth)));
    out.writeLine(
        SummaryLine("Everage Gain/Loss = ", plat::formatFixed(average, 2, kFigureWidth)));
    out.close();
  } catch (...) {
    out.closeQuietly();
    throw;
  }
}

void Tradingresults1Click(State& s) {
  SummariseTrades(s);
  s.MainLink->showTextFile(s.ResultsFileName, "Trading results", 48, 219, 380, 339);
}

void WireTradingResults(State& s) {
  s.MainLink->tradingresults1().onClick = [&s] { Tradingresults1Click(s); };
}
