/*
 * Takes a split from the menu entry to the adjusted chart. Opening the dialog copies the
 * highlighted file name into its first label, and OK works from that label and the two entry
 * boxes. The entries are parsed, the change is previewed in memory and confirmed, and only then is
 * the file adjusted. Until the adjustment succeeds, each early return leaves the dialog open with
 * its entries intact.
 */
#include "main/split_window.h"

#include <optional>
#include <string>
#include <vector>

#include "data/stock_days.h"
#include "data/stock_split.h"
#include "main/main_window.h"
#include "main/stock_selection.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/text_scan.h"

namespace {

constexpr int kEscape = 27;
constexpr int kEnter = 13;

// What prices are divided by and volumes multiplied by: "2", "1/10", "3/2".
std::string Factor(const SplitRatio& ratio) {
  // 2:1 gives "2", as a divisor of 1 is dropped; 1:10 gives "1/10", and dividing a price by that
  // makes it ten times higher.
  const std::string shares = std::to_string(ratio.newShares);
  return ratio.oldShares == 1 ? shares : shares + "/" + std::to_string(ratio.oldShares);
}

// The dialog is a member of the main window, so it is hidden and used again; its old entries stay
// until Split1Click clears them.
void closeWindow(State& s) {
  s.Form1->SplitForm1.hide();
  s.Form1->activate();
}

}  // namespace

void Split1Click(State& s) {
  TForm1& f = *s.Form1;
  // The index test also protects the cast below: -1 would turn into a huge position and at() would
  // throw.
  if (!f.FLBox3.enabled() || f.FLBox3.itemIndex() < 0) {
    plat::showMessage("Press Graph and highlight a stock in the stock list first.");
    return;
  }
  TSplitForm& w = f.SplitForm1;
  // The entry's name, as the stock list and the working folder know it.
  w.Label1.setCaption(f.FLBox3.items().at(static_cast<std::size_t>(f.FLBox3.itemIndex())));
  w.Edit1.setText("");
  w.Edit2.setText("");
  w.centerOnScreen();
  w.show();
  w.activate();
  w.Edit1.setFocus();
}

void SplitOKClick(State& s) {
  TSplitForm& w = s.Form1->SplitForm1;
  // Taken from the label rather than the list's highlight, so the file adjusted is the one the
  // dialog names.
  const std::string name = w.Label1.caption();
  const std::optional<DayNumber> day = ParseSplitDate(w.Edit1.text());
  if (!day) {
    plat::showMessage("\"" + w.Edit1.text() +
                      "\" is no day: give the first day at the new share count as 03Jun2024 "
                      "or 2024-06-03.");
    return;
  }
  const std::optional<SplitRatio> ratio = ParseSplitRatio(w.Edit2.text());
  if (!ratio) {
    plat::showMessage("\"" + w.Edit2.text() +
                      "\" is no ratio: give new and old shares as two whole numbers, 2:1 for a "
                      "split, 1:10 for a consolidation.");
    return;
  }
  // The question names what will change, so the file is looked at first.
  const AdjustedText preview = AdjustStockText(plat::readFileBytes(name), *day, *ratio);
  // A day that is missing, or a volume too large, skips the question, and SplitStockFile below
  // deals with the case.
  if (preview.dayFound && preview.volumeTooLarge == 0) {
    const std::string factor = Factor(*ratio);
    // Formatted afresh, so an entry of 2024-06-03 is shown as 03Jun2024.
    const std::string when = FormatDayNumber(*day);
    if (!plat::askYesNo("Adjust " + name + " for the split " + FormatSplitRatio(*ratio) + " of " +
                        when + "?\rThe " + std::to_string(preview.adjusted) +
                        (preview.adjusted == 1 ? " day before " : " days before ") + when +
                        " get their high, low and close divided by " + factor +
                        " and their volume multiplied by " + factor + "; the file as it is now " +
                        "is kept as " + name + "~.")) {
      return;
    }
  }
  std::string said;
  SplitOutcome outcome = SplitStockFile(name, *day, *ratio, false, said);
  // The second question comes up just for a split already noted. Answering no keeps MadeBefore as
  // the outcome, and the next check returns.
  if (outcome == SplitOutcome::MadeBefore &&
      plat::askYesNo("Make the split " + FormatSplitRatio(*ratio) + " of " +
                     FormatDayNumber(*day) + " of " + name + " a second time?")) {
    outcome = SplitStockFile(name, *day, *ratio, true, said);
  }
  if (outcome != SplitOutcome::Done) return;
  closeWindow(s);
  // The adjusted file, charted as a press on its entry charts it.
  TForm1& f = *s.Form1;
  // Done before the press below, so that the chart is drawn from the days now in the file.
  ForgetStockDays(s);
  f.FLBox3.update();
  const std::vector<std::string> items = f.FLBox3.items();
  // Searched by name, since the position may differ after the update; if the name is gone, nothing
  // is charted.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] != name) continue;
    // Set before FLBox3MouseDown, which is handed no index of its own.
    f.FLBox3.setItemIndex(static_cast<int>(i));
    FLBox3MouseDown(s);
    break;
  }
}

// Needs s.Form1 already set. The handlers keep a reference to the state, which must outlive the
// window.
void WireSplitWindow(State& s) {
  TForm1& f = *s.Form1;
  TSplitForm& w = f.SplitForm1;
  f.Split1.onClick = [&s] { Split1Click(s); };
  w.ButOK.onClick = [&s] { SplitOKClick(s); };
  w.ButCancel.onClick = [&s] { closeWindow(s); };
  const auto keys = [&s](char& key) {
    if (key == kEnter) {
      // Zeroing the key, which comes by reference, marks it as used so the box does not act on it
      // too.
      key = 0;
      SplitOKClick(s);
    } else if (key == kEscape) {
      key = 0;
      closeWindow(s);
    }
  };
  w.Edit1.onKeyPress = keys;
  w.Edit2.onKeyPress = keys;
}
