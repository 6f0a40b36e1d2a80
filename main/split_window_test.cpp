/*
 * Drives the split dialog through a real main window and checks the messages, the files and which
 * windows are visible. The fixture writes two stock files, presses Start and Graph and highlights
 * BHP, so that each test begins where a user would open the menu entry. Questions take their
 * answers from the sink's queue, and an empty queue counts as yes.
 */
#include "main/split_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/chart_window.h"
#include "main/main_window.h"
#include "main/main_window_fixture.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"

namespace {

// Columns after the date are high, low, close and volume. Just the first row lies before
// 03Jun2024, so a 2:1 split should change that row alone.
const char* const kUnsplit = "BHP    31May2024  24.800  24.200  24.600  1500\r\n"
                             "BHP    03Jun2024  12.500  12.200  12.300  3000\r\n"
                             "BHP    04Jun2024  12.600  12.300  12.400  2000\r\n";
// The first row after 2:1: close 24.600 / 2 = 12.300 and volume 1500 x 2 = 3000. It also serves as
// the contents of ANZ.stk.
const char* const kSplit = "BHP    31May2024  12.400  12.100  12.300  3000\r\n"
                           "BHP    03Jun2024  12.500  12.200  12.300  3000\r\n"
                           "BHP    04Jun2024  12.600  12.300  12.400  2000\r\n";

class SplitWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Both files exist before Start and Graph are pressed; ANZ comes first in the list, which
    // makes BHP entry 1.
    writeFile("ANZ.stk", kSplit);
    writeFile("BHP.stk", kUnsplit);
    // Start goes first, as the Graph button is disabled in a new window.
    form->ButStart.click();
    form->ButGraph.click();
    form->FLBox3.setItemIndex(1);
    // Drops whatever the set-up reported, so messages() holds the test's own messages.
    sink.clear();
  }
  // The entry, the day and the ratio typed, and OK.
  void split(const std::string& day, const std::string& ratio) {
    // Opening the dialog empties both boxes, so the texts must be set after this click.
    form->Split1.click();
    plat::Application::processEvents();
    form->SplitForm1.Edit1.setText(day);
    form->SplitForm1.Edit2.setText(ratio);
    form->SplitForm1.ButOK.click();
    plat::Application::processEvents();
  }
  // Built with the fixture, before SetUp creates the main window, so the chart window is there
  // when a stock is charted.
  TForm2 chart{s};
};

TEST_F(SplitWindowTest, ASplitFromTheMenuAsksFirstThenChartsTheAdjustedFile) {
  split("2024-06-03", "2:1");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Adjust BHP.stk for the split 2:1 of 03Jun2024?\rThe 1 day before "
                            "03Jun2024 get their high, low and close divided by 2 and their "
                            "volume multiplied by 2; the file as it is now is kept as BHP.stk~."});
  // No answer was queued, so the question passed as yes and the file was rewritten.
  EXPECT_EQ(readFile("BHP.stk"), kSplit);
  EXPECT_EQ(readFile("BHP.stk~"), kUnsplit);
  // This note is what makes a repeat of the same split count as made before.
  EXPECT_EQ(readFile("Kelvanto.spl"), "BHP 03Jun2024 2:1\r\n");
  // The chart shows the adjusted file: its first close is the halved one.
  EXPECT_FALSE(form->SplitForm1.visible());
  // Charting hides the main window, which is why the next test shows it again before its second
  // split.
  EXPECT_FALSE(form->visible());
  EXPECT_EQ(plat::fileNameOf(s.CurrentFileName), "BHP.stk");
  ASSERT_EQ(s.ChartDays.days.size(), 3u);
  // 24.6 / 2 = 12.3, where the unadjusted file would give 24.6.
  EXPECT_FLOAT_EQ(s.ChartDays.days[0].close, 12.3f);
}

TEST_F(SplitWindowTest, NoChangesNothingAndASplitMadeBeforeIsAskedAbout) {
  // One no, used up by the first question; the later press of OK finds the queue empty.
  sink.answers = {false};
  split("03Jun2024", "2:1");
  EXPECT_EQ(readFile("BHP.stk"), kUnsplit);
  EXPECT_TRUE(form->SplitForm1.visible());
  EXPECT_TRUE(form->visible());

  // After a no the dialog is still open with its entries, so OK alone repeats the request.
  form->SplitForm1.ButOK.click();  // Yes this time
  EXPECT_EQ(readFile("BHP.stk"), kSplit);
  form->show();
  form->FLBox3.setItemIndex(1);
  sink.clear();
  // Yes to adjusting the file, then no to making the split a second time.
  sink.answers = {true, false};
  split("03Jun2024", "2:1");
  // The usual question, the notice that the split was made before, and the second question.
  EXPECT_EQ(messages().size(), 3u);
  EXPECT_EQ(messages().at(1), "The split 2:1 of 03Jun2024 of BHP.stk was made before "
                              "(Kelvanto.spl notes it); nothing was changed.");
  EXPECT_EQ(messages().at(2), "Make the split 2:1 of 03Jun2024 of BHP.stk a second time?");
  // Still halved once; a second pass would have brought the first close down to 6.15.
  EXPECT_EQ(readFile("BHP.stk"), kSplit);
}

TEST_F(SplitWindowTest, WrongEntriesAreShownAndTheWindowStays) {
  // Each case stops at a later step: the day does not parse, the ratio does not parse, and a valid
  // day is absent from the file.
  const struct {
    const char* day;
    const char* ratio;
    const char* message;
  } cases[] = {
      {"3 June", "2:1",
       "\"3 June\" is no day: give the first day at the new share count as 03Jun2024 or "
       "2024-06-03."},
      {"03Jun2024", "2", "\"2\" is no ratio: give new and old shares as two whole numbers, 2:1 "
                         "for a split, 1:10 for a consolidation."},
      {"01Jun2024", "2:1", "BHP.stk holds no day 01Jun2024; nothing was changed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    sink.clear();
    split(c.day, c.ratio);
    // Exactly one message, so in the last case no question was asked before the refusal.
    EXPECT_EQ(messages(), std::vector<std::string>{c.message});
    EXPECT_TRUE(form->SplitForm1.visible());
  }
  EXPECT_EQ(readFile("BHP.stk"), kUnsplit);
  EXPECT_FALSE(plat::fileExists("Kelvanto.spl"));

  // A variable, because the handler takes the key by reference and zeroes it.
  char esc = 27;
  form->SplitForm1.Edit1.onKeyPress(esc);
  EXPECT_FALSE(form->SplitForm1.visible());
}

TEST_F(SplitWindowTest, WithoutAHighlightedStockTheEntrySaysWhatToDo) {
  EXPECT_EQ(form->Split1.caption(), "Split or consolidate\x85");
  // -1 means no entry is highlighted, although the list itself is enabled and filled.
  form->FLBox3.setItemIndex(-1);
  form->Split1.click();
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Press Graph and highlight a stock in the stock list first."});
  EXPECT_FALSE(form->SplitForm1.visible());
}

}  // namespace
