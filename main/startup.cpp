#include "main/startup.h"

#include <cstdint>

#include "data/append_journal.h"
#include "data/layer_choice.h"
#include "main/config_file.h"
#include "main/main_window.h"
#include "main/splash_window.h"
#include "platform/gui/application.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr const char* kScreenMessage =
    "Your screen is not in 600x800 mode.\rFor best viewing switch to a 600x800 Display "
    "mode\rbefor starting Kelvanto.";
constexpr const char* kFirstRunMessage =
    "You using Kelvanto for the first time.\rPlease click first on Menu/View/Short Manual "
    "and read:\r\"Starting the free Kelvanto for the first time.\"";

}  // namespace

void WaitForSplash() {
  plat::Clock& clock = plat::clock();
  const std::uint64_t startSecond = clock.tickCount() / 1000;
  for (;;) {
    const std::uint64_t nowSecond = clock.tickCount() / 1000;
    // A tick count that wrapped to zero would otherwise hold the wait for
    // 49 days.
    if (nowSecond < startSecond || startSecond + 2 <= nowSecond) return;
    clock.sleep(1);
  }
}

std::string AboutText() {
  return std::string(kMainCaption) +
         "\rVersion 7.0\r\rShare charts for the private investor.\rBy Morvale Data.";
}

void TForm1::FormCreate() {
  setBounds(1, 1, 798, 570);
  WaitForSplash();
  if (S.Splashform != nullptr) S.Splashform->hide();

  if (plat::screenWidth() != 800) plat::showMessage(kScreenMessage);

  // The file names and the status below are set even when the configuration
  // can't be read or written; the values then stay empty or zero.
  try {
    if (plat::fileExists(kConfigFileName)) {
      ReadConfig(S);
    } else {
      WriteDefaultConfig(S);
      plat::showMessage(kFirstRunMessage);
    }
  } catch (const plat::PlatformError& error) {
    plat::showErrorBox(error.what());
  }

  // An import or top-up cut short by a kill or a power cut is undone before
  // anything reads the stock files; its input is still listed for a click.
  try {
    RollBackAppendJournal("");
  } catch (const plat::PlatformError& error) {
    plat::showErrorBox(error.what());
  }

  // The chart's layers as the user last chose them.
  try {
    LoadChartLayers(S);
  } catch (const plat::PlatformError& error) {
    plat::showErrorBox(error.what());
  }

  S.StockListFileName = "Kelvanto" + S.ListExt;
  S.ResultsFileName = "Kelvanto.res";
  S.NotesFileName = "Kelvanto.swl";
  S.StockChosen = false;
}

void TForm1::FormActivate() {
  setBounds(1, 1, 798, 570);
  Label3.setCaption(S.StockChosen ? "Click on any Stock graph." : "Press the Start button");
  setCaption(kMainCaption);
}

void TForm1::FLBox2Exit() { FLBox2.update(); }

void TForm1::About1Click() { plat::showMessage(AboutText()); }
