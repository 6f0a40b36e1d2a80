#include "main/workflow.h"

#include <functional>
#include <string>

#include "data/stock_list.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/startup.h"
#include "main/text_views.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

// True when a file in the working folder matches the mask.
bool anyFileMatches(const std::string& mask) { return !plat::listFiles("", mask).empty(); }

// A list that cannot be rebuilt keeps its old lines, and the program stays
// open so that the user can mend the cause (a full disk, a file in use) and
// Exit again; the message names the list. False when it failed. A list
// without a name (a configuration that could not be read) has nothing to
// rebuild.
bool RebuildOrStayOpen(const std::string& title, const std::string& listName,
                       const std::function<void()>& rebuild) {
  if (listName.empty()) return true;
  try {
    rebuild();
    return true;
  } catch (const plat::PlatformError& error) {
    plat::showErrorBox("The " + title + " " + listName + " could not be rebuilt from " +
                       plat::changeFileExtension(listName, ".bak") + ": " + error.what() +
                       "\rKelvanto stays open; the list keeps its lines.");
    return false;
  }
}

}  // namespace

void RunStart(State& s) {
  TForm1& f = *s.Form1;
  f.setCaption(kMainCaption);
  f.Label9.setCaption("");
  f.Label6.setCaption("");
  f.Graph1.setEnabled(true);
  f.ButGraph.setEnabled(true);
  // Comes before the masks below, which are built from extensions held in the State. Without a
  // configuration file the values already there stay in use.
  if (plat::fileExists(kConfigFileName)) ReadConfig(s);
  f.Label10.setVisible(true);
  f.Label11.setVisible(true);
  f.Label12.setVisible(true);
  f.Label10.setCaption("Prepare new stock (or topup) list");
  f.Label11.setCaption("Intra or EoD data list");
  f.Label12.setCaption("Stock list");
  f.FLBox1.setMask("*" + s.DailyExt);
  f.FLBox2.setMask("*" + s.HistoryExt);
  f.FLBox2.update();
  f.FLBox1.setEnabled(true);
  f.FLBox2.setEnabled(true);
  f.FLBox3.setEnabled(false);
  s.DailyPrefix = "C";

  // The patterns are fixed on purpose: they name the files the user is most
  // likely to have downloaded, whatever the configured extensions.
  std::string status;
  if (anyFileMatches(s.DailyPrefix + "*.txt"))
    status = " Select a  *.txt  file to prepare, or press the Graph button.";
  // Tested last so that it wins: with both C1.txt and a.csv in the folder, the user is pointed to
  // the *.csv file.
  if (anyFileMatches("*.csv"))
    status = " Select a  *.csv  file to prepare, or press the Graph button.";
  if (status.empty()) status = " Press the Graph button. ";
  f.Label3.setCaption(status);

  s.StockChosen = false;
  f.FLBox1.update();
  f.Label7.setVisible(false);
  f.Label8.setVisible(false);
  f.Memo1.setVisible(false);
  // Makes the next Graph select the first stock, unless Refine stores another index before it.
  s.SelectedIndex = 0;
}

void RunDetail(State& s) {
  TForm1& f = *s.Form1;
  f.setCaption(kMainCaption);
  f.CheckBTC.setEnabled(true);
  // Saved before the mask and the selection change below. With entry 5 selected, 5 is stored while
  // the list moves to 4, and the next RunGraph goes back to 5.
  s.SelectedIndex = static_cast<std::int16_t>(f.FLBox3.itemIndex());
  f.Label7.setVisible(true);
  s.StockChosen = false;
  f.Label8.setVisible(false);
  f.FLBox3.setMask("*" + s.StockExt);
  f.FLBox3.setItemIndex(f.FLBox3.itemIndex() - 1);
  f.FLBox2.setEnabled(false);
  f.FLBox3.setEnabled(false);
  f.FLBox1.setEnabled(true);
  f.Edit1.setFocus();
}

void RunGraph(State& s) {
  TForm1& f = *s.Form1;
  f.setCaption(kMainCaption);
  f.Label9.setAlignment(plat::Alignment::Left);
  f.FLBox3.setEnabled(true);
  f.CheckBTC.setEnabled(false);
  f.Label9.setCaption(s.NotesGuide);
  f.Label6.setCaption(s.NotesPreferred);
  f.FLBox1.setEnabled(false);
  f.Memo1.setVisible(true);
  f.ButRefine.setEnabled(true);
  // Each Graph replaces the editor's text with the saved notes; if there is no notes file yet, the
  // text stays as it is.
  if (plat::fileExists(s.NotesFileName)) f.Memo1.loadFromFile(s.NotesFileName);
  f.Label3.setCaption("Click on a stock graph.");
  f.Label8.setVisible(true);
  f.Label7.setVisible(false);
  f.FLBox3.setMask("*" + s.StockExt);
  f.FLBox3.setEnabled(true);
  f.Label10.setVisible(true);
  f.Label11.setVisible(true);
  f.Label12.setVisible(true);
  f.Label11.setCaption("Stock notes");
  f.FLBox3.update();
  // Must follow the update, since the index refers to the refilled list.
  f.FLBox3.setItemIndex(s.SelectedIndex);
}

// Only enables entries and leaves the others as they are. It runs after each Graph, so a list file
// that has appeared since the last one becomes available then.
void EnableListViews(State& s) {
  TForm1& f = *s.Form1;
  if (plat::fileExists(s.StockListFileName.str())) f.Stocklist1.setEnabled(true);
  if (plat::fileExists(s.Top50FileName)) f.Top50list1.setEnabled(true);
  if (plat::fileExists(s.WatchFileName1)) f.Watchlist1.setEnabled(true);
  if (plat::fileExists(s.ResultsFileName)) f.Tradingresults1.setEnabled(true);
}

void RunExit(State& s) {
  CleanResultsFile(s);
  if (!RebuildOrStayOpen("Top 50 list", s.Top50FileName, [&s] { RebuildTop50List(s); })) return;
  if (!RebuildOrStayOpen("watch list", s.WatchFileName1,
                         [&s] { RebuildWatchList(s, s.WatchFileName1); }))
    return;
  s.Form1->close();
}

void MainWindowCloseRequest(State& s) {
  TForm1& f = *s.Form1;
  // The text in the viewer is the user's edit: it is saved as Esc saves it
  // before Exit runs; a save that fails ends here, and the window stays.
  if (f.Memo2.visible()) {
    char key = plat::kCharEscape;
    Memo2KeyPress(s, key);
  }
  f.ButExit.setFocus();
  RunExit(s);
}

void View1Click(State& s) {
  TForm1& f = *s.Form1;
  f.Label6.setCaption(" ");
  f.Label9.setCaption(" ");
  f.Memo1.setVisible(false);
  f.FLBox3.setEnabled(false);
  // Points to the two steps that lead on from here; it is RunGraph that shows the notes and
  // enables the stock list again.
  f.Label3.setCaption("Press the Start or Graph button.");
}

// The handlers hold the State by reference, so it has to outlive the window.
void WireWorkflow(State& s) {
  TForm1& f = *s.Form1;
  f.ButStart.onClick = [&s] { RunStart(s); };
  f.Start1.onClick = [&s] { RunStart(s); };
  f.ButRefine.onClick = [&s] { RunDetail(s); };
  f.RefineGraph1.onClick = [&s] { RunDetail(s); };
  f.ButGraph.onClick = [&s] {
    RunGraph(s);
    EnableListViews(s);
    // Only the button moves on to the stock list, so that the keyboard works there at once; the
    // menu entry below leaves the focus alone.
    s.Form1->FLBox3.setFocus();
  };
  f.Graph1.onClick = [&s] {
    RunGraph(s);
    EnableListViews(s);
  };
  f.ButExit.onClick = [&s] { RunExit(s); };
  f.ExitKelvanto1.onClick = [&s] { RunExit(s); };
  f.View1.onClick = [&s] { View1Click(s); };
  f.onCloseRequest = [&s] { MainWindowCloseRequest(s); };
}
