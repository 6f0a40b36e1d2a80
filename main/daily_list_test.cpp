/*
 * Tests a click on the daily list with actual files in a fresh working folder. The fixture builds
 * a main window without running its start-up and sets only the few values used here. Each test
 * then fires the list's click and checks the stock file, the list entries and the messages.
 */
#include "main/daily_list.h"

#include <memory>
#include <string>
#include <vector>

#include "data/daily_topup.h"
#include "main/main_window.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

class DailyListTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form = std::make_unique<TForm1>(s);
    s.StockExt = ".stk";
    s.DailyPrefix = "C";
    form->FLBox1.setMask("*.txt");
  }
  void TearDown() override {
    form.reset();
    WorkingFolderTest::TearDown();
  }
  void click(const std::string& name) { plat::testing::clickListEntry(form->FLBox1, name); }
  State s;
  // Declared after s, because the window keeps a reference to the state and so has to be destroyed
  // first.
  std::unique_ptr<TForm1> form;
};

TEST_F(DailyListTest, AClickTopsUpTheStockFilesAndTheFileLeavesTheList) {
  writeFile("BHP.stk", "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n");
  writeFile("cw1.txt", "BHP\r\n      12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n");
  writeFile("readme.txt", "");
  // The price text holds no day, so the stored 05Okt2001 can come only from this file date.
  setFileDay("cw1.txt", 2001, 10, 5);

  click("cw1.txt");

  EXPECT_EQ(s.CurrentFileName, "BHP.stk");  // the merge names each stock file it writes
  EXPECT_EQ(readFile("BHP.stk"),
            "BHP    04Okt2001  12.000  11.900  11.950  1000\r\n"
            "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n");
  EXPECT_EQ(form->FLBox1.items(), std::vector<std::string>{"readme.txt"});
  EXPECT_TRUE(plat::fileExists("cw1.bak"));
  EXPECT_FALSE(plat::fileExists(kPendingLinesFileName));
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(DailyListTest, AClickWithNothingHighlightedDoesNothing) {
  // A top-up ends with no such file, so finding it afterwards shows that the handler returned at
  // index -1 before starting one.
  writeFile(kPendingLinesFileName, "BHP  0 0 1 0 0 1 1 1\r\n");
  form->FLBox1.update();
  form->FLBox1.setItemIndex(-1);
  form->FLBox1.onClick();
  EXPECT_TRUE(plat::fileExists(kPendingLinesFileName));
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

}  // namespace
