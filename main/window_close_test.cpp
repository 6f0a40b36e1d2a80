// The windows closed by the window system (a window manager's close button,
// Alt+F4): the real main and chart windows, with close requests sent as the
// window system sends them.
#include <QTimer>

#include <string>
#include <vector>

#include "chart/chart_window.h"
#include "data/stock_file.h"
#include "main/main_window_fixture.h"
#include "main/workflow.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

// A stock file of `days` lines, a cent higher each day.
std::string StockDays(int days) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string text;
  for (int i = 0; i < days; ++i) {
    char date[16];
    // Each month takes 28 lines, so every date exists; i = 59 gives 04Mar2004. Dates stay distinct
    // and rising for the first 336 lines (28 * 12), after which they repeat from 01Jan2004.
    std::snprintf(date, sizeof date, "%02d%s2004", 1 + i % 28, kMonths[i / 28 % 12]);
    const double low = 1.00 + i * 0.01;
    text += FormatStockLine(MakeStockLineHead("BHP", date), low + 0.05, low, low + 0.02, 1000) +
            "\r\n";
  }
  return text;
}

// Adds the chart window to the main window's fixture. Both windows work on the same state `s`, so
// what one does on closing shows in the other.
class WindowCloseTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    chart = std::make_unique<TForm2>(s);
    writeFile("BHP.stk", StockDays(60));
  }
  void TearDown() override {
    // The chart goes first, in the reverse order of SetUp, while the state it was built on is
    // still there.
    chart.reset();
    MainWindowTest::TearDown();
  }

  // As the window manager's close button on `window`.
  static void closeByWindowManager(plat::Form& window) {
    window.requestClose();
    // Events still pending after the request are handled here, so the checks that follow see the
    // finished close.
    plat::Application::processEvents();
  }

  // Start, Graph and a click on the stock: the chart shows.
  void chartTheStock() {
    form->ButStart.click();
    form->ButGraph.click();
    plat::testing::clickListEntry(form->FLBox3, 0, plat::MouseButton::Left);
    plat::Application::processEvents();
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(chart->visible());
    ASSERT_FALSE(form->visible());
  }

  std::unique_ptr<TForm2> chart;
};

TEST_F(WindowCloseTest, ClosingTheChartLeavesItAsEscAndTheMainWindowWorksOn) {
  chartTheStock();
  closeByWindowManager(*chart);
  EXPECT_FALSE(chart->visible());
  EXPECT_TRUE(form->visible());
  EXPECT_EQ(plat::Form::activeForm(), form.get());
  EXPECT_FALSE(form->ButRefine.enabled());  // as after Esc
  EXPECT_TRUE(form->ButGraph.enabled());
  EXPECT_EQ(form->Label3.caption(), "Click on any Stock graph.");

  // The way on is open: Graph and the stock again.
  form->ButGraph.click();
  plat::testing::clickListEntry(form->FLBox3, 0, plat::MouseButton::Left);
  plat::Application::processEvents();
  EXPECT_TRUE(chart->visible());
  EXPECT_FALSE(form->visible());
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(sink.records.empty()) << sink.texts().front();
}

TEST_F(WindowCloseTest, ClosingAPracticeChartUnticksTCAsEscDoes) {
  chartTheStock();
  int esc = plat::kVkEscape;
  chart->FormKeyDown(esc, plat::ShiftState{});
  // Esc has left ButRefine off and ButGraph on, so Graph has to come before Refine.
  form->ButGraph.click();
  form->ButRefine.click();
  form->CheckBTC.setChecked(true);
  form->Edit1.setText("10");
  char enter = '\r';
  form->Edit1.onKeyPress(enter);
  form->Edit2.setText("30");
  // The handler gets the key by reference and may clear it, as Memo2KeyPress does with Esc, so
  // Enter is set afresh for the second field.
  enter = '\r';
  form->Edit2.onKeyPress(enter);
  plat::Application::processEvents();
  ASSERT_TRUE(chart->visible());

  closeByWindowManager(*chart);
  EXPECT_FALSE(form->CheckBTC.checked());
  EXPECT_TRUE(s.TradeClosed);
  EXPECT_TRUE(form->visible());
  EXPECT_FALSE(chart->visible());
}

TEST_F(WindowCloseTest, ClosingTheMainWindowRunsExitAsTheExitButtonDoes) {
  writeFile("Kelvanto.res", "BHP   10000.00   11000.00   1000.00\r\n     Total   1000.00\r\n");
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  // ct.bak gives the stock by its name and cw1.bak by its code. The .lst lines expected below hold
  // both, a pair that Kelvanto.lst supplies.
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "BHP\r\n");
  form->ButStart.click();
  form->ButGraph.click();
  // Notes typed in the editor are saved, as the Exit button's focus saves them.
  form->Memo1.setFocus();
  form->Memo1.setLines({"BHP  buy below 12"});

  closeByWindowManager(*form);
  // The Total line begins with five blanks, which marks it as a summary line for CleanResultsFile;
  // the trade line is kept as it was.
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   11000.00   1000.00\r\n");
  EXPECT_EQ(readFile("ct.lst"), "BHP   BHP LIMITED                    ct.bak\r\n");
  EXPECT_EQ(readFile("cw1.lst"), "BHP   BHP LIMITED                    cw1.bak\r\n");
  EXPECT_EQ(readFile("Kelvanto.swl"), "BHP  buy below 12\r\n");
  EXPECT_FALSE(form->visible());
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(WindowCloseTest, ClosingTheMainWindowWhileATextIsViewedExitsAsTheButtonWould) {
  writeFile("Kelvanto.res", "BHP   10000.00   11000.00   1000.00\r\n     Total   1000.00\r\n");
  form->ButStart.click();
  form->ButGraph.click();
  form->Tradingresults1.click();
  ASSERT_TRUE(form->Memo2.visible());
  closeByWindowManager(*form);
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   11000.00   1000.00\r\n");
  EXPECT_FALSE(form->visible());
}

TEST_F(WindowCloseTest, ClosingTheMainWindowSavesTheTextViewsEditsAsEscWouldFirst) {
  form->ButStart.click();
  form->Configurfile1.click();
  ASSERT_TRUE(form->Memo2.visible());
  std::vector<std::string> lines = form->Memo2.lines();
  // Index 14 below needs at least 15 lines.
  ASSERT_GE(lines.size(), 15u);
  lines[14] = "6.5";  // the stop-loss line
  form->Memo2.setLines(lines);

  // A save that fails keeps the window, the view and its edits.
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Create) throw plat::InOutError(plat::kDiskFull);
  });
  closeByWindowManager(*form);
  // The hook comes off before the checks, because a failed ASSERT returns at once and would leave
  // it set.
  plat::setFileFaultHook({});
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  EXPECT_TRUE(form->visible());
  // In Memo2KeyPress a failing save throws before closeViewer and before viewerFileName is
  // cleared, so the view keeps both its text and the file to save to.
  EXPECT_TRUE(form->Memo2.visible());
  EXPECT_EQ(form->Memo2.lines()[14], "6.5");
  // The line ends on both sides make the search match a whole line, not part of a longer number
  // such as 17.5.
  EXPECT_NE(readFile("Zazeza.cfg").find("\r\n7.5\r\n"), std::string::npos);

  // Emptied so that the check below counts only what the second close reports.
  sink.clear();
  closeByWindowManager(*form);
  EXPECT_TRUE(sink.records.empty());
  EXPECT_NE(readFile("Zazeza.cfg").find("\r\n6.5\r\n"), std::string::npos);
  EXPECT_EQ(readFile("Zazeza.cfg").find("\r\n7.5\r\n"), std::string::npos);
  EXPECT_FALSE(form->visible());
}

TEST_F(WindowCloseTest, ClosingTheMainWindowEndsTheProgram) {
  form->hide();
  writeFile("Kelvanto.res", "     Total   0.00\r\n");
  // A timer of zero delay fires only once the event loop runs, so the close is requested from
  // inside run(), which must then return.
  QTimer::singleShot(0, [this] { form->requestClose(); });
  EXPECT_EQ(plat::testing::application().run(*form), 0);
  // The file's one line is a summary line, so nothing remains once the clean-up on exit has run.
  EXPECT_EQ(readFile("Kelvanto.res"), "");
}

}  // namespace
