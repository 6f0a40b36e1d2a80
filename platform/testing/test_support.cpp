#include "platform/testing/test_support.h"

#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QListWidget>
#include <QTest>

#include "platform/gui/controls.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/numbers.h"

namespace plat::testing {

namespace {
Application* theApplication = nullptr;
}

void clickListEntry(FileListBox& list, int row, MouseButton button) {
  auto* widget = static_cast<QListWidget*>(list.widget());
  const QPoint at = widget->visualItemRect(widget->item(row)).center();
  const Qt::MouseButton qtButton = button == MouseButton::Left    ? Qt::LeftButton
                                   : button == MouseButton::Right ? Qt::RightButton
                                                                  : Qt::MiddleButton;
  QTest::mouseClick(widget->viewport(), qtButton, {}, at);
}

void clickListEntry(FileListBox& list, const std::string& name) {
  list.update();
  list.setItemIndex(-1);
  const std::vector<std::string> items = list.items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == name) list.setItemIndex(static_cast<int>(i));
  }
  ASSERT_TRUE(list.onClick);
  list.onClick();
}

Application& application() { return *theApplication; }

void setApplication(Application* app) { theApplication = app; }

namespace {

// Where the tests' working folders go: TMPDIR when it is set, else a folder
// in memory when there is one. The append journal and the top-up flush files
// to the disk at every run, and the fault and kill tests make thousands of
// runs; on a disk that other programs keep busy each flush would wait. The
// flushes are still made, and the fault seam still sees them.
std::filesystem::path TestFolderBase() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir == nullptr || *tmpdir == '\0') {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0) {
      return "/dev/shm";
    }
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

void WorkingFolderTest::SetUp() {
  previousFolder_ = std::filesystem::current_path().string();
  std::string pattern = (TestFolderBase() / "kelvanto-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  ASSERT_NE(made, nullptr);
  folder = made;
  std::filesystem::current_path(folder);
  setMessageSink(&sink);
  setClock(&fakeClock);
  setScreenSizeForTesting(800, 600);
  setFileFaultHook({});
  setRegionalSettings(RegionalSettings{});
}

void WorkingFolderTest::TearDown() {
  setFileFaultHook({});
  setClock(nullptr);
  setMessageSink(nullptr);
  std::filesystem::current_path(previousFolder_);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void WorkingFolderTest::writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string WorkingFolderTest::readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void WorkingFolderTest::setFileDay(const std::string& name, int year, int month, int day) {
  setModificationTime(name, localNoon(year, month, day));
}

std::time_t WorkingFolderTest::localNoon(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

void WorkingFolderTest::setModificationTime(const std::string& name, std::time_t when) {
  const utimbuf times{when, when};
  ASSERT_EQ(::utime(name.c_str(), &times), 0) << name;
}

}  // namespace plat::testing
