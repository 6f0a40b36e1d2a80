/*
 * Drives the history list through its click handler and checks what a click leaves behind: the
 * stock file, the list's entries, the status caption and the messages. The fixture supplies the
 * settings by hand and builds the form on them; each test then puts histories in the working
 * folder.
 */
#include "main/history_list.h"

#include <memory>
#include <string>
#include <vector>

#include "data/history_import.h"
#include "main/main_window.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

class HistoryListTest : public plat::testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form = std::make_unique<TForm1>(s);
    // Without a stock extension the click would stop at the settings gate and import nothing.
    s.StockExt = ".stk";
    s.ReverseOption = "Noreverse";
    form->FLBox2.setMask("*.csv");
  }
  void TearDown() override {
    // The form goes before the base class tears down and before the State it was built on.
    form.reset();
    WorkingFolderTest::TearDown();
  }
  void click(const std::string& name) { plat::testing::clickListEntry(form->FLBox2, name); }
  State s;
  std::unique_ptr<TForm1> form;
};

TEST_F(HistoryListTest, AClickImportsTheFileByItsFullPathAndReReadsTheList) {
  writeFile("AAA.csv", "AAA,02 Jan 2004,1,1,1,1\r\n");
  writeFile("BHP.csv", "BHP,02 Jan 2004,12.34,12.10,12.20,1234567\r\n");

  click("BHP.csv");

  EXPECT_EQ(s.CurrentFileName, plat::joinPath(plat::currentFolder(), "BHP.csv"));
  EXPECT_EQ(readFile("BHP.stk"), "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n");
  // Only the clicked history leaves the list.
  EXPECT_EQ(form->FLBox2.items(), std::vector<std::string>{"AAA.csv"});
  EXPECT_EQ(form->Label3.caption(), "D o n e !  Click on another file or press the Graph button.");
  EXPECT_EQ(messages(), std::vector<std::string>{});
}

TEST_F(HistoryListTest, AFileGoneBeforeTheClickIsReportedAndLeavesTheList) {
  writeFile("BHP.csv", "BHP,02 Jan 2004,12.34,12.10,12.20,1234567\r\n");
  // The list is filled while the file exists, so after the deletion it still holds a highlighted
  // name with nothing behind it.
  form->FLBox2.update();
  form->FLBox2.setItemIndex(0);
  plat::deleteFile("BHP.csv");
  form->Label3.setCaption("before");

  form->FLBox2.onClick();

  EXPECT_EQ(messages(), std::vector<std::string>{"The file " +
                                                 plat::joinPath(plat::currentFolder(), "BHP.csv") +
                                                 " does not exist any more!"});
  EXPECT_EQ(form->FLBox2.count(), 0);
  // The old caption shows that the import never reported its status.
  EXPECT_EQ(form->Label3.caption(), "before");
  EXPECT_FALSE(plat::fileExists("BHP.stk"));
}

}  // namespace
