// Entry of every test program: one headless application object for all
// tests, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/application.h"
#include "platform/testing/test_support.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  plat::Application app(argc, argv);
  plat::testing::setApplication(&app);
  int result = RUN_ALL_TESTS();
  plat::testing::setApplication(nullptr);
  return result;
}
