/*
 * Drives the main window through its buttons, menu entries and handlers, and checks what each step
 * leaves enabled, shown, highlighted and written. The two table walks compare the controls with
 * rows of expected states after a step; each step builds on what the earlier clicks left, so their
 * order matters. The other tests take one rule each: the status line, the configuration read
 * again, the highlight, the focus, the notes, and an Exit that rebuilds the lists or stays open.
 * Files are written to the working folder under plain names before the step that reads them, and
 * the messages a user would see are read back from sink.
 */
#include "main/workflow.h"

#include "chart/chart_window.h"
#include "main/stock_selection.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/config_file.h"
#include "main/main_window.h"
#include "main/main_window_fixture.h"
#include "main/text_views.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using WorkflowTest = MainWindowTest;

// What one column of the main window's state table says of each control.
struct Expect {
  // Has to equal the name() of a control or menu entry in the lists of checkColumn; a name found
  // in neither fails the check.
  std::string name;
  // Left empty, the state is not compared. A menu entry has to have it, as it is the one thing
  // compared for it.
  std::optional<bool> enabled;
  std::optional<bool> visible;
  std::optional<std::string> text;  // caption, or the mask of a file list
};

// Finds the control or menu entry of each row by its name and compares only the fields the row
// fills in. The trace puts the column and the control into a failure's text, since all the rows
// share the same few EXPECT lines.
void checkColumn(TForm1& f, const std::string& column, const std::vector<Expect>& expects) {
  for (const auto& e : expects) {
    SCOPED_TRACE(column + ": " + e.name);
    plat::Control* control = nullptr;
    plat::MenuItem* item = nullptr;
    std::string text;
    // The element type is spelled out because the addresses are of different control classes, from
    // which a braced list can't deduce a common type. The menu entries below are all of one class
    // and need no such help.
    for (plat::Control* c : std::initializer_list<plat::Control*>{
             &f.ButStart, &f.ButRefine, &f.ButGraph, &f.ButExit, &f.CheckBTC, &f.FLBox1,
             &f.FLBox2, &f.FLBox3, &f.Memo1, &f.Memo2, &f.Label7, &f.Label8, &f.Label10,
             &f.Label11, &f.Label12, &f.Label6, &f.Label9, &f.Label3}) {
      if (c->name() == e.name) control = c;
    }
    for (plat::MenuItem* m : {&f.Start1, &f.RefineGraph1, &f.Graph1, &f.Stocklist1,
                              &f.Top50list1, &f.Watchlist1, &f.Tradingresults1}) {
      if (m->name() == e.name) item = m;
    }
    // A failed ASSERT returns from this function only: the remaining rows of the column are
    // skipped, but the calling test goes on.
    ASSERT_TRUE(control || item);
    // A menu row ends here, so a visible or text value in it would go unchecked. The continue is
    // also needed because control is null for such a row and the checks below use it.
    if (item) {
      ASSERT_TRUE(e.enabled.has_value());
      EXPECT_EQ(item->enabled(), *e.enabled);
      continue;
    }
    if (e.enabled) {
      EXPECT_EQ(control->enabled(), *e.enabled);
    }
    if (e.visible) {
      EXPECT_EQ(control->visible(), *e.visible);
    }
    if (e.text) {
      // A file list is compared by its mask and a label by its caption. For another kind of
      // control text stays empty, so a text in its row would be compared with "".
      if (auto* list = dynamic_cast<plat::FileListBox*>(control)) text = list->mask();
      if (auto* label = dynamic_cast<plat::Label*>(control)) text = label->caption();
      EXPECT_EQ(text, *e.text);
    }
  }
}

constexpr bool on = true, off = false;
// Means that the row doesn't look at this field; it doesn't check that the value is unchanged
// since the column before. A state that has to persist must be written out again as on or off.
const std::nullopt_t same = std::nullopt;

TEST_F(WorkflowTest, WalksTheStateTable) {
  // Written before the Start click, as RunStart reads the configuration only when its file exists.
  WriteDefaultConfig(s);
  // One file for each thing the walk fills: the .csv for the history list, the .stk for the stock
  // list, CW.txt for the daily list, the .swl for the notes editor and the .res for the trading
  // results entry. No list file is written, so the other three View entries stay disabled after
  // Graph.
  writeFile("BHP.csv", "BHP,02/01/2004,1,1,1,1,100\r\n");
  writeFile("BHP.stk", "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  writeFile("CW.txt", "x\r\n");
  writeFile("Kelvanto.swl", "my notes\r\n");
  writeFile("Kelvanto.res", "BHP    trade\r\n");
  TForm1& f = *form;

  checkColumn(f, "start-up",
              {{"ButStart", on, on, same}, {"Start1", on, same, same},
               {"ButRefine", off, same, same}, {"RefineGraph1", off, same, same},
               {"ButGraph", off, same, same}, {"Graph1", off, same, same},
               {"CheckBTC", off, same, same}, {"FLBox2", off, same, "*.#"},
               {"FLBox1", off, same, "*.#"}, {"FLBox3", off, same, "*.#"},
               {"Memo1", same, off, same}, {"Memo2", same, off, same},
               {"Label7", same, off, same}, {"Label8", same, off, same},
               {"Label10", same, on, ""}, {"Label11", same, on, ""}, {"Label12", same, on, ""},
               {"Label6", same, same, ""}, {"Label9", same, same, ""},
               {"Label3", same, same, "Press the Start button"},
               {"Stocklist1", off, same, same}, {"Tradingresults1", off, same, same}});
  EXPECT_FALSE(s.StockChosen);

  // Both a .csv and a C*.txt file are there, and RunStart tests for .csv last, so its text
  // replaces the .txt one. FLBox3 keeps its "*.#" mask because Start sets only the masks of the
  // other two lists.
  f.ButStart.click();
  checkColumn(f, "Start",
              {{"ButStart", on, same, same}, {"ButRefine", off, same, same},
               {"ButGraph", on, same, same}, {"Graph1", on, same, same},
               {"RefineGraph1", off, same, same}, {"CheckBTC", off, same, same},
               {"FLBox2", on, same, "*.csv"}, {"FLBox1", on, same, "*.txt"},
               {"FLBox3", off, same, "*.#"}, {"Memo1", same, off, same},
               {"Memo2", same, off, same}, {"Label7", same, off, same},
               {"Label8", same, off, same},
               {"Label10", same, on, "Prepare new stock (or topup) list"},
               {"Label11", same, on, "Intra or EoD data list"},
               {"Label12", same, on, "Stock list"}, {"Label6", same, same, ""},
               {"Label9", same, same, ""},
               {"Label3", same, same,
                " Select a  *.csv  file to prepare, or press the Graph button."}});
  EXPECT_EQ(f.FLBox2.items(), std::vector<std::string>{"BHP.csv"});
  EXPECT_EQ(f.FLBox1.items(), std::vector<std::string>{"CW.txt"});
  EXPECT_FALSE(s.StockChosen);
  EXPECT_EQ(s.DailyPrefix.str(), "C");

  // RunGraph enables the ButRefine button but not the RefineGraph1 menu entry, and disables FLBox1
  // but not FLBox2, so the rows for these pairs differ.
  f.ButGraph.click();
  checkColumn(f, "Graph",
              {{"ButStart", on, same, same}, {"ButRefine", on, same, same},
               {"ButGraph", on, same, same}, {"Graph1", on, same, same},
               {"RefineGraph1", off, same, same}, {"CheckBTC", off, same, same},
               {"FLBox2", on, same, "*.csv"}, {"FLBox1", off, same, same},
               {"FLBox3", on, same, "*.stk"}, {"Memo1", same, on, same},
               {"Memo2", same, off, same}, {"Label7", same, off, same},
               {"Label8", same, on, same}, {"Label10", same, on, same},
               {"Label11", same, on, "Stock notes"}, {"Label12", same, on, same},
               {"Label6", same, same, s.NotesPreferred}, {"Label9", same, same, s.NotesGuide},
               {"Label3", same, same, "Click on a stock graph."},
               {"Stocklist1", off, same, same}, {"Top50list1", off, same, same},
               {"Watchlist1", off, same, same}, {"Tradingresults1", on, same, same}});
  EXPECT_EQ(f.FLBox3.items(), std::vector<std::string>{"BHP.stk"});
  // Start set SelectedIndex to 0, and RunGraph puts the highlight there after it has filled the
  // list.
  EXPECT_EQ(f.FLBox3.itemIndex(), 0);
  EXPECT_EQ(f.Memo1.lines(), std::vector<std::string>{"my notes"});
  EXPECT_TRUE(f.FLBox3.focused());

  f.ButRefine.click();
  checkColumn(f, "Detail",
              {{"ButStart", on, same, same}, {"ButRefine", on, same, same},
               {"ButGraph", on, same, same}, {"CheckBTC", on, same, same},
               {"FLBox2", off, same, same}, {"FLBox1", on, same, same},
               {"FLBox3", off, same, "*.stk"}, {"Memo1", same, on, same},
               {"Label7", same, on, same}, {"Label8", same, off, same}});
  // Detail stores the highlight before it moves it up by one: SelectedIndex keeps 0 while the list
  // goes from 0 to -1. The next Graph can so highlight the same stock again.
  EXPECT_EQ(s.SelectedIndex, 0);
  EXPECT_EQ(f.FLBox3.itemIndex(), -1);
  EXPECT_FALSE(s.StockChosen);
  EXPECT_TRUE(f.Edit1.focused());

  // The viewer is opened out of the Detail state, in which the notes and Label7 are shown and most
  // buttons enabled, so the off rows below check a real change.
  writeFile("Kelvantos.man", "Short manual\r\n");
  f.ShortManual1.click();
  const std::vector<Expect> viewer = {
      {"ButStart", off, same, same}, {"Start1", off, same, same},
      {"ButRefine", off, same, same}, {"RefineGraph1", off, same, same},
      {"ButGraph", off, same, same}, {"Graph1", off, same, same},
      {"FLBox3", off, same, same}, {"Memo1", same, off, same},
      {"Memo2", same, on, same}, {"Label7", same, off, same},
      {"Label8", same, off, same}, {"Label10", same, off, same},
      {"Label11", same, off, same}, {"Label12", same, off, same},
      {"Label6", same, same, ""}, {"Label9", same, same, "Short Manual   "},
      {"Label3", same, same, "Press the Esc key to save and exit."}};
  checkColumn(f, "Viewer", viewer);
  EXPECT_TRUE(f.Memo2.focused());
  EXPECT_EQ(f.Memo2.lines(), std::vector<std::string>{"Short manual"});

  // 27 is the Esc character. Leaving the viewer gives back Start but not Graph or Detail, so the
  // user has to begin with Start again.
  char esc = 27;
  f.Memo2.onKeyPress(esc);
  checkColumn(f, "Closed",
              {{"ButStart", on, same, same}, {"Start1", on, same, same},
               {"ButRefine", off, same, same}, {"ButGraph", off, same, same},
               {"Graph1", off, same, same}, {"Memo2", same, off, same},
               {"Label6", same, same, ""}, {"Label9", same, same, ""},
               {"Label3", same, same, "Press the Start button."}});
  EXPECT_TRUE(sink.records.empty());
}

// Walks between the main and the chart window, which share the state s, and compares the two ways
// back from a chart, by key and by mouse click.
TEST_F(WorkflowTest, WalksTheChartedAndBackColumns) {
  TForm2 chart(s);
  std::string lines;
  // Gives four price lines, for the 10th to the 13th. to_string doesn't pad, so beginning at 10
  // keeps the dates at two digits and the columns in line.
  for (int day = 10; day < 14; ++day)
    lines += "TST    " + std::to_string(day) + "Jan2004   1.100   1.000   1.050  1000\r\n";
  writeFile("A.stk", lines);
  writeFile("B.stk", lines);
  TForm1& f = *form;
  f.ButStart.click();
  f.ButGraph.click();
  ASSERT_EQ(f.FLBox3.itemIndex(), 0);

  // Charting the highlighted stock moves the highlight on to the next one, here from A.stk at 0 to
  // B.stk at 1. The events are processed first, so that anything still queued has run before the
  // windows are compared.
  FLBox3MouseDown(s);
  plat::Application::processEvents();
  checkColumn(f, "Charted",
              {{"ButRefine", on, same, same}, {"RefineGraph1", on, same, same},
               {"ButGraph", on, same, same}, {"FLBox3", on, same, same}});
  EXPECT_TRUE(s.StockChosen);
  EXPECT_EQ(f.FLBox3.itemIndex(), 1);
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(chart.visible());

  f.CheckB70.setChecked(true);  // moves the highlight up: 0
  int esc = 27;
  // Back by key leaves ButRefine disabled and CheckB70 checked; back by click, further down,
  // leaves ButRefine enabled and CheckB70 cleared.
  chart.FormKeyDown(esc, {});
  plat::Application::processEvents();
  checkColumn(f, "Back by key",
              {{"ButRefine", off, same, same}, {"ButGraph", on, same, same},
               {"Label3", same, same, "Click on any Stock graph."}});
  EXPECT_FALSE(f.CheckBTC.checked());
  EXPECT_TRUE(f.CheckB70.checked());
  EXPECT_TRUE(f.visible());
  EXPECT_FALSE(chart.visible());

  FLBox3MouseDown(s);
  plat::Application::processEvents();
  EXPECT_TRUE(f.ButRefine.enabled());
  chart.FormMouseDown(plat::MouseButton::Left, {}, 100, 100);
  plat::Application::processEvents();
  checkColumn(f, "Back by click",
              {{"ButRefine", on, same, same}, {"ButGraph", on, same, same},
               {"Label3", same, same, "Click on any Stock graph."}});
  EXPECT_FALSE(f.CheckB70.checked());  // cleared, and the highlight moved up again
  EXPECT_EQ(f.FLBox3.itemIndex(), 0);
  EXPECT_TRUE(f.visible());

  // Charted from the To box after Detail: back shows the Start text.
  f.ButRefine.setEnabled(true);
  f.ButRefine.click();
  f.Edit2.setText("3");
  // 13 is the Enter character, which charts from the To box without a click in the stock list.
  char enter = 13;
  Edit2KeyPress(s, enter);
  plat::Application::processEvents();
  chart.FormKeyDown(esc, {});
  plat::Application::processEvents();
  // The way the chart was opened decides this text: the same Esc after a choice in the list gave
  // "Click on any Stock graph."
  EXPECT_EQ(f.Label3.caption(), "Press the Start button");
  EXPECT_TRUE(sink.records.empty());
}

TEST_F(WorkflowTest, StartStatusFollowsTheFilesPresent) {
  struct Case {
    std::vector<std::string> files;
    std::string status;
  };
  // The rows cover the choice of text: nothing to prepare, a daily file in either case of letters,
  // a .csv file, and both together, where .csv wins. daily.txt has the extension but doesn't begin
  // with the prefix C, so it doesn't count.
  const Case cases[] = {
      {{}, " Press the Graph button. "},
      {{"CW.txt"}, " Select a  *.txt  file to prepare, or press the Graph button."},
      {{"cp.TXT"}, " Select a  *.txt  file to prepare, or press the Graph button."},
      {{"BHP.csv"}, " Select a  *.csv  file to prepare, or press the Graph button."},
      {{"CW.txt", "BHP.csv"}, " Select a  *.csv  file to prepare, or press the Graph button."},
      {{"daily.txt"}, " Press the Graph button. "},  // not a daily price file name
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& name : c.files) trace += name + " ";
    SCOPED_TRACE("files: " + trace);
    // The folder is emptied for each case, or the BHP.csv of an earlier row would still decide the
    // text for daily.txt. A configuration file would go too, and RunStart then keeps the
    // extensions the state already has.
    for (const auto& name : plat::listFiles("", "*.*")) plat::deleteFile(name);
    for (const auto& name : c.files) writeFile(name, "x\r\n");
    RunStart(s);
    EXPECT_EQ(form->Label3.caption(), c.status);
  }
}

TEST_F(WorkflowTest, StartReadsAChangedConfigurationButKeepsTheStockListName) {
  std::string text = readFile("Zazeza.cfg");
  // Each replacement is as long as what it replaces, four characters, so the rest of the file
  // keeps its layout. Without a ".csv" in the text, find gives npos and replace throws, which
  // fails the test.
  text.replace(text.find(".csv"), 4, ".hst");
  text.replace(0, 4, ".zzz");
  writeFile("Zazeza.cfg", text);
  RunStart(s);
  EXPECT_EQ(form->FLBox2.mask(), "*.hst");
  EXPECT_EQ(s.ListExt.str(), ".zzz");
  // The new list extension reaches ListExt, but the stock list's file name is not built again from
  // it.
  EXPECT_EQ(s.StockListFileName.str(), "Kelvanto.lst");
}

// The menu entry runs the same steps as the Graph button except for the last, which moves the
// focus to the stock list. No notes file is written here, so RunGraph loads nothing over the typed
// text.
TEST_F(WorkflowTest, GraphByMenuLeavesTheFocusAndKeepsNotesWithoutAFile) {
  RunStart(s);
  form->Edit2.setFocus();
  form->Memo1.setLines({"typed"});
  form->Graph1.click();
  EXPECT_TRUE(form->Edit2.focused());
  EXPECT_EQ(form->Memo1.lines(), std::vector<std::string>{"typed"});
}

TEST_F(WorkflowTest, DetailWithoutHighlightMakesTheNextGraphHighlightNothing) {
  writeFile("A.stk", "x\r\n");
  RunStart(s);
  RunGraph(s);
  form->FLBox3.setItemIndex(-1);
  // With no highlight, Detail stores -1 and asks the list for -2; the Graph after it sets the
  // stored -1 again, although A.stk could be highlighted.
  RunDetail(s);
  EXPECT_EQ(s.SelectedIndex, -1);
  RunGraph(s);
  EXPECT_EQ(form->FLBox3.itemIndex(), -1);
}

TEST_F(WorkflowTest, ViewMenuOpenedHidesTheNotes) {
  RunStart(s);
  RunGraph(s);
  // Graph has just shown the notes, enabled the stock list and filled both labels, so each check
  // below sees a change. The labels are set to one space, not to an empty text.
  form->View1.click();
  EXPECT_FALSE(form->Memo1.visible());
  EXPECT_FALSE(form->FLBox3.enabled());
  EXPECT_EQ(form->Label6.caption(), " ");
  EXPECT_EQ(form->Label9.caption(), " ");
  EXPECT_EQ(form->Label3.caption(), "Press the Start or Graph button.");
}

TEST_F(WorkflowTest, ListViewsOnceEnabledStayEnabled) {
  writeFile("ct.lst", "x\r\n");
  RunStart(s);
  // Clicked instead of calling RunGraph, because the button's handler is what calls
  // EnableListViews.
  form->ButGraph.click();
  EXPECT_TRUE(form->Top50list1.enabled());
  EXPECT_FALSE(form->Watchlist1.enabled());
  plat::deleteFile("ct.lst");
  // EnableListViews only enables: with ct.lst gone it skips the entry and leaves it as it was.
  form->ButGraph.click();
  EXPECT_TRUE(form->Top50list1.enabled());
}

TEST_F(WorkflowTest, ExitCleansTheResultsAndCloses) {
  writeFile("Kelvanto.res", "BHP    a\r\n     Total\r\n");
  form->ExitKelvanto1.click();
  EXPECT_EQ(readFile("Kelvanto.res"), "BHP    a\r\n");
  // The window closes only when both rebuilds have succeeded, so this also shows that Exit works
  // though the test writes no back-ups.
  EXPECT_FALSE(form->visible());
}

TEST_F(WorkflowTest, ExitRebuildsTheListsFromTheirBackUps) {
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  // The two back-ups name the stock differently, ct.bak by its company name and cw1.bak by its
  // code. The stock list links the two, so both rebuilt lines hold code, name and the back-up they
  // came from.
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "BHP\r\n");
  form->ButExit.click();
  EXPECT_EQ(readFile("ct.lst"), "BHP   BHP LIMITED                    ct.bak\r\n");
  EXPECT_EQ(readFile("cw1.lst"), "BHP   BHP LIMITED                    cw1.bak\r\n");
  EXPECT_EQ(messages(), std::vector<std::string>{});
  EXPECT_FALSE(form->visible());
}

TEST_F(WorkflowTest, ExitStaysOpenWhenAListCannotBeRebuiltAndNamesIt) {
  // No stock list to rebuild from: the Top 50 list fails, the watch list is
  // not tried, and both keep their lines.
  writeFile("ct.lst", "old top 50\r\n");
  writeFile("cw1.lst", "old watch\r\n");
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "BHP\r\n");
  form->ExitKelvanto1.click();
  // One message, not two, shows that Exit stopped at the first list; the watch list needs the same
  // absent stock list.
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  // rfind from position 0 tests only the beginning of the text, as the cause that follows comes
  // from the error itself.
  EXPECT_EQ(sink.records[0].text.rfind("The Top 50 list ct.lst could not be rebuilt from ct.bak: ", 0),
            0u)
      << sink.records[0].text;
  EXPECT_NE(sink.records[0].text.find("Kelvanto.lst"), std::string::npos);  // the cause
  EXPECT_EQ(readFile("ct.lst"), "old top 50\r\n");
  EXPECT_EQ(readFile("cw1.lst"), "old watch\r\n");
  EXPECT_TRUE(form->visible());

  // The cause mended, Exit ends the program.
  sink.clear();
  // The same window is used for the second Exit, as the first one returned before closing it.
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  form->ExitKelvanto1.click();
  EXPECT_TRUE(sink.records.empty());
  EXPECT_EQ(readFile("ct.lst"), "BHP   BHP LIMITED                    ct.bak\r\n");
  EXPECT_EQ(readFile("cw1.lst"), "BHP   BHP LIMITED                    cw1.bak\r\n");
  EXPECT_FALSE(form->visible());
}

TEST_F(WorkflowTest, ExitStaysOpenWhenTheWatchListCannotBeRebuilt) {
  writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  writeFile("ct.bak", "BHP LIMITED   12.40 12.50 12.20 12.30\r\n");
  writeFile("cw1.bak", "BHP\r\n");
  std::filesystem::create_directory("cw1.lst");  // where the list was to be written
  form->ButExit.click();
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].text.rfind("The watch list cw1.lst could not be rebuilt from cw1.bak: ", 0),
            0u)
      << sink.records[0].text;
  // The Top 50 list is rebuilt first and keeps its new lines; a later failure doesn't undo it.
  EXPECT_EQ(readFile("ct.lst"), "BHP   BHP LIMITED                    ct.bak\r\n");
  EXPECT_TRUE(form->visible());
}

}  // namespace
