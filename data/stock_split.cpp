#include "data/stock_split.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "data/daily_line.h"
#include "data/stock_file.h"
#include "data/stock_file_check.h"
#include "data/stock_file_replace.h"
#include "data/stock_line_read.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/numbers.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_lines.h"
#include "platform/runtime/text_scan.h"

namespace {

using Wide = unsigned __int128;

// A mantissa of more significant digits than this, or a price of a billion
// dollars and more at the new share count, is beyond any share price: such a
// line is kept as it stands rather than rounded out of recognition.
constexpr int kMostPriceDigits = 20;
constexpr std::int64_t kLargestThousandths = 1000000000000;

Wide PowerOfTen(int exponent) {
  Wide power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// num / den rounded to the nearest whole number, halves to the even one.
Wide RoundHalfEven(Wide num, Wide den) {
  Wide quotient = num / den;
  const Wide twice = (num % den) * 2;
  if (twice > den || (twice == den && quotient % 2 == 1)) ++quotient;
  return quotient;
}

// A price token as written (sign, digits, point, exponent), divided by the
// ratio and rounded half to even to whole thousandths. False for a token of
// another form or out of range.
bool DividedThousandths(std::string_view token, const SplitRatio& ratio, std::int64_t& result) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  Wide mantissa = 0;
  int significant = 0;
  int exponent = 0;
  bool digits = false;
  bool point = false;
  std::size_t i = 0;
  for (; i < token.size(); ++i) {
    const char c = token[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    digits = true;
    if (mantissa != 0 || c != '0') {
      if (++significant > kMostPriceDigits) return false;
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
    }
    if (point) --exponent;
  }
  if (!digits) return false;
  if (i < token.size()) {
    if (token[i] != 'e' && token[i] != 'E') return false;
    int written = 0;
    std::string_view rest = token.substr(i + 1);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), written);
    if (error != std::errc() || end != rest.data() + rest.size() || written > 100 ||
        written < -100) {
      return false;
    }
    exponent += written;
  }
  // value * oldShares / newShares in thousandths.
  Wide num = mantissa * static_cast<Wide>(ratio.oldShares);
  Wide den = static_cast<Wide>(ratio.newShares);
  const int shift = exponent + 3;
  if (mantissa == 0) {
    num = 0;
  } else if (shift > 12) {
    return false;
  } else if (shift >= 0) {
    num *= PowerOfTen(shift);
  } else if (shift < -33) {
    num = 0;  // far below half a thousandth
  } else {
    den *= PowerOfTen(-shift);
  }
  Wide thousandths = RoundHalfEven(num, den);
  if (thousandths > static_cast<Wide>(kLargestThousandths)) return false;
  if (thousandths == 0 && mantissa != 0) thousandths = 1;
  result = static_cast<std::int64_t>(thousandths) * (negative ? -1 : 1);
  return true;
}

// A volume token multiplied by the ratio, rounded half to even. False when
// the token is no whole number or the volume passes the 32-bit range.
bool MultipliedVolume(std::string_view token, const SplitRatio& ratio, std::int64_t& result) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::int64_t volume = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), volume);
  if (error != std::errc() || end != token.data() + token.size()) return false;
  const bool negative = volume < 0;
  const Wide magnitude = static_cast<Wide>(negative ? -volume : volume);
  Wide product = RoundHalfEven(magnitude * static_cast<Wide>(ratio.newShares),
                               static_cast<Wide>(ratio.oldShares));
  if (product == 0 && magnitude != 0) product = 1;
  if (product > static_cast<Wide>(std::numeric_limits<std::int32_t>::max())) return false;
  result = static_cast<std::int64_t>(product) * (negative ? -1 : 1);
  return true;
}

enum class LineAdjustment { Done, Unreadable, VolumeTooLarge };

// The stock line `line` at the new share count, in the writer's layout.
LineAdjustment AdjustLine(std::string_view line, const SplitRatio& ratio, std::string& out) {
  const std::vector<std::string_view> tokens =
      FigureTokens(line.substr(kStockLineHeadWidth), 4);
  if (tokens.size() < 4) return LineAdjustment::Unreadable;
  std::int64_t prices[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!DividedThousandths(tokens[static_cast<std::size_t>(i)], ratio, prices[i])) {
      return LineAdjustment::Unreadable;
    }
  }
  std::int64_t volume = 0;
  if (!MultipliedVolume(tokens[3], ratio, volume)) return LineAdjustment::VolumeTooLarge;
  AppendStockLine(out, line.substr(0, kStockLineHeadWidth), static_cast<double>(prices[0]) / 1000,
                  static_cast<double>(prices[1]) / 1000, static_cast<double>(prices[2]) / 1000,
                  volume);
  return LineAdjustment::Done;
}

// The line of `bytes` that begins at `start`, and in `next` where the one
// after it begins: CR LF, CR, LF and a character 26 each end a line.
std::string_view NextLine(std::string_view bytes, std::size_t start, std::size_t& next) {
  const std::size_t stop = start + plat::findLineStop(bytes.data() + start, bytes.size() - start);
  next = stop;
  if (next < bytes.size()) {
    next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
  }
  return bytes.substr(start, stop - start);
}

// Where the text of `bytes` begins, after a byte order mark.
std::size_t TextStart(std::string_view bytes) {
  return bytes.substr(0, plat::kByteOrderMark.size()) == plat::kByteOrderMark
             ? plat::kByteOrderMark.size()
             : 0;
}

// The stock's name in the record and in a --split: the file's name without
// its extension.
std::string StockOfFile(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool SameRatio(const SplitRatio& a, const SplitRatio& b) {
  return a.newShares * b.oldShares == b.newShares * a.oldShares;
}

// True when kSplitRecordName notes the split of `stock` at `day` by `ratio`.
bool NotedBefore(std::string_view recorded, const std::string& stock, DayNumber day,
                 const SplitRatio& ratio) {
  for (std::size_t start = 0, next = 0; start < recorded.size(); start = next) {
    // The day and the ratio are the last two words: a stock's name may
    // hold blanks.
    std::string_view line = TrimBlanks(NextLine(recorded, start, next));
    const std::size_t ratioAt = line.find_last_of(' ');
    if (ratioAt == std::string_view::npos) continue;
    const std::optional<SplitRatio> notedRatio = ParseSplitRatio(line.substr(ratioAt + 1));
    line = TrimBlanks(line.substr(0, ratioAt));
    const std::size_t dayAt = line.find_last_of(' ');
    if (dayAt == std::string_view::npos) continue;
    const std::optional<DayNumber> noted = ParseStockDate(line.substr(dayAt + 1));
    if (TrimBlanks(line.substr(0, dayAt)) == stock && noted == day && notedRatio &&
        SameRatio(*notedRatio, ratio)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<SplitRatio> ParseSplitRatio(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::int64_t sides[2] = {};
  const std::string_view parts[2] = {text.substr(0, colon), text.substr(colon + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string_view part = parts[i];
    if (part.empty() || part.size() > 7) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      sides[i] = sides[i] * 10 + (c - '0');
    }
    if (sides[i] < 1 || sides[i] > kLargestSplitShares) return std::nullopt;
  }
  return SplitRatio{sides[0], sides[1]};
}

std::string FormatSplitRatio(const SplitRatio& ratio) {
  return std::to_string(ratio.newShares) + ":" + std::to_string(ratio.oldShares);
}

std::optional<DayNumber> ParseSplitDate(std::string_view text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    int fields[3] = {};
    const std::string_view parts[3] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2)};
    for (int i = 0; i < 3; ++i) {
      for (char c : parts[i]) {
        if (c < '0' || c > '9') return std::nullopt;
        fields[i] = fields[i] * 10 + (c - '0');
      }
    }
    return MakeDayNumber(fields[0], fields[1], fields[2]);
  }
  return ParseStockDate(text);
}

AdjustedText AdjustStockText(std::string_view bytes, DayNumber day, const SplitRatio& ratio) {
  AdjustedText result;
  result.text.reserve(bytes.size() + bytes.size() / 8);
  // A byte order mark at the start belongs to no line.
  const std::size_t first = TextStart(bytes);
  result.text.append(bytes.substr(0, first));
  std::int64_t number = 0;
  for (std::size_t start = first, next = 0; start < bytes.size(); start = next) {
    const std::string_view line = NextLine(bytes, start, next);
    // Each line end is kept as it stands.
    const std::string_view breaks = bytes.substr(start + line.size(), next - start - line.size());
    ++number;
    if (line.empty()) {
      result.text.append(breaks);
      continue;
    }
    const std::optional<DayNumber> lineDay = StockLineDayIfWhole(line);
    if (!lineDay) {
      result.unreadable.emplace_back(number, std::string(line));
    } else if (*lineDay == day) {
      result.dayFound = true;
    } else if (*lineDay < day) {
      const std::size_t before = result.text.size();
      switch (AdjustLine(line, ratio, result.text)) {
        case LineAdjustment::Done:
          ++result.adjusted;
          result.text.append(breaks);
          continue;
        case LineAdjustment::Unreadable:
          result.unreadable.emplace_back(number, std::string(line));
          break;
        case LineAdjustment::VolumeTooLarge:
          if (result.volumeTooLarge == 0) result.volumeTooLarge = number;
          break;
      }
      result.text.resize(before);
    }
    result.text.append(line);
    result.text.append(breaks);
  }
  return result;
}

SplitOutcome SplitStockFile(const std::string& name, DayNumber day, const SplitRatio& ratio,
                            bool force, std::string& said) {
  const std::string bytes = plat::readFileBytes(name);
  const AdjustedText adjusted = AdjustStockText(bytes, day, ratio);
  const std::string split = FormatSplitRatio(ratio) + " of " + FormatDayNumber(day);
  if (!adjusted.dayFound) {
    said = name + " holds no day " + FormatDayNumber(day) + "; nothing was changed.";
    plat::showMessage(said);
    return SplitOutcome::DayNotInFile;
  }
  if (adjusted.volumeTooLarge > 0) {
    said = "The split " + split + " would make the volume of line " +
           std::to_string(adjusted.volumeTooLarge) + " of " + name +
           " larger than 2147483647, more than a stock file holds; nothing was changed.";
    plat::showMessage(said);
    return SplitOutcome::VolumeTooLarge;
  }
  const std::string stock = StockOfFile(name);
  const std::string original = name + "~";
  const std::string recorded =
      plat::fileExists(kSplitRecordName) ? plat::readFileBytes(kSplitRecordName) : std::string();
  const bool noted = NotedBefore(recorded, stock, day, ratio);
  // Noted, but the file still equals its copy: that split was cut short
  // before the file took its place, and its note stands for this one.
  const bool cutShort =
      noted && plat::fileExists(original) && plat::readFileBytes(original) == bytes;
  if (noted && !cutShort && !force) {
    said = "The split " + split + " of " + name + " was made before (" + kSplitRecordName +
           " notes it); nothing was changed.";
    plat::showMessage(said);
    return SplitOutcome::MadeBefore;
  }
  for (const auto& [number, text] : adjusted.unreadable) {
    plat::showMessage("Line " + std::to_string(number) + " of " + name +
                      " can't be read as a stock line; it was kept as it is: \"" + ShownLineStart(text) +
                      "\"");
  }

  // The original first, then the note, then the file: a run cut short
  // before the file took its place leaves it equal to its copy, which tells
  // a repeated split that the noted one never took effect.
  ReplaceStockFile(name, bytes, [&](plat::SaveFile& out) {
    if (!cutShort) {
      std::string record = recorded;
      if (!record.empty() && record.back() != '\n' && record.back() != '\r') record += "\r\n";
      record += stock + " " + FormatDayNumber(day) + " " + FormatSplitRatio(ratio) + "\r\n";
      plat::writeTextReplacing(kSplitRecordName, record);
    }
    out.write(adjusted.text);
  });

  said = name + ": " + std::to_string(adjusted.adjusted) +
         (adjusted.adjusted == 1 ? " day" : " days") + " before " + FormatDayNumber(day) +
         " adjusted for the split " + FormatSplitRatio(ratio) + "; the file as it was is " +
         original + ".";
  return SplitOutcome::Done;
}

namespace {

constexpr double kCommonRatios[] = {2, 3, 4, 5, 8, 10, 20, 50, 100};

// The warning for the stock line `line` of `name` whose close follows
// `previous`, when the move is more than 40 % and near a common ratio.
void WarnOfJump(const std::string& name, const std::string& stock, std::string_view line,
                double close, double previous, std::vector<std::string>& warnings) {
  if (!(previous > 0 && close > 0 && std::fabs(close - previous) > 0.4 * previous)) return;
  const double factor = close / previous;
  for (const double common : kCommonRatios) {
    const bool fall = factor < 1;
    const double near = fall ? 1 / common : common;
    if (std::fabs(factor / near - 1) > 0.05) continue;
    const std::optional<DayNumber> day = StockLineDay(line);
    if (!day) return;
    const std::string ratio = fall ? FormatSplitRatio({static_cast<std::int64_t>(common), 1})
                                   : FormatSplitRatio({1, static_cast<std::int64_t>(common)});
    warnings.push_back(name + ": warning: " + FormatDayNumber(*day) + " closes at " +
                       plat::formatFixed(close, 3) + " after " + plat::formatFixed(previous, 3) +
                       " the day before, near " + ratio + "; if the shares were split then, --split " +
                       stock + " " + FormatDayNumber(*day) + " " + ratio +
                       " adjusts the days before");
    return;
  }
}

}  // namespace

std::vector<std::string> FindSplitJumps(const std::string& name, std::string_view bytes,
                                        const CloseWatch* quick) {
  std::vector<std::string> warnings;
  const std::string stock = StockOfFile(name);
  if (quick != nullptr) {
    // The quick reading saw every line: only the lines it saw jump are read.
    for (const CloseJump& jump : quick->jumps) {
      std::size_t next = 0;
      const std::string_view line =
          NextLine(bytes, static_cast<std::size_t>(jump.line - bytes.data()), next);
      StockLineFields fields;
      if (!ParseFixedWidthStockLine(line, fields) && !ParseStockLine(line, fields)) continue;
      WarnOfJump(name, stock, line, fields.close, jump.before, warnings);
    }
    return warnings;
  }
  std::optional<double> previous;
  for (std::size_t start = TextStart(bytes), next = 0; start < bytes.size(); start = next) {
    const std::string_view line = NextLine(bytes, start, next);
    if (line.empty()) continue;
    StockLineFields fields;
    if (!ParseFixedWidthStockLine(line, fields) && !ParseStockLine(line, fields)) continue;
    if (previous) WarnOfJump(name, stock, line, fields.close, *previous, warnings);
    previous = fields.close;
  }
  return warnings;
}
