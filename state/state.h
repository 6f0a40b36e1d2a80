// The program's state record: every value that one handler leaves behind for
// another (file names, configuration values, the fields of the line read last,
// the chosen stock's range, the chart's scale and the practice trade).
//
// One record is created before the first window and lives until the program
// ends; every routine and window works on that same record. Tests make their
// own. At creation every text is empty, every number 0, every flag false and
// both text files closed. A copy holds the same values, with both files its
// own and closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/short_string.h"
#include "platform/runtime/text_file.h"
#include "state/stock_days.h"

class MainWindowLink;

// A text file of the record. A copy of the record (a helper thread's, made
// from the program's so that it works with the same settings) gets files of
// its own, closed: an open file is one thread's.
struct StateTextFile : plat::TextFile {
  StateTextFile() = default;
  StateTextFile(const StateTextFile&) : plat::TextFile() {}
  StateTextFile& operator=(const StateTextFile&) = delete;
};
class TForm1;
class TForm2;

// The bars a chart layer may ask for: the day bars, or a bar a calendar
// week or month over the range.
enum class LayerBars : std::uint8_t { Day, Week, Month };

// The chart's optional layers, each off until the user turns it on.
struct ChartLayers {
  bool averages = false;
  std::int32_t averagePeriods[2] = {20, 50};
  bool volume = false;
  bool logScale = false;
  LayerBars bars = LayerBars::Day;
};

// One bar of the last painting: the lines it spans (from 1) and its figures.
struct ChartBar {
  std::int32_t firstLine = 0;
  std::int32_t lastLine = 0;
  float high = 0;
  float low = 0;
  float close = 0;
  std::int64_t volume = 0;
};

// Where the last painting put its bars: bar k stands on x = left + k * step.
struct DrawnBars {
  int left = 0;
  int step = 1;
  std::vector<ChartBar> bars;
};
class TSplashform;

struct State {
  // Windows, created by the program entry.
  TForm1* Form1 = nullptr;
  TForm2* Form2 = nullptr;
  TSplashform* Splashform = nullptr;
  // The main window as the chart window reaches it (the same window as Form1).
  MainWindowLink* MainLink = nullptr;

  // File names.
  std::string CurrentFileName;
  std::string WorkFileName;
  std::string StockFileName;
  plat::ShortString<12> StockListFileName;
  std::string ResultsFileName;
  std::string ResultsTempFileName;
  std::string NotesFileName;

  // Configuration values ("Zazeza.cfg").
  plat::ShortString<4> ListExt;
  plat::ShortString<4> HistoryExt;
  plat::ShortString<4> DailyExt;
  plat::ShortString<4> StockExt;
  std::string HeaderWord;
  std::string Top50FileName;
  std::string WatchFileName1;
  std::string WatchFileName2;
  std::string WatchFileName3;
  std::string WatchFileName4;
  std::string ReverseOption;
  std::string NotesPreferred;
  std::string NotesGuide;
  std::int32_t NotesIndent = 0;
  float StopLossPercent = 0;
  float WinPercent = 0;
  float TradeSizeFactor = 0;
  float Brokerage = 0;
  float StampDuty = 0;

  // First letter of every daily price file name, set by Start.
  plat::ShortString<1> DailyPrefix;

  // Shared input and output.
  StateTextFile InFile;
  StateTextFile OutFile;
  std::string LineBuffer;
  std::string FieldBuffer;

  // Fields of the line read last.
  plat::ShortString<5> StockCode;
  plat::ShortString<16> LineHead;
  plat::ShortString<2> DayText;
  plat::ShortString<3> MonthText;
  plat::ShortString<2> YearText;
  float HighPrice = 0;
  float LowPrice = 0;
  float ClosePrice = 0;
  std::int32_t Volume = 0;
  plat::ShortString<30> StockName;
  std::string DailyDate;

  // Stock selection and day range.
  bool StockChosen = false;
  std::int16_t SelectedIndex = 0;
  std::int32_t LineCount = 0;
  std::int32_t FirstLine = 0;
  std::int32_t LastLine = 0;
  std::int32_t DaysShown = 0;
  std::int32_t AverageVolume = 0;
  bool MoreThanYear = false;
  // The chosen stock file's lines, read once for the count, the range scan,
  // the painting and the practice clicks.
  StockDays ChartDays;
  float HighestHigh = 0;
  float LowestLow = 0;

  // Chart scale and geometry.
  std::int32_t ScaleTop = 0;
  std::int32_t ScaleBottom = 0;
  std::int32_t PriceSpan = 0;
  std::int32_t GridStep = 0;
  std::int16_t GridSpacing = 0;
  double PixelsPerUnit = 0;
  float ChartBottom = 0;
  std::int16_t BaseY = 0;
  std::int16_t BarStep = 0;
  std::int16_t CloseTickLength = 0;
  std::int16_t GridY = 0;
  std::int32_t ChartX = 0;
  plat::ShortString<20> StockTitle;
  std::string HighText;
  std::string LowText;
  std::string CloseText;
  // The chart window's outer size as its activation set it: the scale and
  // the chart's place in the window follow it.
  int ChartWindowWidth = 800;
  int ChartWindowHeight = 572;
  // The title's word for combined bars ("weekly"), empty while every day
  // is a bar of its own.
  std::string BarNote;
  // The layers chosen, the bars of the last painting under them, and the
  // pointer's place in the chart window (-1 while it is elsewhere).
  ChartLayers Layers;
  DrawnBars Drawn;
  int PointerX = -1;
  int PointerY = -1;

  // Practice trading (Ruvavar Ezeveze).
  bool Bought = false;
  bool Sold = false;
  bool TradeClosed = false;
  std::int32_t BuyX = 0, BuyY = 0;
  std::int32_t SellX = 0, SellY = 0;
  double BuyPrice = 0;
  double StopLossPrice = 0;
  std::int32_t Shares = 0;
  std::string BuyPriceText;
  std::string SellPriceText;
  std::string SharesText;
  std::string BuyValueText;
  std::string SellValueText;
  std::string GainLossText;
  std::string StopLossText;
};
