// Test support shared by every suite: each test runs in a fresh temporary
// working folder, with message boxes recorded, the clock faked, the screen
// 800 x 600, file faults cleared and the regional settings fixed.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/gui/application.h"
#include "platform/gui/types.h"
#include "platform/runtime/clock.h"

namespace plat {
class FileListBox;
}

namespace plat::testing {

// Presses and releases `button` over entry `row` of a shown file list, as a
// user's click does.
void clickListEntry(FileListBox& list, int row, MouseButton button);
// Re-reads the folder into `list`, highlights the entry `name` (none when it
// is not listed) and runs the list's click handler, as a click on the entry
// does; an error raised by the handler reaches the caller.
void clickListEntry(FileListBox& list, const std::string& name);

// The one application object of a test program, made by test_main.cpp.
Application& application();
void setApplication(Application* app);

class WorkingFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file in the working folder byte for byte.
  static void writeFile(const std::string& name, const std::string& bytes);
  // The whole file byte for byte; empty when it does not exist.
  static std::string readFile(const std::string& name);
  // Dates the file to noon, local time, of the given day (a daily price
  // file's date is its modification time).
  static void setFileDay(const std::string& name, int year, int month, int day);
  // Noon, local time, of the given day.
  static std::time_t localNoon(int year, int month, int day);
  // Sets the file's modification time.
  static void setModificationTime(const std::string& name, std::time_t when);
  // Texts of the message boxes shown so far.
  std::vector<std::string> messages() const { return sink.texts(); }

  std::string folder;
  RecordingSink sink;
  FakeClock fakeClock{1000000};

 private:
  std::string previousFolder_;
};

}  // namespace plat::testing
