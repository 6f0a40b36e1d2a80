// Test fixture for the main window: a started main window, shown, in a fresh
// working folder, with the first-run message already cleared from the sink.
#pragma once

#include <memory>

#include "main/main_window.h"
#include "platform/gui/application.h"
#include "platform/testing/test_support.h"

class MainWindowTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form = std::make_unique<TForm1>(s);
    form->FormCreate();
    form->show();
    plat::Application::processEvents();
    sink.clear();
  }
  void TearDown() override {
    form.reset();
    WorkingFolderTest::TearDown();
  }
  // Esc in the text viewer, as the user types it; an error raised by the
  // save reaches the caller.
  void pressEsc() {
    char key = 27;
    form->Memo2.onKeyPress(key);
  }
  State s;
  std::unique_ptr<TForm1> form;
};
