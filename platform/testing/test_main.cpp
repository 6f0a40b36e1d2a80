// Entry of every test program: one headless application object for all
// tests, then GoogleTest.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gui/application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  plat::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
