// The installer's one window: the shadowed titles, the source and destination
// folder boxes, the status line, the Info, Install and Exit buttons, and the
// information text that Info lays over the buttons.
//
// Install creates the destination folder (only its last level), asks for
// confirmation and copies the package's files (copy_list.h) one after the
// other, each followed by a pause of one second on the platform clock, then
// closes the window, which ends the installer.
#pragma once

#include <string>
#include <vector>

#include "platform/gui/controls.h"
#include "platform/gui/form.h"

class TInstalKvF : public plat::Form {
 public:
  // Lays out the window in its start state. `installerFolder` is the folder
  // of the installer's own program file, where the package lies;
  // `defaultDestFolder` is offered as the destination and named in the
  // information text.
  TInstalKvF(const std::string& installerFolder, const std::string& defaultDestFolder);

  // Each time the window becomes the active window, also after each message
  // box: the folder boxes and the status line return to their start values.
  void FormActivate();
  void ButInstallClick();
  void ButInfoClick();
  void Memo1MouseDown();
  void ButExitClick();

  // Shows `text` in the status line and the current paths in the folder
  // boxes, paints the window at once and waits one second, taking no input.
  void ShowProgress(const std::string& text);
  // Reports that the file SourcePath is not in the package.
  void ReportMissing();

  const std::string InstallerFolder;
  const std::string DefaultDestFolder;

  std::string SourceFolder;  // read from Edit1 when Install is pressed
  std::string DestFolder;    // read from Edit2 when Install is pressed
  std::string SourcePath;    // the file being copied
  std::string DestPath;      // the copy being written

  // Created back to front: each silver title lies over its black shadow.
  plat::Label Label4{*this, "Label4"};
  plat::Label Label3{*this, "Label3"};
  plat::Label Label1{*this, "Label1"};
  plat::Label Label2{*this, "Label2"};
  plat::Label Label5{*this, "Label5"};
  plat::Label Label6{*this, "Label6"};
  plat::Label Label7{*this, "Label7"};
  plat::Label Label8{*this, "Label8"};
  plat::Label Label9{*this, "Label9"};
  plat::Button ButExit{*this, "ButExit"};
  plat::Edit Edit1{*this, "Edit1"};
  plat::Edit Edit2{*this, "Edit2"};
  plat::Button ButInstall{*this, "ButInstall"};
  plat::Button ButInfo{*this, "ButInfo"};
  plat::Memo Memo1{*this, "Memo1"};

 private:
  void layOut();
  void wireEvents();
};

// The information text, one entry per line; line 5 names `defaultDestFolder`.
std::vector<std::string> InformationText(const std::string& defaultDestFolder);
