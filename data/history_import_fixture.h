// Test support: a fresh working folder and a state record set up as the
// configuration's defaults set it up for the history import (histories
// ".csv", stock files ".stk", lines in file order).
#pragma once

#include "platform/testing/test_support.h"
#include "state/state.h"

// The configuration's settings that the history import reads.
inline void UseImportSettings(State& s) {
  s.StockExt = ".stk";
  s.HistoryExt = ".csv";
  s.ReverseOption = "Noreverse";
}

class HistoryImportFixture : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    UseImportSettings(s);
  }

  State s;
};
