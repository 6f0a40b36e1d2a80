/*
 * Loads the settings from a text file into the shared State, writes a default copy of that file,
 * or sets the same defaults in memory alone. Nothing in the file names a value, so position is the
 * whole format: the default lines, the sequence of reads and the assignments of defaults must
 * agree line by line. Reading and writing both use the one file object in State, so neither can
 * run while the other has it open.
 */
#include "main/config_file.h"

#include <array>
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

constexpr const char* kFaultyConfigMessage =
    "Error in file Zazeza.cfg\rClick on \"Info\" and read \"Configuring\".";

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

void readValueLines(State& s, plat::TextFile& in) {
  // Each value is stored as soon as it is read, so a faulty line leaves the
  // lines before it in force and those after it untouched.
  s.ListExt = readFirstFour(in);
  s.HistoryExt = readFirstFour(in);
  s.DailyExt = readFirstFour(in);
  s.StockExt = readFirstFour(in);
  s.HeaderWord = readWholeLine(in);
  s.Top50FileName = readWholeLine(in);
  s.WatchFileName1 = readWholeLine(in);
  s.WatchFileName2 = readWholeLine(in);
  s.WatchFileName3 = readWholeLine(in);
  s.WatchFileName4 = readWholeLine(in);
  s.ReverseOption = readWholeLine(in);
  s.NotesPreferred = readWholeLine(in);
  s.NotesGuide = readWholeLine(in);
  s.NotesIndent = readIntegerLine(in);
  s.StopLossPercent = readDecimalLine(in);
  s.WinPercent = readDecimalLine(in);
  s.TradeSizeFactor = readDecimalLine(in);
  s.LineBuffer = readWholeLine(in);  // buy/sell indicator, not used
  s.LineBuffer = readWholeLine(in);  // days examined, not used
  s.Brokerage = readDecimalLine(in);
  s.StampDuty = readDecimalLine(in);
}

}  // namespace

void ReadConfig(State& s) {
  plat::TextFile& in = s.InFile;
  in.assign(kConfigFileName);
  in.reset();  // an open failure is the caller's to show
  try {
    readValueLines(s, in);
  } catch (const plat::PlatformError&) {
    in.close();
    plat::showMessage(kFaultyConfigMessage);
    // The fault ends here: the caller gets no sign of it and goes on with new and earlier values
    // mixed.
    return;
  }
  in.close();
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
