/*
 * Runs the text viewer, the notes editor and the results clean-up against real files in a test
 * folder and compares the file contents byte for byte. The viewer and notes tests go through the
 * main window: a menu entry opens a file, the test edits the memo, and Esc or a change of focus
 * writes it back. The clean-up tests call CleanResultsFile on a State of their own, with just the
 * last one building a window. Errors are either caught by plat::dispatch and counted in the sink,
 * or expected as exceptions. A fault hook stays installed until an empty one replaces it.
 */
#include "main/text_views.h"

#include <filesystem>
#include <string>
#include <vector>

#include "main/main_window.h"
#include "main/main_window_fixture.h"
#include "main/results_files_fixture.h"
#include "main/workflow.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

class TextViewsTest : public MainWindowTest {};

TEST_F(TextViewsTest, EachViewEntryPlacesTheViewer) {
  // Each file holds its own name as its first line, so the check on the first line shown proves
  // that the entry opened its own file and not another. The configuration file is already in the
  // folder.
  for (const char* name : {"Kelvantos.man", "Kelvanto.man", "Kelvanto.lst", "ct.lst", "cw1.lst"})
    writeFile(name, std::string(name) + "\r\n");
  writeFile("Kelvanto.res", "BHP   10000.00   11000.00   1000.00\r\n");
  RunStart(s);
  // EnableListViews runs on this click and enables a list entry only if its file exists, so the
  // files have to be written before it.
  form->ButGraph.click();
  struct Case {
    plat::MenuItem* item;
    std::string file, title;
    int left, width;
  };
  const Case cases[] = {
      {&form->ShortManual1, "Kelvantos.man", "Short Manual   ", 77, 632},
      {&form->LongManual1, "Kelvanto.man", "Long Manual   ", 77, 632},
      {&form->Configurfile1, "Zazeza.cfg", "Configure file   ", 117, 559},
      {&form->Stocklist1, "Kelvanto.lst", "Stock list  ", 216, 363},
      {&form->Top50list1, "ct.lst", "Top 50 list  ", 219, 339},
      {&form->Watchlist1, "cw1.lst", "Watch list 1 ", 219, 339},
      {&form->Tradingresults1, "Kelvanto.res", "Trading results", 219, 339},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item->name());
    c.item->click();
    EXPECT_EQ(form->Memo2.left(), c.left);
    EXPECT_EQ(form->Memo2.top(), 48);
    EXPECT_EQ(form->Memo2.width(), c.width);
    EXPECT_EQ(form->Memo2.height(), 380);
    EXPECT_EQ(form->Label9.caption(), c.title);
    // The file is read after the click. For the trading results the click has by then appended
    // summary lines, but these go to the end and leave the first line as it was.
    EXPECT_EQ(form->Memo2.lines()[0], readFile(c.file).substr(0, readFile(c.file).find('\r')));
    // Closes the viewer before the next entry is chosen, so each case starts from a closed one.
    pressEsc();
  }
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(TextViewsTest, EscSavesTheEditedText) {
  // The old text has a bare line feed and no end on its last line. The save writes CR LF after
  // every line of the memo, the empty one and the last one included.
  writeFile("Kelvanto.man", "old\ntext");
  form->LongManual1.click();
  form->Memo2.setLines({"new", "", "lines"});
  pressEsc();
  EXPECT_EQ(readFile("Kelvanto.man"), "new\r\n\r\nlines\r\n");
  EXPECT_FALSE(form->Memo2.visible());
}

TEST_F(TextViewsTest, EditedConfigurationTakesEffectAtTheNextStart) {
  form->Configurfile1.click();
  auto lines = form->Memo2.lines();
  // The fifteenth line of the configuration holds the stop loss. 9.25 has an exact binary form, so
  // no rounding enters the comparison after RunStart has read the file again.
  lines[14] = "9.25";
  form->Memo2.setLines(lines);
  pressEsc();
  RunStart(s);
  EXPECT_FLOAT_EQ(s.StopLossPercent, 9.25f);
}

TEST_F(TextViewsTest, FailedSaveKeepsTheOldFileAndShowsTheError) {
  writeFile("Kelvanto.man", "precious\r\n");
  form->LongManual1.click();
  form->Memo2.setLines({"replacement"});
  // Failing both Write and Close stops the save at whichever comes first, before the new text can
  // replace the old file.
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Write || op == plat::FileOp::Close) throw plat::InOutError(101);
  });
  // The dispatch call turns the exception into a message record; called directly, pressEsc would
  // throw out of the test.
  plat::dispatch([&] { pressEsc(); });
  plat::setFileFaultHook({});
  EXPECT_EQ(readFile("Kelvanto.man"), "precious\r\n");
  ASSERT_EQ(sink.records.size(), 1u);
  // The message names the file the user was editing, not the temporary one that the failed write
  // went to.
  EXPECT_EQ(sink.records[0].text, "Disk full: Kelvanto.man");
  // The full listing also proves that the failed save left no temporary file in the folder.
  EXPECT_EQ(plat::listFiles("", "*.*"), (std::vector<std::string>{"Kelvanto.man", "Zazeza.cfg"}));
}

TEST_F(TextViewsTest, ViewerThatCouldNotOpenItsFileSavesNothingAndStartWorks) {
  writeFile("Kelvanto.man", "long manual\r\n");
  // A first successful view gives the viewer a file to remember. If the failed open below kept
  // that name, the later Esc would write over the long manual.
  form->LongManual1.click();
  pressEsc();
  const std::string config = readFile("Zazeza.cfg");
  plat::dispatch([&] { form->ShortManual1.click(); });  // no short manual here
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  EXPECT_TRUE(form->ButStart.enabled());
  EXPECT_TRUE(form->Start1.enabled());
  // With no file to save, Esc must neither change an existing file nor create the missing manual;
  // the next three checks cover the previous file, the missing one and the configuration.
  pressEsc();
  EXPECT_EQ(readFile("Kelvanto.man"), "long manual\r\n");
  EXPECT_FALSE(plat::fileExists("Kelvantos.man"));
  EXPECT_EQ(readFile("Zazeza.cfg"), config);
  form->ButStart.click();
  EXPECT_TRUE(form->ButGraph.enabled());
}

TEST_F(TextViewsTest, NotesAreSavedWhenTheFocusMovesToAnotherControl) {
  RunStart(s);
  RunGraph(s);
  form->Memo1.setFocus();
  EXPECT_EQ(form->Label11.caption(), "Stock notes");
  EXPECT_EQ(form->Label9.caption(), s.NotesGuide);
  form->Memo1.setLines({"BHP  buy below 12"});
  form->ButExit.click();  // the button takes the focus before it closes
  EXPECT_EQ(readFile("Kelvanto.swl"), "BHP  buy below 12\r\n");
}

TEST_F(TextViewsTest, NotesAreNotSavedWhenExitIsChosenFromTheMenu) {
  RunStart(s);
  RunGraph(s);
  form->Memo1.setFocus();
  form->Memo1.setLines({"unsaved"});
  // A menu choice does not move the focus, so Memo1Exit does not run, and RunExit itself does not
  // save the notes. The button in the test above differs just by taking the focus.
  form->ExitKelvanto1.click();
  EXPECT_FALSE(plat::fileExists("Kelvanto.swl"));
}

TEST_F(TextViewsTest, EachTradingResultsChoiceAppendsABlockThatLeavingTheViewRemoves) {
  // Repeated identical trades and an empty line are the user's and stay.
  const std::string trades =
      "BHP   10000.00   11000.00   1000.00\r\n"
      "BHP   10000.00   11000.00   1000.00\r\n"
      "NAB   10000.00    9500.00   -500.00\r\n"
      "\r\n"
      "CBA    9999.00   10249.50    250.50\r\n";
  writeFile("Kelvanto.res", trades);
  RunStart(s);
  form->ButGraph.click();
  ASSERT_TRUE(form->Tradingresults1.enabled());

  form->Tradingresults1.click();
  // The second choice comes without Esc in between, so the first block is still in the file and a
  // second one follows it. The total is 1000 + 1000 - 500 + 250.50 = 1750.50; neither the empty
  // line nor the first block counts as a trade.
  form->Tradingresults1.click();
  // 1750.50 less 119.80 is 1630.70 over 4 trades: 407.675 in single
  // precision lies just below the half.
  const std::string block =
      "     Number of Trades  =          4\r\n"
      "     Total Gain / Loss =    1750.50\r\n"
      "     Brokerage + Tax   =    -119.80\r\n"
      "     Everage Gain/Loss =     407.67\r\n";
  EXPECT_EQ(readFile("Kelvanto.res"), trades + block + block);
  EXPECT_EQ(form->Label9.caption(), "Trading results");
  EXPECT_EQ(form->Memo2.left(), 219);
  EXPECT_EQ(form->Memo2.width(), 339);
  const std::vector<std::string> shown = form->Memo2.lines();
  // Five lines of trades and two blocks of four make 13, so index 5 starts the first block and
  // index 12 ends the second.
  ASSERT_EQ(shown.size(), 13u);
  EXPECT_EQ(shown[5], "     Number of Trades  =          4");
  EXPECT_EQ(shown[12], "     Everage Gain/Loss =     407.67");

  // Esc first saves the text with both blocks and then cleans the file, which drops the eight
  // lines that begin with five blanks.
  pressEsc();
  EXPECT_EQ(readFile("Kelvanto.res"), trades);
  EXPECT_FALSE(plat::fileExists("Kelvanto.tem"));
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(TextViewsTest, AFaultyTradeLineLeavesTheTradingResultsViewClosed) {
  // The last column is not a number, so the total can't be formed. The error must come before
  // anything is appended, which the unchanged file at the end proves.
  writeFile("Kelvanto.res", "BHP   10000.00   11000.00   abc\r\n");
  RunStart(s);
  form->ButGraph.click();
  form->Tradingresults1.click();
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  EXPECT_FALSE(form->Memo2.visible());
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP   10000.00   11000.00   abc\r\n");
}

// Gives the clean-up a State with nothing but the name of the results file set, which is all that
// CleanResultsFile needs here.
class ResultsCleanUpTest : public WithResultsFiles<plat::testing::WorkingFolderTest> {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    s.ResultsFileName = "Kelvanto.res";
  }
  State s;
};

TEST_F(ResultsCleanUpTest, DropsSummaryLinesAndKeepsEveryOtherLineByteForByte) {
  struct Case {
    std::string before, after;
  };
  // The second case sets the boundary: four blanks or a tab keep a line, while a line of exactly
  // five blanks is dropped. The last case shows what does change in kept lines: a bare line feed
  // becomes CR LF, and a last line without an end gets one.
  const Case cases[] = {
      {"BHP    1\r\n     Total = 5\r\nNAB    2\r\n", "BHP    1\r\nNAB    2\r\n"},
      {"\r\nab\r\n    x\r\n     \r\n\tsix\r\n", "\r\nab\r\n    x\r\n\tsix\r\n"},
      {"BHP    1\r\nNAB    2\r\n", "BHP    1\r\nNAB    2\r\n"},
      {"     only summary\r\n", ""},
      {"BHP  a\nb\r\nlast without end", "BHP  a\r\nb\r\nlast without end\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    writeFile("Kelvanto.res", c.before);
    CleanResultsFile(s);
    EXPECT_EQ(readFile("Kelvanto.res"), c.after);
    EXPECT_FALSE(plat::fileExists("Kelvanto.tem"));
  }
}

// The clean-up copy is the program's own: a link in its place, dangling or
// to a file outside the folder, is neither read nor written through.
TEST_F(ResultsCleanUpTest, ALinkInPlaceOfTheCopyIsNeverFollowed) {
  // Lies beside the working folder, not in it, so the test has to remove it itself at the end.
  const std::string outside = folder + "-outside";
  std::filesystem::create_directory(outside);
  const std::string target = outside + "/target";
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    std::filesystem::remove(target);
    if (!dangling) writeFile(target, "OUT    9\r\n");
    // Creating the link fails if the name is taken, so the second pass also relies on the first
    // clean-up having removed its link.
    std::filesystem::create_symlink(target, "Kelvanto.tem");
    writeFile("Kelvanto.res", "BHP    1\r\n     sum\r\n");

    CleanResultsFile(s);

    EXPECT_EQ(readFile("Kelvanto.res"), "BHP    1\r\n");
    // A clean-up that wrote through the dangling link would create the target, and one that
    // deleted through the link would remove it.
    EXPECT_EQ(std::filesystem::exists(target), !dangling);
    if (!dangling) {
      EXPECT_EQ(readFile(target), "OUT    9\r\n");
    }
    // Asks about the link itself. A plain exists follows links and would report a dangling link as
    // absent even if it were still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("Kelvanto.tem")));
  }
  std::filesystem::remove_all(outside);
}

TEST_F(ResultsCleanUpTest, NothingToCleanDoesNothing) {
  CleanResultsFile(s);
  EXPECT_TRUE(plat::listFiles("", "*.*").empty());
}

// Every state an interrupted clean-up can leave behind, followed by new
// trades appended before the next clean-up: no trade is lost or doubled.
TEST_F(ResultsCleanUpTest, InterruptedCleanUpLosesNothing) {
  const std::string trades = "AAA    1\r\nBBB    2\r\n     sum\r\nCCC    3\r\n";
  const std::string clean = "AAA    1\r\nBBB    2\r\nCCC    3\r\n";
  struct Case {
    const char* what;
    std::string results;  // empty string: no results file
    std::string copy;     // empty string: no ".tem" copy
    std::string expected;
  };
  // The merge takes the copy's lines first and then those found just in the results. In the fifth
  // case AAA stands in both and is kept once, while DDD is new and follows CCC.
  const Case cases[] = {
      {"copy written in part, results whole", trades, "AAA    1\r\n", clean},
      {"copy written whole, not yet renamed", trades, clean, clean},
      {"results moved to the copy, nothing rewritten", "", trades, clean},
      {"results rewritten in part from the copy", "AAA    1\r\n", trades, clean},
      {"rewritten in part, then a new trade", "AAA    1\r\nDDD    4\r\n", trades,
       clean + "DDD    4\r\n"},
      {"moved to the copy, then a new trade", "DDD    4\r\n", trades, clean + "DDD    4\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setResultsFiles(c.results, c.copy);
    CleanResultsFile(s);
    EXPECT_EQ(readFile("Kelvanto.res"), c.expected);
    EXPECT_FALSE(plat::fileExists("Kelvanto.tem"));
  }
}

TEST_F(ResultsCleanUpTest, FailedWriteLeavesTheResultsWhole) {
  const std::string trades = "AAA    1\r\n     sum\r\n";
  writeFile("Kelvanto.res", trades);
  // Each of the three operations comes before the results file is replaced, so the old content
  // must survive a failure in any of them.
  for (plat::FileOp failing : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Rename}) {
    plat::setFileFaultHook([failing](plat::FileOp op, const std::string&) {
      if (op == failing) throw plat::InOutError(101);
    });
    EXPECT_THROW(CleanResultsFile(s), plat::InOutError);
    plat::setFileFaultHook({});
    EXPECT_EQ(readFile("Kelvanto.res"), trades);
    // Whatever was left beside it is folded back in by the next clean-up.
    CleanResultsFile(s);
    EXPECT_EQ(readFile("Kelvanto.res"), "AAA    1\r\n");
    EXPECT_FALSE(plat::fileExists("Kelvanto.tem"));
    // The successful clean-up has dropped the summary line, so the next pass needs the original
    // text again.
    writeFile("Kelvanto.res", trades);
  }
}

TEST_F(ResultsCleanUpTest, ClosingTheResultsViewerCleansTheFile) {
  TForm1 form(s);
  form.FormCreate();
  s.ResultsFileName = "Kelvanto.res";
  writeFile("Kelvanto.res", "AAA    1\r\n     Total\r\n");
  ShowTextFile(s, s.ResultsFileName, "Trading results", 48, 219, 380, 339);
  char esc = 27;
  // The handler takes the key by reference, hence the named variable. Esc must run the clean-up as
  // well as the save, because the viewer's text still holds the summary line.
  form.Memo2.onKeyPress(esc);
  EXPECT_EQ(readFile("Kelvanto.res"), "AAA    1\r\n");
}

}  // namespace
