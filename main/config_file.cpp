#include "main/config_file.h"

#include <array>
#include <string>
#include <string_view>

#include "platform/runtime/errors.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr std::array<std::string_view, 38> kDefaultLines = {
    ".lst",
    ".csv",
    ".txt",
    ".stk",
    "Stock",
    "ct.lst",
    "cw1.lst",
    "cw2.lst",
    "cw3.lst",
    "cw4.lst",
    "Noreverse",
    "Prefered values  ^    v   v     ^     +",
    "Stock  Lst Date In-C Gear P/E  Yield Value",
    "0",
    "7.5",
    "10.0",
    "8.0",
    "5.0",
    "12",
    "14.95",
    "15.00",
    "",
    "Above lines explaint:",
    "---------------------",
    "line 1 to line 10: do not touch, or Kelvanto may crash.",
    "line 11: Change to \"reverse\" if the downloaded Stock histories,",
    "         have the latest entry on top of the file.",
    "line 12: Adjust do suit line 13.",
    "line 13: Guide for Stock notes list. Adjust to suit.",
    "line 14: Widen the Stock notes list to the left. Choose from 0 to 160",
    "line 15: StopLoss figure in %.    (Red line in Ruvavar Ezeveze)",
    "line 16: Winn taking figure in %. (Green line in Ruvavar Ezeveze)",
    "line 17: Number to adjusts the Trade-size figure in the graph title bar.",
    "         Optimist: use 6 or less;    Pessimist: use 10 or more:",
    "line 18: Buy / Sell indicator. 2,3 = weak, 4,5,6 = medium, 7,8,9 = strong.",
    "line 19: Number of days checked befor the last trading day.",
    "line 20: Type here the brokerage for a $10,000.- deal.",
    "line 21: Type here the Stamp duty (Tax)for a $10,000.- deal.",
};

// What each value line is for and, where a value can be wrong, what it
// must hold; the fault message names both.
struct ValueLine {
  const char* what;
  const char* mustBe;  // nullptr: any text will do
};

constexpr std::array<ValueLine, 21> kValueLines = {{
    {"stock list extension", "an extension such as .lst"},
    {"history extension", "an extension such as .csv"},
    {"daily file extension", "an extension such as .txt"},
    {"stock file extension", "an extension such as .stk"},
    {"header word", nullptr},
    {"Top 50 list file", "a file name such as ct.lst"},
    {"watch list file", "a file name such as cw1.lst"},
    {"second watch list file", nullptr},
    {"third watch list file", nullptr},
    {"fourth watch list file", nullptr},
    {"reverse setting", nullptr},
    {"upper notes guide", nullptr},
    {"lower notes guide", nullptr},
    {"notes indent", "a whole number such as 0"},
    {"stop-loss per cent", "a number such as 7.5"},
    {"win-taking per cent", "a number such as 10.0"},
    {"trade-size divisor", "a number such as 8.0"},
    {"buy/sell indicator", nullptr},
    {"days examined", nullptr},
    {"brokerage per $10,000", "a number such as 14.95"},
    {"stamp duty per $10,000", "a number such as 15.00"},
}};

// The fault message for value line `number` (1 to 21).
std::string faultyLineMessage(int number) {
  const ValueLine& line = kValueLines[static_cast<std::size_t>(number - 1)];
  std::string text = "Error in file Zazeza.cfg\rLine " + std::to_string(number) + " (" +
                     line.what + ") ";
  text += line.mustBe != nullptr ? std::string("must be ") + line.mustBe : "can't be read";
  return text + "\rMenu/View/Long Manual explains every line under \"Configuring\".";
}

// False for a value of line `number` that would put files in the wrong
// place. Extensions are appended to names and list files taken as they
// stand, so a path character would leave the working folder; in the
// extensions of the three file lists a blank, a control character or a mask
// character makes names that no list shows as they were meant, and an empty
// one makes stock files without extension and lists of every file. The stock
// list's extension may be empty (the list is then "Kelvanto") and keeps
// blanks, as it always has.
bool valueIsSafe(int number, std::string_view text) {
  const auto holds = [text](std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
  };
  switch (number) {
    case 1:
      return !holds("/\\*?");
    case 2:
    case 3:
    case 4:
      if (text.empty() || holds("/\\*?")) return false;
      for (char c : text) {
        if (static_cast<unsigned char>(c) <= ' ') return false;
      }
      return true;
    case 6:
    case 7:
      return !holds("/\\");
    default:
      return true;
  }
}

// The value of line `number`, refused as a faulty line when it would
// misplace files.
std::string checked(int number, std::string text) {
  if (!valueIsSafe(number, text)) throw plat::PlatformError("a value that would misplace files");
  return text;
}

// The short texts of lines 1-4: the first four characters, the rest skipped.
std::string readFirstFour(plat::TextFile& in) {
  std::string text = in.readString(4);
  in.readln();
  return text;
}

std::string readWholeLine(plat::TextFile& in) { return in.readLine(); }

// A file cut short reads its missing numbers as 0 without a fault; an empty
// or wordy number line within the file is faulty.
std::int32_t readIntegerLine(plat::TextFile& in) {
  if (in.eof()) return 0;
  std::int32_t value = in.readInteger();
  in.readln();
  return value;
}

float readDecimalLine(plat::TextFile& in) {
  if (in.eof()) return 0;
  auto value = static_cast<float>(in.readReal());
  in.readln();
  return value;
}

// Reads the value lines in order, each stored as soon as it is read, so a
// faulty line leaves the lines before it in force and those after it
// untouched. `number` follows the line being read, for the fault message.
void readValueLines(State& s, plat::TextFile& in, int& number) {
  const auto firstFour = [&](int line) {
    number = line;
    return checked(line, readFirstFour(in));
  };
  const auto wholeLine = [&](int line) {
    number = line;
    return checked(line, readWholeLine(in));
  };
  const auto integer = [&](int line) {
    number = line;
    return readIntegerLine(in);
  };
  const auto decimal = [&](int line) {
    number = line;
    return readDecimalLine(in);
  };
  s.ListExt = firstFour(1);
  s.HistoryExt = firstFour(2);
  s.DailyExt = firstFour(3);
  s.StockExt = firstFour(4);
  s.HeaderWord = wholeLine(5);
  s.Top50FileName = wholeLine(6);
  s.WatchFileName1 = wholeLine(7);
  s.WatchFileName2 = wholeLine(8);
  s.WatchFileName3 = wholeLine(9);
  s.WatchFileName4 = wholeLine(10);
  s.ReverseOption = wholeLine(11);
  s.NotesPreferred = wholeLine(12);
  s.NotesGuide = wholeLine(13);
  s.NotesIndent = integer(14);
  s.StopLossPercent = decimal(15);
  s.WinPercent = decimal(16);
  s.TradeSizeFactor = decimal(17);
  s.LineBuffer = wholeLine(18);  // buy/sell indicator, not used
  s.LineBuffer = wholeLine(19);  // days examined, not used
  s.Brokerage = decimal(20);
  s.StampDuty = decimal(21);
}

}  // namespace

void ReadConfig(State& s) {
  plat::TextFile& in = s.InFile;
  in.assign(kConfigFileName);
  in.reset();  // an open failure is the caller's to show
  int number = 0;
  try {
    readValueLines(s, in, number);
  } catch (const plat::PlatformError&) {
    in.close();
    plat::showMessage(faultyLineMessage(number));
    return;
  }
  in.close();
}

bool SettingsPlaceFilesSafely(const State& s, bool sayWhy) {
  if (valueIsSafe(4, s.StockExt.str())) return true;
  // Values are stored in line order and only when safe, so an unsafe stock
  // file extension is one never read: the line to name is the first of the
  // four extensions that is not safe, the one whose fault stopped the read.
  if (sayWhy) {
    const std::string_view extensions[] = {s.ListExt.str(), s.HistoryExt.str(), s.DailyExt.str(),
                                           s.StockExt.str()};
    int line = 1;
    while (valueIsSafe(line, extensions[line - 1])) ++line;
    plat::showMessage(faultyLineMessage(line));
  }
  return false;
}

void WriteDefaultConfig(State& s) {
  plat::TextFile& out = s.InFile;
  out.assign(kConfigFileName);
  // Stays outside the try, so a file that can't be created is not deleted either.
  out.rewrite();
  try {
    for (std::string_view line : kDefaultLines) out.writeLine(line);
    // Closing can fail too, and the file then counts as incomplete and is removed.
    out.close();
  } catch (const plat::PlatformError&) {
    out.closeQuietly();
    plat::deleteFile(kConfigFileName);
    throw;
  }
  // Reached only after a complete write, so a failed one leaves the settings as they were.
  SetDefaultConfig(s);
}

void SetDefaultConfig(State& s) {
  s.ListExt = kDefaultLines[0];
  s.HistoryExt = kDefaultLines[1];
  s.DailyExt = kDefaultLines[2];
  s.StockExt = kDefaultLines[3];
  s.HeaderWord = kDefaultLines[4];
  s.Top50FileName = kDefaultLines[5];
  s.WatchFileName1 = kDefaultLines[6];
  s.WatchFileName2 = kDefaultLines[7];
  s.WatchFileName3 = kDefaultLines[8];
  s.WatchFileName4 = kDefaultLines[9];
  s.ReverseOption = kDefaultLines[10];
  s.NotesPreferred = kDefaultLines[11];
  s.NotesGuide = kDefaultLines[12];
  // These numbers repeat the texts at indexes 13 to 16, 19 and 20 and must be changed together
  // with them.
  s.NotesIndent = 0;
  s.StopLossPercent = 7.5f;
  s.WinPercent = 10.0f;
  s.TradeSizeFactor = 8.0f;
  s.Brokerage = 14.95f;
  s.StampDuty = 15.0f;
}
