/*
 * Builds the installer's window and does the whole installation inside one button handler. The
 * constructor places the controls and then ties their events to the methods; activation fills the
 * boxes. ButInstallClick takes both folders from the boxes, then walks the copy list, setting
 * SourcePath and DestPath for ShowProgress and ReportMissing to display. Because activation resets
 * those two paths and the boxes, and follows every message box, values needed after a box are kept
 * in SourceFolder and DestFolder.
 */
#include "installer/install_window.h"

#include <vector>

#include "installer/copy_list.h"
#include "installer/file_copy.h"
#include "platform/gui/application.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

using plat::Font;

constexpr std::uint32_t kProgressPauseMs = 1000;

// The status line's font once the copying is done: 14 points.
constexpr int kClosingStatusHeight = 19;

// Automatic sizing is turned off before the caption is set, so the label keeps the given bounds
// and its text is aligned within them, even when the caption changes later.
void layOutLabel(plat::Label& label, int left, int top, int width, int height,
                 const std::string& caption, const Font& font, plat::Alignment alignment,
                 bool transparent) {
  label.setAutoSize(false);
  label.setBounds(left, top, width, height);
  label.setCaption(caption);
  label.setFont(font);
  label.setAlignment(alignment);
  label.setTransparent(transparent);
}

// The three buttons share one row, size and font.
void layOutButton(plat::Button& button, int left, const std::string& caption) {
  button.setBounds(left, 276, 87, 25);
  button.setCaption(caption);
  button.setFont(Font{"Book Antiqua", 19, true, false, plat::kBlack});
}

}  // namespace

// Built from the default folder, not from what the user types, so the text stays the same when
// Edit2 is changed.
std::vector<std::string> InformationText(const std::string& defaultDestFolder) {
  return {
      "RazevirIVo will install the free version Kelvanto for you.",
      "",
      "It will create a folder: ",
      "",
      defaultDestFolder + "  (change the folder name to suit)",
      "and copy all files to this folder. ",
      "",
      "It will not: ",
      "",
      "copy any files to another place,",
      "and not touch any system settings.",
      "",
      "Delete Kelvanto:",
      "",
      "Removing Kelvanto completely from your hard disk is easy,",
      "just delete the Kelvanto folder.",
      "",
      " ",
  };
}

// The events are wired last, so no handler can run on a half-arranged window. The folder boxes
// stay empty until the first activation.
TInstalKvF::TInstalKvF(const std::string& installerFolder, const std::string& defaultDestFolder)
    : plat::Form("InstalKvF"), InstallerFolder(installerFolder), DefaultDestFolder(defaultDestFolder) {
  layOut();
  wireEvents();
}

void TInstalKvF::layOut() {
  setCaption(" Install  Kelvanto free version.");
  setBorderStyle(plat::BorderStyle::Single);
  // 544 x 375 outside, with the frame and caption of the original system.
  setFrameExtent(8, 27);
  // With the frame extent this gives 536 + 8 = 544 and 348 + 27 = 375.
  setClientSize(536, 348);
  setColor(plat::kBlue);
  centerOnScreen();

  using plat::Alignment;
  const Font smallTitle{"Book Antiqua", 24, true, false, plat::kBlack};
  const Font bigTitle{"Book Antiqua", 37, true, false, plat::kBlack};
  Font silverSmallTitle = smallTitle;
  silverSmallTitle.color = plat::kSilver;
  Font silverBigTitle = bigTitle;
  silverBigTitle.color = plat::kSilver;
  const Font folderCaption{"MS Sans Serif", 13, true, false, plat::kSilver};

  layOutLabel(Label4, 9, 47, 521, 41, "Installing", smallTitle, Alignment::Center, true);
  layOutLabel(Label3, 10, 97, 521, 49, "Kelvanto  free version", bigTitle, Alignment::Center,
              false);
  // The silver titles stand 3 pixels left of and 2 below their black twins, (6, 49) against (9,
  // 47), and are transparent so that the black shows through as a shadow.
  layOutLabel(Label1, 6, 49, 521, 41, "Installing", silverSmallTitle, Alignment::Center, true);
  layOutLabel(Label2, 7, 99, 521, 49, "Kelvanto  free version", silverBigTitle,
              Alignment::Center, true);
  layOutLabel(Label5, 224, 154, 81, 21, "Install:",
              Font{"MS Sans Serif", 19, true, false, plat::kSilver}, Alignment::Center, false);
  layOutLabel(Label6, 61, 186, 64, 15, "from:", folderCaption, Alignment::Right, false);
  layOutLabel(Label7, 61, 216, 64, 21, "to:", folderCaption, Alignment::Right, false);
  layOutLabel(Label8, 8, 245, 521, 25, "",
              Font{"MS Sans Serif", 16, true, false, plat::kSilver}, Alignment::Center, false);
  layOutLabel(Label9, 48, 312, 441, 13, "Click the mouse to exit.",
              Font{"MS Sans Serif", 11, false, false, plat::kSilver}, Alignment::Center, false);
  Label9.setVisible(false);

  layOutButton(ButExit, 341, "&Exit");
  Edit1.setBounds(137, 183, 269, 21);
  Edit1.setFont(Font{"Times New Roman", 12, false, false, plat::kBlack});
  Edit2.setBounds(137, 215, 269, 21);
  Edit2.setFont(Font{"Times New Roman", 15, true, false, plat::kBlack});
  layOutButton(ButInstall, 225, "&Install");
  layOutButton(ButInfo, 111, "&Info");

  // Reaches from 34 down to 307 and so covers the button row at 276 to 301; Label9 starts at 312,
  // just beneath it.
  Memo1.setBounds(48, 34, 441, 273);
  Memo1.setFont(Font{"MS Sans Serif", 13, true, false, plat::kBlack});
  Memo1.setColor(plat::kSilver);
  Memo1.setWordWrap(false);
  Memo1.setAlignment(Alignment::Center);
  Memo1.setReadOnly(true);
  Memo1.setLines(InformationText(DefaultDestFolder));
  Memo1.setVisible(false);
}

void TInstalKvF::wireEvents() {
  onActivate = [this] { FormActivate(); };
  ButInstall.onClick = [this] { ButInstallClick(); };
  ButInfo.onClick = [this] { ButInfoClick(); };
  ButExit.onClick = [this] { ButExitClick(); };
  // Closed by the window system, as by Exit, in its turn: never in the
  // middle of the copy run, whose progress steps let the window repaint.
  onCloseRequest = [this] { ButExitClick(); };
  // The hint label is a separate control, so it needs the same handler for a press on it to put
  // the text away.
  Memo1.onMouseDown = [this](plat::MouseButton, plat::ShiftState, int, int) { Memo1MouseDown(); };
  Label9.onMouseDown = [this](plat::MouseButton, plat::ShiftState, int, int) { Memo1MouseDown(); };
}

void TInstalKvF::FormActivate() {
  // The installer's folder as the platform writes it; only the root keeps
  // its separator.
  DestPath = InstallerFolder;
  SourcePath = InstallerFolder;
  Edit1.setText(SourcePath);
  // DestPath holds the installer's folder at this point, not this default. A ShowProgress that
  // follows an activation without a new copy step therefore puts the installer's folder into both
  // boxes.
  Edit2.setText(DefaultDestFolder);
  Label8.setCaption("Accept or change the destination folder.");
  ButInstall.setFocus();
}

void TInstalKvF::ButInstallClick() {
  // Both boxes are read before the first message box, since the activation after it writes the
  // start values back.
  SourceFolder = Edit1.text();
  DestFolder = Edit2.text();

  // The folder is made before the question, so answering No leaves an empty folder behind.
  if (!plat::directoryExists(DestFolder) && !plat::createDirectory(DestFolder)) {
    plat::showMessage("Could not create the Folder:   " + DestFolder + "\r" +
                      "Please choose another destination Folder.");
    // Must come after the message: the activation that follows the box puts the default folder
    // back into Edit2.
    Edit2.setText("");
    Edit2.setFocus();
    return;
  }

  // No ends the installer instead of returning to the window.
  if (!plat::askYesNo("Installing now\rfrom:   " + SourceFolder + "\r" + "to:       " +
                      DestFolder)) {
    close();
    return;
  }

  Font status = Label8.font();
  status.color = plat::kLime;
  Label8.setFont(status);

  for (const CopyStep& step : kCopyList) {
    SourcePath = plat::joinPath(SourceFolder, step.source);
    DestPath = plat::joinPath(DestFolder, step.dest);
    // Comes before the check for the file, so a missing file also takes its second and its path is
    // seen.
    ShowProgress("Please wait a moment!");
    if (plat::fileExists(SourcePath)) {
      // A false result means the copy has already shown its own message, and the run goes on with
      // the next file. An exception leaves this handler, so the remaining files are not copied and
      // the window is not closed.
      if (CopyFileBlocks(SourcePath, DestPath) && step.program &&
          !plat::makeExecutable(DestPath)) {
        throw plat::InOutError(plat::kAccessDenied);
      }
    } else if (step.reportMissing) {
      ReportMissing();
    }
  }

  // Read again from the label so that the lime colour is kept and only the height changes.
  status = Label8.font();
  status.pixelHeight = kClosingStatusHeight;
  Label8.setFont(status);
  ShowProgress("All files are copied!");
  // Together with the pause inside ShowProgress, each closing text stands for two seconds.
  plat::clock().sleep(kProgressPauseMs);
  ShowProgress("Closing Install");
  plat::clock().sleep(kProgressPauseMs);
  close();
}

void TInstalKvF::ButInfoClick() {
  Memo1.setVisible(true);
  // Without this the buttons, created earlier or not, could depend on stacking order to be hidden
  // by the text.
  Memo1.bringToFront();
  Label9.setVisible(true);
}

void TInstalKvF::Memo1MouseDown() {
  Memo1.setVisible(false);
  Label9.setVisible(false);
}

void TInstalKvF::ButExitClick() { close(); }

void TInstalKvF::ShowProgress(const std::string& text) {
  Label8.setCaption(text);
  Edit2.setText(DestPath);
  Edit1.setText(SourcePath);
  // The copy run holds the event loop until it ends, so the new texts would not be painted by
  // themselves.
  repaintNow();
  plat::clock().sleep(kProgressPauseMs);
}

// The text is put together before the box opens; the activation afterwards resets SourcePath.
void TInstalKvF::ReportMissing() { plat::showMessage(" The file " + SourcePath + " not found!"); }
