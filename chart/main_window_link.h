// What the chart window, practice trading and the trading results use of the
// main window: the range boxes and the TC box, the Detail and Graph buttons,
// the status line, the From box, the Trading results entry, the window
// itself and its text view.
//
// The main window implements it and leaves itself in the state's MainLink,
// so that the chart needs neither the main window's header nor its library.
// Each control keeps its name in the main window (checkBTC() is CheckBTC).
#pragma once

#include <string>

#include "platform/gui/controls.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"

class MainWindowLink {
 public:
  // The main window: hidden while the chart shows, shown when it is left.
  virtual plat::Form& form1() = 0;
  // The range boxes "100", "200" and "All".
  virtual plat::CheckBox& checkB70() = 0;
  virtual plat::CheckBox& checkB140() = 0;
  virtual plat::CheckBox& checkBAll() = 0;
  // Ticked: clicks in the chart trade (practice mode).
  virtual plat::CheckBox& checkBTC() = 0;
  // Detail and Graph.
  virtual plat::Button& butRefine() = 0;
  virtual plat::Button& butGraph() = 0;
  // The status line.
  virtual plat::Label& label3() = 0;
  // The From box.
  virtual plat::Edit& edit1() = 0;
  // View, Trading results.
  virtual plat::MenuItem& tradingresults1() = 0;

  // Shows `fileName` in the main window's text view at the given place with
  // `title` above it, as the View entries do; raises as they do when the file
  // can't be read.
  virtual void showTextFile(const std::string& fileName, const std::string& title, int top,
                            int left, int height, int width) = 0;

 protected:
  ~MainWindowLink() = default;
};

// The link of a window that holds these controls under their own names
// (the main window, and the tests' stand-in for it); the window adds
// showTextFile.
template <class Window>
class MainWindowControlsLink : public MainWindowLink {
 public:
  plat::Form& form1() override { return window(); }
  plat::CheckBox& checkB70() override { return window().CheckB70; }
  plat::CheckBox& checkB140() override { return window().CheckB140; }
  plat::CheckBox& checkBAll() override { return window().CheckBAll; }
  plat::CheckBox& checkBTC() override { return window().CheckBTC; }
  plat::Button& butRefine() override { return window().ButRefine; }
  plat::Button& butGraph() override { return window().ButGraph; }
  plat::Label& label3() override { return window().Label3; }
  plat::Edit& edit1() override { return window().Edit1; }
  plat::MenuItem& tradingresults1() override { return window().Tradingresults1; }

 protected:
  ~MainWindowControlsLink() = default;

 private:
  Window& window() { return static_cast<Window&>(*this); }
};
