/*
 * Checks the splash wait, the main window's creation and activation, and the layout its controls
 * start with. Most tests make a TForm1 on a State, call FormCreate themselves, and then compare
 * the messages caught by the sink, the files in the working folder and the fields of the State.
 * The constructor alone lays out the controls and wires the About item; FormCreate reads or writes
 * Zazeza.cfg, sets the file names and takes back an append that was cut short. Files must
 * therefore be in place before FormCreate runs.
 */
#include "main/startup.h"

#include <cstdint>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/splash_window.h"
#include "main/workflow.h"
#include "platform/gui/application.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using plat::testing::WorkingFolderTest;

// Compared to the character with what the program shows, so a change of wording there must be made
// here too. A bare \r parts the lines.
constexpr const char* kFirstRun =
    "You using Kelvanto for the first time.\rPlease click first on Menu/View/Short Manual "
    "and read:\r\"Starting the free Kelvanto for the first time.\"";
constexpr const char* kScreen =
    "Your screen is not in 600x800 mode.\rFor best viewing switch to a 600x800 Display "
    "mode\rbefor starting Kelvanto.";

class SplashWaitTest : public WorkingFolderTest {};

// The clock moves on during the wait, so the tick left at its end shows how long it lasted. From
// 1000999 (second 1000) the wait runs to second 1002, which is 1001 ms; from 1000500 it is 1500
// ms.
TEST_F(SplashWaitTest, LastsUntilTheSecondsCounterAdvancedByTwo) {
  struct Case {
    std::uint32_t start;
    std::uint32_t expectedEnd;
  };
  // The last start is 4294966795, second 4294966. Two seconds on would be second 4294968, but a
  // 32-bit tick count ends within second 4294967. The target can't be reached, so the wrap 501 ms
  // later has to end the wait.
  const Case cases[] = {
      {1000000, 1002000},  // on a second boundary: a full two seconds
      {1000999, 1002000},  // just before one: a little over one second
      {1000500, 1002000},
      {0xFFFFFFFFu - 500, 0},  // the tick count wraps to zero: the wait ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("start tick " + std::to_string(c.start));
    plat::FakeClock clock(c.start);
    plat::setClock(&clock);
    WaitForSplash();
    EXPECT_EQ(clock.tickCount(), c.expectedEnd);
  }
  // Puts the fixture's clock back: the clocks of the cases are gone once the loop ends, and the
  // pointer set last would lead to a dead object.
  plat::setClock(&fakeClock);
}

class StartupTest : public WorkingFolderTest {
 protected:
  // A member of the fixture, so that it outlives the windows that the tests build on it as locals.
  State s;
};

TEST_F(StartupTest, FirstStartWritesTheDefaultsAndTheNextReadsThemSilently) {
  {
    // The inner block destroys this window before the second start, which gets a State of its own.
    // Nothing but the file carries over.
    TForm1 form(s);
    s.Form1 = &form;
    form.FormCreate();
  }
  EXPECT_EQ(messages(), std::vector<std::string>{kFirstRun});
  EXPECT_TRUE(plat::fileExists("Zazeza.cfg"));
  EXPECT_EQ(s.StockListFileName.str(), "Kelvanto.lst");
  EXPECT_EQ(s.ResultsFileName, "Kelvanto.res");
  EXPECT_EQ(s.NotesFileName, "Kelvanto.swl");
  EXPECT_FALSE(s.StockChosen);
  const std::string written = readFile("Zazeza.cfg");

  sink.clear();
  State again;
  TForm1 form(again);
  again.Form1 = &form;
  form.FormCreate();
  EXPECT_TRUE(messages().empty());
  // The second start must leave the file as it was, byte for byte.
  EXPECT_EQ(readFile("Zazeza.cfg"), written);
  EXPECT_FLOAT_EQ(again.StampDuty, 15.0f);
}

// The name is "Kelvanto", eight characters, followed by the extension from the first line of the
// configuration, of which four count: 8 + 4 = 12.
TEST_F(StartupTest, StockListNameIsCutToTwelveCharacters) {
  WriteDefaultConfig(s);
  std::string text = readFile("Zazeza.cfg");
  text.replace(0, 4, ".list");  // only four characters are read: ".lis"
  writeFile("Zazeza.cfg", text);
  TForm1 form(s);
  form.FormCreate();
  EXPECT_EQ(s.StockListFileName.str(), "Kelvanto.lis");
}

// The order matters: the screen message comes first, then the first-run text. The results name
// shows that FormCreate went on after both.
TEST_F(StartupTest, WrongScreenWidthIsReportedOnceAndStartupGoesOn) {
  plat::setScreenSizeForTesting(1024, 768);
  TForm1 form(s);
  form.FormCreate();
  EXPECT_EQ(messages(), (std::vector<std::string>{kScreen, kFirstRun}));
  EXPECT_EQ(s.ResultsFileName, "Kelvanto.res");
}

// The folder has no configuration, so FormCreate tries to create one and the hook refuses with
// error 5. The error is reported, not thrown to the caller, and the first-run text is not shown.
// The list name stays without its extension, which would come from the file; the notes name has
// its own.
TEST_F(StartupTest, UnreadableConfigurationStillSetsTheFileNames) {
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Create) throw plat::InOutError(5);
  });
  TForm1 form(s);
  form.FormCreate();
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(sink.records[0].kind, plat::MessageRecord::Kind::Error);
  EXPECT_EQ(sink.records[0].text, "File access denied: Zazeza.cfg");
  EXPECT_EQ(s.StockListFileName.str(), "Kelvanto");
  EXPECT_EQ(s.NotesFileName, "Kelvanto.swl");
}

TEST_F(StartupTest, AConfigurationCutShortOfItsExtensionsLetsNoClickWrite) {
  // Cut after line 3: the stock files' extension is never read.
  writeFile("Zazeza.cfg", ".lst\r\n.csv\r\n.txt\r\n");
  writeFile("BHP.stk", "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
  writeFile("AAA.csv", "AAA,02 Jan 2004,1,1,1,1\r\n");
  writeFile("cw1.txt", "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1500\r\n");
  // The price lines hold no date. The file's day is set later than 31May2024, the last day in
  // BHP.stk, so the file offers a newer day.
  setFileDay("cw1.txt", 2024, 6, 3);
  const std::string lineFour =
      "Error in file Zazeza.cfg\rLine 4 (stock file extension) must be an extension such as "
      ".stk\rMenu/View/Long Manual explains every line under \"Configuring\".";
  TForm1 form(s);
  form.FormCreate();
  EXPECT_EQ(messages(), std::vector<std::string>{lineFour});
  RunStart(s);  // reads the file again: the same fault
  EXPECT_EQ(messages(), (std::vector<std::string>{lineFour, lineFour}));
  sink.clear();
  plat::testing::clickListEntry(form.FLBox1, "cw1.txt");
  plat::testing::clickListEntry(form.FLBox2, "AAA.csv");
  // One message for each of the two clicks: both stop at the configuration's fault before
  // importing.
  EXPECT_EQ(messages(), (std::vector<std::string>{lineFour, lineFour}));
  EXPECT_EQ(readFile("BHP.stk"), "BHP    31May2024  12.500  12.200   1.000  1500\r\n");
  // No stock file for AAA, no journal, and both import files still there. The order expected
  // ignores case, with cw1.txt before Zazeza.cfg.
  EXPECT_EQ(plat::listFiles("", "*"),
            (std::vector<std::string>{"AAA.csv", "BHP.stk", "cw1.txt", "Zazeza.cfg"}));
}

TEST_F(StartupTest, SplashIsHiddenByStartup) {
  TSplashform splash;
  s.Splashform = &splash;
  splash.show();
  TForm1 form(s);
  form.FormCreate();
  EXPECT_FALSE(splash.visible());
}

TEST_F(StartupTest, ActivationPlacesTheWindowAndSetsTheStatus) {
  TForm1 form(s);
  s.Form1 = &form;
  form.FormCreate();
  form.show();
  plat::Application::processEvents();
  EXPECT_EQ(form.Label3.caption(), "Press the Start button");
  EXPECT_EQ(form.caption(), "Kelvanto 7 (free version)");
  EXPECT_EQ(form.clientWidth(), 786);
  EXPECT_EQ(form.clientHeight(), 520);

  // A message box over the window runs the activation again.
  s.StockChosen = true;
  // Moves the window away first, so that finding it at 1, 1 again proves that the activation ran a
  // second time.
  form.setBounds(200, 150, 798, 570);
  plat::showMessage("hello");
  EXPECT_EQ(form.Label3.caption(), "Click on any Stock graph.");
  EXPECT_EQ(form.left(), 1);
  EXPECT_EQ(form.top(), 1);
  form.hide();
}

TEST_F(StartupTest, AboutNamesTheProgramAndVersion) {
  TForm1 form(s);
  form.About1.click();
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("Kelvanto 7"), std::string::npos);
  EXPECT_NE(messages()[0].find("Version 7.0"), std::string::npos);
}

TEST_F(StartupTest, HistoryListReReadsTheFolderWhenLeft) {
  TForm1 form(s);
  form.FLBox2.setMask("*.csv");
  // The mask is set while no file matches. BHP.csv is written afterwards and is expected in the
  // list once FLBox2Exit has run.
  EXPECT_EQ(form.FLBox2.count(), 0);
  writeFile("BHP.csv", "x\r\n");
  form.FLBox2Exit();
  EXPECT_EQ(form.FLBox2.items(), std::vector<std::string>{"BHP.csv"});
}

// The main window's controls as they are laid out at start.
TEST_F(StartupTest, ControlsStartWhereAndHowTheyAreLaidOut) {
  // FormCreate is deliberately not called: the values below are those that the constructor leaves.
  TForm1 form(s);
  struct Case {
    plat::Control* control;
    int left, top, width, height;
    bool visible, enabled;
    std::string hint;
  };
  // A width or height of -1 is not compared, as for Label1. The two memos are hidden and share one
  // rectangle, from 233 to 552 across, which overlaps FLBox1. The hidden Label7 and Label8 reach a
  // few pixels beyond ButRefine and ButGraph on all sides.
  const Case cases[] = {
      {&form.Label1, 301, 489, -1, -1, true, true, "See the Stock from day x, to day y "},
      {&form.Label2, 421, 483, 22, 16, true, true, ""},
      {&form.Label4, 416, 498, 26, 16, true, true, ""},
      {&form.Label3, 55, 447, 667, 25, true, true, ""},
      {&form.Label6, 232, 18, 313, 18, true, true, ""},
      {&form.Label9, 232, 31, 313, 17, true, true, ""},
      {&form.Label7, 162, 483, 69, 30, false, true, ""},
      {&form.Label8, 556, 483, 69, 30, false, true, ""},
      {&form.Label10, 80, 430, 153, 12, true, true, ""},
      {&form.Label11, 310, 430, 155, 12, true, true, ""},
      {&form.Label12, 554, 430, 153, 12, true, true, ""},
      {&form.FLBox2, 77, 48, 155, 380, true, false,
       "Click on any *.csv file to prepare this file for Kelvanto."},
      {&form.FLBox1, 315, 48, 155, 380, true, false,
       "Click on any cd.txt, cp.txt, ct.txt, cw.txt to add the latest Stock prices to the "
       "Stock files. "},
      {&form.FLBox3, 554, 48, 155, 380, true, false, ""},
      {&form.Memo1, 233, 48, 319, 380, false, true, ""},
      {&form.Memo2, 233, 48, 319, 380, false, true, ""},
      {&form.ButStart, 79, 486, 64, 25, true, true,
       "Start Kelvanto and and read the configuration."},
      {&form.ButRefine, 165, 486, 64, 25, true, false,
       "See a smaller No of trading days  or access the Ruvavar Ezeveze"},
      {&form.ButGraph, 559, 486, 64, 25, true, false, "Click to access the Stock graphs"},
      {&form.ButExit, 643, 486, 64, 25, true, true, ""},
      {&form.Edit1, 245, 484, 53, 28, true, true, "Type here the (smaller) FROM number."},
      {&form.Edit2, 350, 484, 53, 28, true, true,
       "Type here a (higher)  TO  number and press Enter."},
      {&form.CheckB70, 448, 481, 43, 17, true, true, "See the last 100 trading days."},
      {&form.CheckB140, 448, 497, 43, 17, true, true, "See the last 200 trading days. "},
      {&form.CheckBAll, 504, 482, 37, 17, true, true, "See all trading days "},
      {&form.CheckBTC, 504, 497, 37, 17, true, false, "Ruvavar Ezeveze"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.control->name());
    EXPECT_EQ(c.control->left(), c.left);
    EXPECT_EQ(c.control->top(), c.top);
    if (c.width >= 0) {
      EXPECT_EQ(c.control->width(), c.width);
    }
    if (c.height >= 0) {
      EXPECT_EQ(c.control->height(), c.height);
    }
    EXPECT_EQ(c.control->visible(), c.visible);
    EXPECT_EQ(c.control->enabled(), c.enabled);
    EXPECT_EQ(c.control->hint(), c.hint);
  }
  // The & marks the letter that works as the button's shortcut, so it is part of the caption
  // compared.
  EXPECT_EQ(form.ButStart.caption(), "&Start");
  EXPECT_EQ(form.ButRefine.caption(), "&Detail");
  EXPECT_EQ(form.ButGraph.caption(), "&Graph");
  EXPECT_EQ(form.ButExit.caption(), "E&xit");
  EXPECT_EQ(form.Edit1.text(), "0");
  EXPECT_EQ(form.Edit2.text(), "");
  // One empty line, which is not the same as no lines.
  EXPECT_EQ(form.Memo1.lines(), std::vector<std::string>{""});
  EXPECT_EQ(form.Memo2.lines(), std::vector<std::string>{"Memo2"});
  for (plat::CheckBox* box : {&form.CheckB70, &form.CheckB140, &form.CheckBAll, &form.CheckBTC}) {
    EXPECT_FALSE(box->checked()) << box->name();
    EXPECT_FALSE(box->tabStop()) << box->name();
  }
  EXPECT_EQ(form.FLBox2.mask(), "*.#");

  struct MenuCase {
    plat::MenuItem* item;
    std::string caption;
    bool enabled;
  };
  // Detail and Graph start disabled here just as ButRefine and ButGraph do above, while Start and
  // Exit are enabled in both places.
  const MenuCase menu[] = {
      {&form.Start1, "Start Kelvanto", true},     {&form.RefineGraph1, "Detail Graph", false},
      {&form.Graph1, "Graph", false},             {&form.ExitKelvanto1, "Exit Kelvanto", true},
      {&form.View1, "View ...", true},            {&form.ShortManual1, "Short Manual", true},
      {&form.LongManual1, "Long Manual", true},   {&form.Configurfile1, "Configure file", true},
      {&form.Stocklist1, "Stock list", false},    {&form.Top50list1, "Top50 list", false},
      {&form.Watchlist1, "Watch list", false},    {&form.Tradingresults1, "Trading results", false},
      {&form.Print1, "Print ...", false},         {&form.About1, "About", true},
  };
  for (const auto& m : menu) {
    SCOPED_TRACE(m.item->name());
    EXPECT_EQ(m.item->caption(), m.caption);
    EXPECT_EQ(m.item->enabled(), m.enabled);
  }
}

}  // namespace

namespace {

// An import killed in the middle of its appends left its journal behind: the
// next start cuts the stock file back, so a click on the history, which is
// still there, stores each day once.
TEST_F(StartupTest, StartUndoesAnAppendThatWasCutShort) {
  writeFile("BHP.csv", "BHP,02 Jan 2004,1,1,1,1\r\n");
  writeFile("BHP.stk", "stored\r\n");
  // Must come before the writes below: the journal notes BHP.stk at its 8 bytes and NEW.stk as not
  // there yet. Taking the run back then cuts the first to 8 bytes and deletes the second.
  BeginAppendJournal("", "BHP.csv", {"BHP.stk", "NEW.stk"});
  writeFile("BHP.stk", "stored\r\nhalf a l");
  writeFile("NEW.stk", "new");
  TForm1 form(s);
  s.Form1 = &form;
  form.FormCreate();
  EXPECT_EQ(readFile("BHP.stk"), "stored\r\n");
  EXPECT_FALSE(plat::fileExists("NEW.stk"));
  // The journal goes once it has been used; left behind, it would make a later start cut off days
  // added since.
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
  EXPECT_TRUE(plat::fileExists("BHP.csv"));
}

}  // namespace
