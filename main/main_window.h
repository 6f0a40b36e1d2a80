// The main window: three file lists (history files, daily price files, stock
// files), the notes editor and text viewer in the middle, the status line,
// the workflow buttons, the From and To boxes, the range boxes and the main
// menu, laid out for an 800 x 600 screen at the top left corner.
//
// The window only holds its controls and wires their events to the routines
// of the subjects that own them (main_window_events.cpp, which alone includes
// those subjects, since each of them includes this header); start-up and
// activation live in startup.cpp.
#pragma once

#include "chart/main_window_link.h"
#include "main/split_form.h"
#include "state/state.h"
#include "platform/gui/controls.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"

class TForm1 : public plat::Form, public MainWindowControlsLink<TForm1> {
 public:
  // Lays out every control and menu entry in its start state, wires the
  // events and makes itself the state's Form1 and MainLink. Does not run the
  // start-up; the program entry calls FormCreate.
  explicit TForm1(State& state);

  // Start-up: the splash wait, the screen check, the configuration and the
  // file names.
  void FormCreate();
  // Each time the window becomes the active window: place, status, caption.
  void FormActivate();
  void FLBox2Exit();
  void About1Click();

  State& S;

  plat::MainMenu MainMenu1{*this, "MainMenu1"};
  plat::MenuItem KelvantoMenu1{MainMenu1, "KelvantoMenu1", "Kelvanto Menu"};
  plat::MenuItem Start1{KelvantoMenu1, "Start1", "Start Kelvanto"};
  plat::MenuItem RefineGraph1{KelvantoMenu1, "RefineGraph1", "Detail Graph"};
  plat::MenuItem Graph1{KelvantoMenu1, "Graph1", "Graph"};
  // The ellipsis is code page 1252's, as every caption's text is.
  plat::MenuItem Split1{KelvantoMenu1, "Split1", "Split or consolidate\x85"};
  plat::MenuItem N1{KelvantoMenu1, "N1", "-"};
  plat::MenuItem ExitKelvanto1{KelvantoMenu1, "ExitKelvanto1", "Exit Kelvanto"};
  plat::MenuItem View1{MainMenu1, "View1", "View ..."};
  plat::MenuItem ShortManual1{View1, "ShortManual1", "Short Manual"};
  plat::MenuItem LongManual1{View1, "LongManual1", "Long Manual"};
  plat::MenuItem Configurfile1{View1, "Configurfile1", "Configure file"};
  plat::MenuItem Stocklist1{View1, "Stocklist1", "Stock list"};
  plat::MenuItem Top50list1{View1, "Top50list1", "Top50 list"};
  plat::MenuItem Watchlist1{View1, "Watchlist1", "Watch list"};
  plat::MenuItem Tradingresults1{View1, "Tradingresults1", "Trading results"};
  plat::MenuItem Print1{MainMenu1, "Print1", "Print ..."};
  plat::MenuItem About1{MainMenu1, "About1", "About"};

  // Created back to front: the frames lie behind the Detail and Graph buttons
  // and the memos lie over the daily price list.
  plat::Label Label7{*this, "Label7"};
  plat::Label Label8{*this, "Label8"};
  plat::Label Label1{*this, "Label1"};
  plat::Label Label2{*this, "Label2"};
  plat::Label Label4{*this, "Label4"};
  plat::Label Label3{*this, "Label3"};
  plat::Label Label6{*this, "Label6"};
  plat::Label Label9{*this, "Label9"};
  plat::Label Label10{*this, "Label10"};
  plat::Label Label11{*this, "Label11"};
  plat::Label Label12{*this, "Label12"};
  plat::FileListBox FLBox2{*this, "FLBox2"};
  plat::FileListBox FLBox1{*this, "FLBox1"};
  plat::FileListBox FLBox3{*this, "FLBox3"};
  plat::Memo Memo1{*this, "Memo1"};
  plat::Memo Memo2{*this, "Memo2"};
  plat::Button ButStart{*this, "ButStart"};
  plat::Button ButRefine{*this, "ButRefine"};
  plat::Button ButGraph{*this, "ButGraph"};
  plat::Button ButExit{*this, "ButExit"};
  plat::Edit Edit1{*this, "Edit1"};
  plat::Edit Edit2{*this, "Edit2"};
  plat::CheckBox CheckB70{*this, "CheckB70"};
  plat::CheckBox CheckB140{*this, "CheckB140"};
  plat::CheckBox CheckBAll{*this, "CheckBAll"};
  plat::CheckBox CheckBTC{*this, "CheckBTC"};

  // The window of Split1, hidden until the entry is chosen.
  TSplitForm SplitForm1;

  // The text view, as the chart window's Trading results entry reaches it.
  void showTextFile(const std::string& fileName, const std::string& title, int top, int left,
                    int height, int width) override;

 private:
  void layOut();
  void wireEvents();
};
