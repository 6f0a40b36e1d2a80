#include "main/text_views.h"

#include <string_view>
#include <vector>

#include "main/main_window.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace {

constexpr const char* kEscStatus = "Press the Esc key to save and exit.";
constexpr const char* kStartStatus = "Press the Start button.";

// The file the viewer loaded, to be saved back on Esc; empty when the viewer
// holds no file's text (never opened, or its file could not be read).
std::string viewerFileName;

// The viewer is closed: Start is the way on.
void closeViewer(TForm1& f) {
  f.ButStart.setEnabled(true);
  f.Start1.setEnabled(true);
  f.Label3.setCaption(kStartStatus);
  f.Memo2.setVisible(false);
  f.Label9.setCaption("");
  f.Label6.setCaption("");
}

// While a text is shown, Start, Detail and Graph are off and the notes
// editor and the mode frames are hidden.
void disableWorkflow(TForm1& f) {
  f.Start1.setEnabled(false);
  f.RefineGraph1.setEnabled(false);
  f.Graph1.setEnabled(false);
  f.ButStart.setEnabled(false);
  f.ButRefine.setEnabled(false);
  f.ButGraph.setEnabled(false);
  f.Label6.setCaption(" ");
  f.Label9.setCaption(" ");
  f.Label7.setVisible(false);
  f.Label8.setVisible(false);
  f.Memo1.setVisible(false);
}

bool isSummaryLine(std::string_view line) { return line.substr(0, 5) == "     "; }

// The lines of a clean-up copy left by an interrupted clean-up, followed by
// those of the results file that the copy does not already hold. The copy
// holds the older lines; where the results file starts with the same lines
// they were copied before the interruption and are taken once.
std::vector<std::string> mergeWithLeftCopy(const std::vector<std::string>& copy,
                                           const std::vector<std::string>& results) {
  std::vector<std::string> copyKept, resultsKept;
  for (const auto& line : copy)
    if (!isSummaryLine(line)) copyKept.push_back(line);
  for (const auto& line : results)
    if (!isSummaryLine(line)) resultsKept.push_back(line);
  std::size_t common = 0;
  while (common < copyKept.size() && common < resultsKept.size() &&
         copyKept[common] == resultsKept[common])
    ++common;
  std::vector<std::string> merged = copyKept;
  merged.insert(merged.end(), resultsKept.begin() + static_cast<std::ptrdiff_t>(common),
                resultsKept.end());
  return merged;
}

// Streams the results file into the clean-up copy without its summary lines.
void writeCleanCopy(State& s, plat::SaveFile& out) {
  plat::TextFile& in = s.InFile;
  in.assign(s.ResultsFileName);
  in.reset();
  out.open(s.ResultsFileName, {.scratchName = s.ResultsTempFileName});
  while (!in.eof()) {
    s.LineBuffer = in.readLine();
    if (!isSummaryLine(s.LineBuffer)) out.writeLine(s.LineBuffer);
  }
  in.close();
}

}  // namespace

void ShowTextFile(State& s, const std::string& fileName, const std::string& title, int top,
                  int left, int height, int width) {
  TForm1& f = *s.Form1;
  disableWorkflow(f);
  f.Label6.setCaption("");
  plat::Font viewerFont = f.Memo2.font();
  viewerFont.pixelHeight = 12;  // 9 points
  f.Memo2.setFont(viewerFont);
  f.Label9.setAlignment(plat::Alignment::Center);
  f.Label3.setCaption(kEscStatus);
  f.Memo2.setBounds(left, top, width, height);
  f.Label10.setVisible(false);
  f.Label11.setVisible(false);
  f.Label12.setVisible(false);
  f.Label9.setCaption(title);
  f.Memo2.setVisible(true);
  f.Memo2.bringToFront();
  viewerFileName.clear();
  try {
    f.Memo2.loadFromFile(fileName);
  } catch (const plat::PlatformError&) {
    // Nothing to save on Esc now; let the user go on with Start.
    closeViewer(f);
    throw;
  }
  f.Memo2.setFocus();
  viewerFileName = fileName;
}

void Memo2Enter(State& s) {
  TForm1& f = *s.Form1;
  f.Label3.setCaption(kEscStatus);
  f.FLBox3.setEnabled(false);
}

void Memo2KeyPress(State& s, char& key) {
  if (key != plat::kCharEscape) return;
  key = 0;
  TForm1& f = *s.Form1;
  f.ButStart.setEnabled(true);
  f.Start1.setEnabled(true);
  if (!viewerFileName.empty()) {
    f.Memo2.saveToFile(viewerFileName);
    if (viewerFileName == s.ResultsFileName) CleanResultsFile(s);
  }
  closeViewer(f);
  viewerFileName.clear();
}

void Memo1Enter(State& s) {
  TForm1& f = *s.Form1;
  f.Label9.setAlignment(plat::Alignment::Left);
  f.Label9.setCaption(s.NotesGuide);
  f.Label6.setCaption(s.NotesPreferred);
  f.Label11.setCaption("Stock notes");
  f.Label11.setVisible(true);
}

void Memo1Exit(State& s) {
  TForm1& f = *s.Form1;
  f.Memo1.saveToFile(s.NotesFileName);
  f.Label3.setCaption(kStartStatus);
  f.Label11.setVisible(true);
}

void CleanResultsFile(State& s) {
  if (s.ResultsFileName.empty()) return;
  s.ResultsTempFileName = plat::changeFileExtension(s.ResultsFileName, ".tem");
  const bool haveResults = plat::fileExists(s.ResultsFileName);
  // Only a plain file is a copy of ours; a link in its place is never read
  // or written through (the clean copy is made anew in its place).
  const bool haveCopy = plat::isPlainFile(s.ResultsTempFileName);
  if (!haveResults && !haveCopy) return;

  // A copy left by an interrupted clean-up is folded back into the results
  // file first, which is replaced as a whole, so that even an interruption
  // of this step loses and doubles nothing.
  if (!haveResults) {
    if (!plat::renameFile(s.ResultsTempFileName, s.ResultsFileName)) throw plat::InOutError(5);
  } else if (haveCopy) {
    std::vector<std::string> copy = plat::readAllLines(s.ResultsTempFileName);
    // A copy cut off while it was being written ends in part of a trade
    // line; the results file, still whole then, holds that line.
    if (!copy.empty() && plat::findUnendedLastLine(s.ResultsTempFileName)) copy.pop_back();
    const auto merged = mergeWithLeftCopy(copy, plat::readAllLines(s.ResultsFileName));
    plat::writeLinesReplacing(s.ResultsFileName, merged);
    if (!plat::deleteFile(s.ResultsTempFileName)) throw plat::InOutError(5);
  }

  // The results file stays whole until the cleaned copy, on the disk,
  // takes its place; a copy cut short is of no use and goes.
  plat::SaveFile out;
  try {
    writeCleanCopy(s, out);
  } catch (const plat::PlatformError&) {
    s.InFile.closeQuietly();
    throw;
  }
  try {
    out.commit({.replace = true, .flush = true});
  } catch (const plat::InOutError&) {
    throw plat::InOutError(5);
  }
}

void WireTextViews(State& s) {
  TForm1& f = *s.Form1;
  f.ShortManual1.onClick = [&s] {
    ShowTextFile(s, "Kelvantos.man", "Short Manual   ", 48, 77, 380, 632);
  };
  f.LongManual1.onClick = [&s] {
    ShowTextFile(s, "Kelvanto.man", "Long Manual   ", 48, 77, 380, 632);
  };
  f.Configurfile1.onClick = [&s] {
    ShowTextFile(s, "Zazeza.cfg", "Configure file   ", 48, 117, 380, 559);
  };
  f.Stocklist1.onClick = [&s] {
    ShowTextFile(s, s.StockListFileName.str(), "Stock list  ", 48, 216, 380, 363);
  };
  f.Top50list1.onClick = [&s] {
    ShowTextFile(s, s.Top50FileName, "Top 50 list  ", 48, 219, 380, 339);
  };
  f.Watchlist1.onClick = [&s] {
    ShowTextFile(s, s.WatchFileName1, "Watch list 1 ", 48, 219, 380, 339);
  };
  f.Memo2.onEnter = [&s] { Memo2Enter(s); };
  f.Memo2.onKeyPress = [&s](char& key) { Memo2KeyPress(s, key); };
  f.Memo1.onEnter = [&s] { Memo1Enter(s); };
  f.Memo1.onExit = [&s] { Memo1Exit(s); };
}
