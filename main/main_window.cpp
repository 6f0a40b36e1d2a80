/*
 * Gives the main window its starting look and hooks it up. The constructor puts the window in the
 * shared state, then places and styles the controls, then wires their events, and that order
 * matters because wiring code finds the window through the state. The small helpers hold what a
 * row or group of controls shares, so callers pass just the differences. Positions are client
 * pixels within 786 x 520, and several depend on each other, so moving one control usually means
 * checking its neighbours.
 */
#include "main/main_window.h"

namespace {

using plat::Font;

Font sansBold(int pixels) { return Font{"MS Sans Serif", pixels, true, false, plat::kBlack}; }

// The look shared by the three file lists.
void layOutFileList(plat::FileListBox& list, int left, const std::string& hint) {
  // The lists run from 48 to 428, two pixels above their captions at 430.
  list.setBounds(left, 48, 155, 380);
  list.setFont(Font{"Courier New", 16, true, false, plat::kBlack});
  list.setItemHeight(18);
  list.setMask("*.#");
  list.setHint(hint);
  // Split1Click reads this state on FLBox3 and turns the user away while that list is disabled.
  list.setEnabled(false);
}

void layOutListCaption(plat::Label& label, int left, int width) {
  label.setBounds(left, 430, width, 12);
  label.setFont(Font{"Arial", 9, false, false, plat::kBlack});
  label.setAlignment(plat::Alignment::Center);
  label.setTransparent(true);
  // A fixed width gives the centred caption something to be centred in, however short its text.
  label.setAutoSize(false);
  label.setCaption("");
}

// Buttons share one row and size, 64 x 25 at 486, and the frames in layOutFrame are measured to
// fit it.
void layOutButton(plat::Button& button, int left, const std::string& caption,
                  const std::string& hint, bool enabled) {
  button.setBounds(left, 486, 64, 25);
  button.setCaption(caption);
  button.setHint(hint);
  button.setFont(sansBold(16));
  button.setEnabled(enabled);
}

void layOutCheckBox(plat::CheckBox& box, int left, int top, int width,
                    const std::string& caption, const std::string& hint, const Font& font) {
  box.setBounds(left, top, width, 17);
  box.setCaption(caption);
  box.setHint(hint);
  box.setFont(font);
  box.setChecked(false);
  // Tabbing passes over the box, though it still has a place in the tab order set at the end of
  // layOut.
  box.setTabStop(false);
}

// A label that draws a navy frame around the button of the mode in force.
void layOutFrame(plat::Label& frame, int left) {
  // Leaves a border of three pixels at the left and top and two at the right and bottom: the
  // Detail button spans 165 to 229, its frame 162 to 231.
  frame.setBounds(left, 483, 69, 30);
  frame.setAutoSize(false);
  frame.setCaption("");
  frame.setColor(plat::kNavy);
  frame.setVisible(false);
}

}  // namespace

TForm1::TForm1(State& state) : plat::Form("Form1"), S(state) {
  // Set before wireEvents, whose wiring routines such as WireSplitWindow dereference S.Form1.
  S.Form1 = this;
  S.MainLink = this;
  layOut();
  wireEvents();
}

void TForm1::layOut() {
  setBorderStyle(plat::BorderStyle::Single);
  // 12 across and 50 down: what the 798 x 570 bounds set in FormCreate have beyond the 786 x 520
  // client area.
  setFrameExtent(798 - 786, 570 - 520);
  setClientSize(786, 520);
  setColor(plat::kBtnFace);
  setFont(Font{"Arial", 12, false, false, plat::kBlack});
  setShowHints(true);
  attachMenu(MainMenu1);

  // Split1 is left enabled on purpose of its own handler, which checks for a highlighted stock and
  // says how to choose one.
  RefineGraph1.setEnabled(false);
  Graph1.setEnabled(false);
  Stocklist1.setEnabled(false);
  Top50list1.setEnabled(false);
  Watchlist1.setEnabled(false);
  Tradingresults1.setEnabled(false);
  Print1.setEnabled(false);

  Label1.setBounds(301, 489, 49, 16);
  Label1.setCaption("from-to");
  Label1.setHint("See the Stock from day x, to day y ");
  Label1.setFont(sansBold(13));
  Label1.setAutoSize(true);

  // Reads together with Label4 and the boxes to their right as "the last 100" or "the last 200".
  Label2.setBounds(421, 483, 22, 16);
  Label2.setCaption("the");
  Label2.setFont(sansBold(12));
  Label2.setAutoSize(false);

  Label4.setBounds(416, 498, 26, 16);
  Label4.setCaption("last");
  Label4.setFont(sansBold(12));
  Label4.setAlignment(plat::Alignment::Right);
  Label4.setAutoSize(false);

  // Empty until FormActivate fills it with the next step for the user.
  Label3.setBounds(55, 447, 667, 25);
  Label3.setCaption("");
  Label3.setFont(Font{"MS Sans Serif", 16, true, false, plat::kNavy});
  Label3.setAlignment(plat::Alignment::Center);
  Label3.setAutoSize(false);

  Label6.setBounds(232, 18, 313, 18);
  Label6.setCaption("");
  Label6.setFont(Font{"Courier New", 12, false, false, plat::kBlack});
  Label6.setTransparent(true);
  Label6.setAutoSize(false);

  // Ends at 48, exactly where the lists and memos begin.
  Label9.setBounds(232, 31, 313, 17);
  Label9.setCaption("");
  Label9.setFont(Font{"Courier New", 12, false, false, plat::kBlack});
  Label9.setAutoSize(false);

  layOutFrame(Label7, 162);
  layOutFrame(Label8, 556);

  layOutListCaption(Label10, 80, 153);
  layOutListCaption(Label11, 310, 155);
  layOutListCaption(Label12, 554, 153);

  // From left to right the lists are FLBox2, FLBox1, FLBox3, so the numbers do not follow the
  // positions.
  layOutFileList(FLBox2, 77, "Click on any *.csv file to prepare this file for Kelvanto.");
  layOutFileList(FLBox1, 315,
                 "Click on any cd.txt, cp.txt, ct.txt, cw.txt to add the latest Stock "
                 "prices to the Stock files. ");
  layOutFileList(FLBox3, 554, "");

  // Both memos take the same rectangle, 233 to 552 across, which covers FLBox1 at 315 to 470. They
  // start hidden so that the list can be seen.
  Memo1.setBounds(233, 48, 319, 380);
  Memo1.setFont(Font{"Courier New", 13, true, false, plat::kBlack});
  Memo1.setVerticalScrollBar(true);
  Memo1.setWordWrap(false);
  Memo1.setTabStop(false);
  Memo1.setLines({""});
  Memo1.setVisible(false);

  Memo2.setBounds(233, 48, 319, 380);
  Memo2.setFont(Font{"Courier New", 11, false, false, plat::kBlack});
  Memo2.setVerticalScrollBar(true);
  Memo2.setWordWrap(true);
  Memo2.setTabStop(false);
  Memo2.setLines({"Memo2"});
  Memo2.setVisible(false);

  // Start and Exit can be pressed at once; Detail and Graph start disabled, like their menu
  // entries above.
  layOutButton(ButStart, 79, "&Start", "Start Kelvanto and and read the configuration.", true);
  layOutButton(ButRefine, 165, "&Detail",
               "See a smaller No of trading days  or access the Ruvavar Ezeveze", false);
  layOutButton(ButGraph, 559, "&Graph", "Click to access the Stock graphs", false);
  layOutButton(ButExit, 643, "E&xit", "", true);

  Edit1.setBounds(245, 484, 53, 28);
  Edit1.setText("0");
  Edit1.setHint("Type here the (smaller) FROM number.");
  Edit1.setFont(sansBold(16));

  Edit2.setBounds(350, 484, 53, 28);
  Edit2.setText("");
  Edit2.setHint("Type here a (higher)  TO  number and press Enter.");
  Edit2.setFont(sansBold(16));

  // Go by the captions, not the names: CheckB70 is the box for 100 days and CheckB140 the one for
  // 200.
  layOutCheckBox(CheckB70, 448, 481, 43, "100", "See the last 100 trading days.", sansBold(11));
  layOutCheckBox(CheckB140, 448, 497, 43, "200", "See the last 200 trading days. ", sansBold(11));
  layOutCheckBox(CheckBAll, 504, 482, 37, "All", "See all trading days ",
                 Font{"Arial", 13, true, false, plat::kTeal});
  layOutCheckBox(CheckBTC, 504, 497, 37, "TC", "Ruvavar Ezeveze",
                 Font{"Arial", 13, true, false, plat::kRed});
  CheckBTC.setColor(plat::kSilver);
  // layOutCheckBox does not touch the enabled state, so this box is switched off separately.
  CheckBTC.setEnabled(false);

  // Spelled out because the controls are created in stacking order, which is not the order a user
  // works through them.
  plat::setTabOrder({&ButStart, &FLBox2, &FLBox1, &ButGraph, &FLBox3, &ButRefine, &Edit1,
                     &Edit2, &ButExit, &Memo1, &Memo2, &CheckB70, &CheckBAll, &CheckBTC,
                     &CheckB140});
}
