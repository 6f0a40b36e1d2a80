// Test support: a stand-in for the main window, with just the controls the
// chart window reaches, wired as the main window wires them. What the
// text view was asked to show is recorded.
#pragma once

#include <string>
#include <vector>

#include "chart/main_window_link.h"
#include "chart/practice_trading.h"
#include "chart/trading_results.h"
#include "platform/gui/controls.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"
#include "state/state.h"

class MainWindowStandIn : public plat::Form, public MainWindowLink {
 public:
  explicit MainWindowStandIn(State& state) : plat::Form("Form1") {
    state.MainLink = this;
    WirePracticeTrading(state);
    WireTradingResults(state);
  }

  plat::Form& form1() override { return *this; }
  plat::CheckBox& checkB70() override { return CheckB70; }
  plat::CheckBox& checkB140() override { return CheckB140; }
  plat::CheckBox& checkBAll() override { return CheckBAll; }
  plat::CheckBox& checkBTC() override { return CheckBTC; }
  plat::Button& butRefine() override { return ButRefine; }
  plat::Button& butGraph() override { return ButGraph; }
  plat::Label& label3() override { return Label3; }
  plat::Edit& edit1() override { return Edit1; }
  plat::MenuItem& tradingresults1() override { return Tradingresults1; }
  void showTextFile(const std::string& fileName, const std::string& title, int, int, int,
                    int) override {
    shownTexts.push_back(fileName + " as " + title);
  }

  plat::MainMenu MainMenu1{*this, "MainMenu1"};
  plat::MenuItem Tradingresults1{MainMenu1, "Tradingresults1", "Trading results"};
  plat::Label Label3{*this, "Label3"};
  plat::Button ButRefine{*this, "ButRefine"};
  plat::Button ButGraph{*this, "ButGraph"};
  plat::Edit Edit1{*this, "Edit1"};
  plat::Edit Edit2{*this, "Edit2"};
  plat::CheckBox CheckB70{*this, "CheckB70"};
  plat::CheckBox CheckB140{*this, "CheckB140"};
  plat::CheckBox CheckBAll{*this, "CheckBAll"};
  plat::CheckBox CheckBTC{*this, "CheckBTC"};

  std::vector<std::string> shownTexts;  // "file as title", in order
};
