// The main window's events, each handed to the subject that owns it. The
// handlers reach the window's controls through main_window.h, so the window's
// own file includes none of them and only this one includes them all.
#include "main/main_window.h"

#include "chart/practice_trading.h"
#include "chart/trading_results.h"
#include "main/daily_list.h"
#include "main/history_list.h"
#include "main/split_window.h"
#include "main/stock_selection.h"
#include "main/text_views.h"
#include "main/workflow.h"

void TForm1::wireEvents() {
  onActivate = [this] { FormActivate(); };
  FLBox2.onExit = [this] { FLBox2Exit(); };
  About1.onClick = [this] { About1Click(); };
  WireWorkflow(S);
  WireTextViews(S);
  WireStockSelection(S);
  WireHistoryList(S);
  WirePracticeTrading(S);
  WireTradingResults(S);
  WireDailyList(S);
  WireSplitWindow(S);
}

void TForm1::showTextFile(const std::string& fileName, const std::string& title, int top,
                          int left, int height, int width) {
  ShowTextFile(S, fileName, title, top, left, height, width);
}
