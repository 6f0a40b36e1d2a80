#include "main/stock_selection.h"

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "chart/chart_window.h"
#include "chart/chart_scale.h"
#include "data/stock_file.h"
#include "main/main_window.h"
#include "main/main_window_fixture.h"
#include "main/workflow.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/testing/test_support.h"

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Okt", "Nov", "Dec"};

// A stock file of `days` well-formed lines, prices rising by a cent a day.
std::string stockLines(int days, std::int64_t volume = 1000) {
  // Days stop at 28, so each date exists in its month, and a year takes 12 * 28 = 336 lines: i =
  // 34 gives 07Feb2000 and i = 336 gives 01Jan2001.
  std::string text;
  for (int i = 0; i < days; ++i) {
    char date[16];
    std::snprintf(date, sizeof date, "%02d%s%04d", 1 + i % 28, kMonths[(i / 28) % 12],
                  2000 + i / 336);
    const double low = 1.00 + i * 0.01;
    text += FormatStockLine(MakeStockLineHead("TST", date), low + 0.05, low, low + 0.02, volume) +
            "\r\n";
  }
  return text;
}

// Gives each test a fresh State and main window over the working folder.
class StockSelectionTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form = std::make_unique<TForm1>(s);
    form->FormCreate();
    // Drops whatever creating the form reported, so that a test sees only its own messages.
    sink.clear();
  }
  void TearDown() override {
    form.reset();
    WorkingFolderTest::TearDown();
  }
  // Lists the stock files and highlights the first, as Graph and a press would.
  void chooseFirst() {
    form->FLBox3.setMask("*.stk");
    // Needed before every press, because a charted press moves the highlight on and, with a single
    // file listed, leaves none.
    form->FLBox3.setItemIndex(0);
    FLBox3MouseDown(s);
  }
  // A box that changes state also moves the highlight up through its click handler, so this is
  // called before chooseFirst, which sets the highlight again.
  void setBoxes(bool all, bool last200, bool last100) {
    form->CheckBAll.setChecked(all);
    form->CheckB140.setChecked(last200);
    form->CheckB70.setChecked(last100);
  }
  // Declared before the form, which is built on it, so that it is destroyed after the form.
  State s;
  std::unique_ptr<TForm1> form;
};

TEST_F(StockSelectionTest, RangeFollowsTheLineCountAndTheBoxes) {
  struct Case {
    int lines;
    bool all, last200, last100;
    int first, last;
  };
  const Case cases[] = {
      {2, false, false, false, 1, 3},       {366, false, false, false, 1, 367},
      {367, false, false, false, 2, 368},   {500, false, false, false, 135, 501},
      {500, true, false, false, 1, 501},    {500, true, false, true, 401, 501},
      {500, false, true, true, 401, 501},   {500, false, true, false, 301, 501},
      {150, false, true, false, 1, 151},    {150, false, false, true, 51, 151},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, all " + std::to_string(c.all) + " 200 " +
                 std::to_string(c.last200) + " 100 " + std::to_string(c.last100));
    writeFile("TST.stk", stockLines(c.lines));
    setBoxes(c.all, c.last200, c.last100);
    chooseFirst();
    EXPECT_EQ(s.LineCount, c.lines);
    EXPECT_EQ(s.FirstLine, c.first);
    EXPECT_EQ(s.LastLine, c.last);
    EXPECT_EQ(s.DaysShown, c.last - c.first);
    EXPECT_EQ(s.MoreThanYear, c.lines > 366);
    EXPECT_EQ(form->Edit1.text(), "1");
    EXPECT_EQ(form->Edit2.text(), std::to_string(c.lines));
    EXPECT_TRUE(s.StockChosen);
    EXPECT_TRUE(form->ButRefine.enabled());
    EXPECT_TRUE(form->RefineGraph1.enabled());
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(StockSelectionTest, ScanLeavesTheScaleOfTheRange) {
  writeFile("TST.stk", stockLines(400));
  chooseFirst();
  // Lines 35 to 400: lows from 1.34, highs up to 5.04.
  EXPECT_EQ(s.FirstLine, 35);
  EXPECT_FLOAT_EQ(s.LowestLow, 1.34f);
  // The scale is in hundredths and rounded outwards to tens: 1.34 goes down to 130 and 5.04 up to
  // 510. The whole file's low of 1.00 would show here if the scan had not replaced it.
  EXPECT_EQ(s.ScaleBottom, 130);
  EXPECT_EQ(s.ScaleTop, 510);
}

// The press gathers the range's highs and lows while it counts the lines;
// they must be exactly what a scan of the range finds, for every range.
TEST_F(StockSelectionTest, ScaleIsThatOfAScanOfTheRange) {
  struct Boxes {
    bool all, last200, last100;
  };
  const Boxes boxes[] = {{false, false, false}, {true, false, false}, {false, true, false},
                         {true, false, true}};
  for (const int lines : {2, 150, 250, 400}) {
    // Each range's first line holds its extremes and the line before it
    // more extreme ones (a longer range's more so), so a range one line too
    // long or too short shows; near the end a line whose head starts below
    // the blank is no trading day, though its figures read well.
    std::string text;
    for (int n = 1; n <= lines; ++n) {
      double high = 5.00 + n % 7 * 0.01, low = 4.50 - n % 5 * 0.01;
      double spike = 0;
      for (const int days : {100, 200, 366}) {
        spike += 1;
        if (n == lines - days + 1) high = 5 + 2 * spike, low = 3 - spike;
        if (n == lines - days) high = 6 + 2 * spike, low = 2.5 - spike;
      }
      // The fourth line from the end lies inside every range, so its 99 and 0.01 would become the
      // extremes if it were taken for a trading day.
      const std::string head = n == lines - 3 ? "\x01   02Jan2099" : MakeStockLineHead("TST", "02Jan2004");
      text += FormatStockLine(head, n == lines - 3 ? 99 : high, n == lines - 3 ? 0.01 : low, low,
                              1000) +
              "\r\n";
    }
    writeFile("TST.stk", text);
    for (const Boxes& b : boxes) {
      SCOPED_TRACE(std::to_string(lines) + " lines, all " + std::to_string(b.all) + " 200 " +
                   std::to_string(b.last200) + " 100 " + std::to_string(b.last100));
      setBoxes(b.all, b.last200, b.last100);
      chooseFirst();
      // The tuple holds copies, so the values left by the press survive the second scan, which
      // works on the same FirstLine and LastLine.
      const auto scale = [&] {
        return std::make_tuple(s.HighestHigh, s.LowestLow, s.ScaleTop, s.ScaleBottom,
                               s.ChartBottom, s.LineHead.str());
      };
      const auto chosen = scale();
      ScanPriceRange(s);
      EXPECT_EQ(chosen, scale());
    }
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(StockSelectionTest, FilesOfFewerThanTwoLinesAreReportedEmpty) {
  // No line at all and a single line are both below the minimum of two.
  for (const std::string& text : {std::string(), stockLines(1)}) {
    sink.clear();
    writeFile("TST.stk", text);
    chooseFirst();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], "The file \"" + form->FLBox3.fileName() + "\" is empty!");
    EXPECT_TRUE(s.StockChosen);
    EXPECT_TRUE(form->RefineGraph1.enabled());
    // The handler returns before the step that moves the highlight, but after it has set
    // StockChosen and enabled the graph.
    EXPECT_EQ(form->FLBox3.itemIndex(), 0);  // nothing charted, highlight stays
  }
}

TEST_F(StockSelectionTest, FaultyLinesAreReportedAndCountingGoesOn) {
  std::string text = stockLines(3);
  text.replace(text.find("  1.010"), 7, "  1,010");
  writeFile("TST.stk", text + stockLines(2));
  plat::dispatch([&] { chooseFirst(); });
  // Every line is counted; the price scan then stops at the same line, so
  // the faulty file is not charted.
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"A fault found in Stock: TST   line No: 2",
                                      "Invalid numeric input in TST.stk: '1,010'; the chart was "
                                      "not drawn."}));
  EXPECT_EQ(sink.records.back().kind, plat::MessageRecord::Kind::Error);
  EXPECT_EQ(s.LineCount, 5);
}

// Prices above $999 take part like any other: the whole file's extremes
// set the scale first (kept when the range scan stops at a faulty line),
// the range's extremes then replace them.
TEST_F(StockSelectionTest, DearSharesTakePartInTheScale) {
  const std::string dear =
      FormatStockLine(MakeStockLineHead("DEAR", "02Jan2024"), 1550.25, 1352.5, 1400, 10) +
      "\r\n" +
      FormatStockLine(MakeStockLineHead("DEAR", "03Jan2024"), 35000, 1400.75, 1500, 10) +
      "\r\n";
  writeFile("TST.stk", dear);
  chooseFirst();
  EXPECT_FLOAT_EQ(s.LowestLow, 1352.5f);
  EXPECT_FLOAT_EQ(s.HighestHigh, 35000.0f);
  EXPECT_EQ(s.ScaleBottom, 135240);
  EXPECT_EQ(s.ScaleTop, 3500000);

  writeFile("TST.stk", dear + "DEAR   04Jan2024   1.000   x.000   1.000  10\r\n");
  plat::dispatch([&] { chooseFirst(); });
  EXPECT_EQ(s.ScaleBottom, 135240);
  EXPECT_EQ(s.ScaleTop, 3500000);
  EXPECT_FLOAT_EQ(s.ChartBottom, 1352.4f);
}

TEST_F(StockSelectionTest, AFileOfGarbageShowsTenFaultsAndTheirCount) {
  std::string text = stockLines(2);
  for (int i = 0; i < 25; ++i) text += "garbage\r\n";
  writeFile("TST.stk", text);
  plat::dispatch([&] { chooseFirst(); });
  const std::vector<std::string> shown = messages();
  ASSERT_EQ(shown.size(), 12u);  // ten faults, their count, the scan's error
  EXPECT_EQ(shown[0], "A fault found in Stock: garba line No: 3");
  EXPECT_EQ(shown[9], "A fault found in Stock: garba line No: 12");
  EXPECT_EQ(shown[10],
            "In all 25 faulty lines were found and the stock was not charted (15 of them not "
            "shown: 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27).");
  EXPECT_EQ(form->FLBox3.itemIndex(), 0);  // nothing charted, highlight stays
  EXPECT_EQ(s.LineCount, 27);
}

TEST_F(StockSelectionTest, MissingVolumeIsAFaultyLineOfItsOwn) {
  std::string text = stockLines(4);
  const auto second = text.find("\r\n") + 2;
  const auto end = text.find("\r\n", second);
  text.erase(text.rfind("  ", end), end - text.rfind("  ", end));  // drop line 2's volume
  writeFile("TST.stk", text);
  plat::dispatch([&] { chooseFirst(); });
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages()[0], "A fault found in Stock: TST   line No: 2");
  EXPECT_EQ(s.LineCount, 4);
}

// At the file's end a number that is missing reads as 0: the line that an
// editor leaves empty there, or a last line without its volume, is counted
// and the chart is drawn; only a line that can't be read blocks it.
TEST_F(StockSelectionTest, AStrayLastLineIsCountedAndTheStockCharted) {
  struct Case {
    const char* what;
    std::string tail;
    std::int32_t lastVolume;
    std::int32_t averageVolume;
  };
  const Case cases[] = {
      {"an empty last line", "\r\n", 0, 3000 / 4},
      {"a last line without its volume", "TST    09Jan2000   2.000   1.000   1.500", 0, 3000 / 4},
      {"a last line without its volume, ended",
       "TST    09Jan2000   2.000   1.000   1.500\r\n", 0, 3000 / 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sink.clear();
    writeFile("TST.stk", stockLines(3) + c.tail);
    plat::dispatch([&] { chooseFirst(); });
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(s.LineCount, 4);
    EXPECT_EQ(form->Edit2.text(), "4");
    EXPECT_EQ(s.AverageVolume, c.averageVolume);
    EXPECT_EQ(s.Volume, c.lastVolume);
    EXPECT_EQ(s.StockCode, "TST  ");  // the chart's title names the stock
    EXPECT_EQ(form->FLBox3.itemIndex(), -1);  // charted: the highlight moved past the one entry
  }
  // A last line whose volume is no number, or that is short of a price,
  // is a fault all the same.
  for (const std::string last : {"TST    09Jan2000   2.000   1.000   1.500  x",
                                 "TST    09Jan2000   2.000   1.000"}) {
    SCOPED_TRACE(last);
    sink.clear();
    writeFile("TST.stk", stockLines(3) + last);
    form->FLBox3.setItemIndex(0);
    plat::dispatch([&] { FLBox3MouseDown(s); });
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[0], "A fault found in Stock: TST   line No: 4");
    EXPECT_TRUE(messages()[1].ends_with("; the chart was not drawn.")) << messages()[1];
    EXPECT_EQ(form->FLBox3.itemIndex(), 0);
  }
}

TEST_F(StockSelectionTest, AverageVolumeIsExactBeyond32Bits) {
  writeFile("TST.stk", stockLines(2, 2000000001) + stockLines(2, 2000000000));
  chooseFirst();
  EXPECT_EQ(s.LineCount, 4);
  // The total needs 64 bits, while the average fits in 32; the division drops the half of
  // 2,000,000,000.5.
  EXPECT_EQ(s.AverageVolume, 2000000000);  // 8,000,000,002 / 4
}

TEST_F(StockSelectionTest, HighlightMovesDownAfterEachChartAndUpWithTheBoxes) {
  writeFile("A.stk", stockLines(5));
  writeFile("B.stk", stockLines(5));
  chooseFirst();
  EXPECT_EQ(form->FLBox3.itemIndex(), 1);
  // Charts B.stk and asks for index 2 in a list of two, which leaves no highlight.
  FLBox3MouseDown(s);
  EXPECT_EQ(form->FLBox3.itemIndex(), -1);  // past the last entry
  EXPECT_NE(s.CurrentFileName.find("B.stk"), std::string::npos);
  FLBox3MouseDown(s);  // nothing highlighted: nothing happens
  EXPECT_TRUE(messages().empty());
  form->FLBox3.setItemIndex(1);
  form->CheckBAll.setChecked(true);
  EXPECT_EQ(form->FLBox3.itemIndex(), 0);
  form->CheckBAll.setChecked(true);  // no change of state, no move
  EXPECT_EQ(form->FLBox3.itemIndex(), 0);
  form->CheckB70.setChecked(true);
  // Moving up from the first entry also leaves nothing highlighted.
  EXPECT_EQ(form->FLBox3.itemIndex(), -1);
}

TEST_F(StockSelectionTest, FromAndToBoxesAreClampedToTheFile) {
  writeFile("TST.stk", stockLines(50));
  chooseFirst();
  struct Case {
    std::string from;
    int first;
    std::string shown;
  };
  // A From number beyond the file becomes LineCount - 1, so 80 turns into 49 and two lines, 49 and
  // 50, remain to chart.
  const Case fromCases[] = {{"0", 1, "1"}, {"-5", 1, "1"}, {"10", 10, "10"}, {"80", 49, "49"}};
  for (const auto& c : fromCases) {
    SCOPED_TRACE("From " + c.from);
    form->Edit1.setText(c.from);
    // Set anew for each case, because the handler zeroes the key it has taken and ignores any key
    // but Enter.
    char enter = 13;
    Edit1KeyPress(s, enter);
    EXPECT_EQ(s.FirstLine, c.first);
    EXPECT_EQ(form->Edit1.text(), c.shown);
  }
  struct ToCase {
    std::string to;
    int last;
    std::string shown;
  };
  form->Edit1.setText("10");
  char enter = 13;
  Edit1KeyPress(s, enter);
  // A To of 50 already meets the clamp, since 50 + 1 is over the line count, and gives the same 51
  // as 90 does. A To of 5 lies below From 10 and is accepted: DaysShown becomes 6 - 10 = -4.
  const ToCase toCases[] = {{"30", 31, "30"}, {"50", 51, "50"}, {"90", 51, "50"}, {"5", 6, "5"}};
  for (const auto& c : toCases) {
    SCOPED_TRACE("To " + c.to);
    form->Edit2.setText(c.to);
    char key = 13;
    Edit2KeyPress(s, key);
    EXPECT_EQ(s.LastLine, c.last);
    EXPECT_EQ(s.DaysShown, c.last - 10);
    EXPECT_EQ(form->Edit2.text(), c.shown);
    EXPECT_EQ(form->Edit1.text(), "10");
    EXPECT_EQ(form->Label3.caption(), "Refine more or press the Graph button.");
  }
}

TEST_F(StockSelectionTest, BoxesThatHoldNoWholeNumberBringTheConversionError) {
  form->Edit1.setText("1x");
  char enter = 13;
  EXPECT_THROW(Edit1KeyPress(s, enter), plat::ConvertError);
  form->Edit2.setText("");
  EXPECT_THROW(Edit2Exit(s), plat::ConvertError);
  // Calls it again only to read the message; a call that did not throw has already failed the
  // check above.
  try {
    Edit2Exit(s);
  } catch (const plat::ConvertError& e) {
    EXPECT_STREQ(e.what(), "'' is not a valid integer value");
  }
}

TEST_F(StockSelectionTest, EnterInTheToBoxBeforeAnyStockChartsNothing) {
  form->Edit2.setText("");
  char enter = 13;
  // The handler returns on the empty CurrentFileName before it converts the text, so the empty box
  // brings no conversion error.
  Edit2KeyPress(s, enter);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(form->Label3.caption(), "");
}

// The stock list as a user meets it: clicks on the highlighted entry and on
// another, right presses, Esc from the chart, the range boxes and Detail.
// The list always has one highlighted entry that the next press charts.
using StockListWalkTest = MainWindowTest;

TEST_F(StockListWalkTest, EveryPressChartsTheHighlightedEntry) {
  TForm2 chart(s);
  for (const char* name : {"A.stk", "B.stk", "C.stk", "D.stk"}) writeFile(name, stockLines(5));
  TForm1& f = *form;
  f.ButStart.click();
  f.ButGraph.click();
  ASSERT_EQ(f.FLBox3.itemIndex(), 0);

  const auto back = [&] {
    int esc = plat::kVkEscape;
    chart.FormKeyDown(esc, {});
    plat::Application::processEvents();
  };
  const auto type = [&](char key) {
    if (f.FLBox3.onKeyPress) f.FLBox3.onKeyPress(key);
  };
  const auto charted = [&] {
    const std::string& name = s.CurrentFileName;
    return name.size() < 5 ? std::string() : name.substr(name.size() - 5);
  };
  struct Step {
    const char* what;
    std::function<void()> action;
    const char* charted;  // the stock charted by the step, or "" for none
    int highlighted;      // the highlight after it
  };
  const Step steps[] = {
      {"left click on the highlighted entry",
       [&] { plat::testing::clickListEntry(f.FLBox3, 0, plat::MouseButton::Left); }, "A.stk", 1},
      {"Esc", back, "", 1},
      {"right press", [&] { plat::testing::clickListEntry(f.FLBox3, 3, plat::MouseButton::Right); },
       "B.stk", 2},
      {"Esc", back, "", 2},
      {"left click on another entry",
       [&] { plat::testing::clickListEntry(f.FLBox3, 0, plat::MouseButton::Left); }, "A.stk", 1},
      {"Esc", back, "", 1},
      {"a range box", [&] { f.CheckB70.setChecked(true); }, "", 0},
      {"right press after the range box",
       [&] { plat::testing::clickListEntry(f.FLBox3, 2, plat::MouseButton::Right); }, "A.stk", 1},
      {"Esc", back, "", 1},
      {"left click on the highlighted entry again",
       [&] { plat::testing::clickListEntry(f.FLBox3, 1, plat::MouseButton::Left); }, "B.stk", 2},
      {"Esc", back, "", 2},
      {"Detail", [&] { RunDetail(s); }, "", 1},
      {"Enter", [&] { type(plat::kCharEnter); }, "B.stk", 2},
      {"Esc", back, "", 2},
      {"a letter typed", [&] { type('x'); }, "", 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    s.CurrentFileName.clear();
    step.action();
    plat::Application::processEvents();
    EXPECT_EQ(charted(), step.charted);
    EXPECT_EQ(f.FLBox3.itemIndex(), step.highlighted);
    EXPECT_EQ(f.visible(), std::string(step.charted).empty());
  }
  EXPECT_TRUE(sink.records.empty());
}

}  // namespace
