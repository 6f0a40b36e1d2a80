// Test support: a fresh working folder with the chart window and a stand-in
// for the main window on one state record, as the program wires them, and
// the 800 x 600 screen back after each test.
#pragma once

#include <memory>

#include "chart/chart_window.h"
#include "chart/main_window_stand_in.h"
#include "platform/gui/application.h"
#include "platform/testing/test_support.h"
#include "state/state.h"

class ChartWindowFixture : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    main = std::make_unique<MainWindowStandIn>(s);
    chart = std::make_unique<TForm2>(s);
    s.StockListFileName = "Kelvanto.lst";
    s.TradeSizeFactor = 20;
  }
  // Ticks the TC box and shows the chart of the range chosen, as the main
  // window does for practice trading, painted once.
  void OpenPracticeChart() {
    main->CheckBTC.setChecked(true);
    main->hide();
    chart->show();
    chart->runActivate();
    chart->FormPaint();
  }
  void TearDown() override {
    chart.reset();
    main.reset();
    plat::setScreenSizeForTesting(800, 600);
    WorkingFolderTest::TearDown();
  }

  State s;
  std::unique_ptr<MainWindowStandIn> main;
  std::unique_ptr<TForm2> chart;
};
