// Test fixture for the daily top-up: a fresh working folder and a state
// configured as by default, with helpers that make a daily file with a given
// modification date and run the top-up on it as a click would.
#pragma once

#include <utime.h>

#include <ctime>
#include <string>

#include "data/daily_topup.h"
#include "state/state.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

class DailyTopUpTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    s.StockExt = ".stk";
    s.DailyExt = ".txt";
    s.DailyPrefix = "C";
    s.HeaderWord = "Stock";
    s.ListExt = ".lst";
    s.StockListFileName = "Kelvanto.lst";
    s.Top50FileName = "ct.lst";
    s.WatchFileName1 = "cw1.lst";
  }

  // Writes the daily file `name` dated 5 October 2001 (or `when`).
  static void writeDailyFile(const std::string& name, const std::string& bytes,
                             std::time_t when = localNoon(2001, 10, 5)) {
    writeFile(name, bytes);
    setModificationTime(name, when);
  }

  // Runs the top-up of `name` as a click on it in the daily list would.
  void topUp(const std::string& name) {
    s.CurrentFileName = plat::joinPath(plat::currentFolder(), name);
    TopUpDailyFile(s);
  }

  std::string path(const std::string& name) const {
    return plat::joinPath(plat::currentFolder(), name);
  }

  State s;
};
