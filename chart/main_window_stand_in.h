// Test support: a stand-in for the main window, with just the controls the
// chart window reaches, wired as the main window wires them. What the
// text view was asked to show is recorded.
#pragma once

#include <string>
#include <vector>

#include "chart/main_window_link.h"
#include "chart/practice_trading.h"
#include "chart/trading_results.h"
#include "state/state.h"

class MainWindowStandIn : public plat::Form, public MainWindowControlsLink<MainWindowStandIn> {
 public:
  explicit MainWindowStandIn(State& state) : plat::Form("Form1") {
    state.MainLink = this;
    WirePracticeTrading(state);
    WireTradingResults(state);
  }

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
