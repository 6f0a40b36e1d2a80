// The temporary, work and journal files of the import and the top-up are
// the program's own: one whose name is taken by a symbolic link to a file
// outside the working folder is made anew in the link's place, and the file
// outside keeps its bytes. A leftover journal that is a link is removed
// unread, and no journal cuts a file through a link.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/append_journal.h"
#include "data/daily_topup.h"
#include "data/daily_topup_fixture.h"
#include "data/history_import.h"
#include "platform/runtime/file_system.h"

namespace {

namespace fs = std::filesystem;

const std::string kHistory =
    "BHP,02 Jan 2004,12.34,12.10,12.20,1234567\r\n"
    "BHP,05 Jan 2004,12.50,12.20,12.45,2000000\r\n";
const std::string kHeadedHistory =
    "Date,High,Low,Close,Volume\r\n"
    "2004-01-02,12.34,12.10,12.20,1234567\r\n"
    "2004-01-05,12.50,12.20,12.45,2000000\r\n";
const std::string kWatchFile = "BHP     12.40 12.45 12.30 0.05 12.35 12.50 12.20 1,500,000\r\n";
const std::string kTop50File = "BHP LIMITED   12.35 12.50 12.20 12.40\r\n";
const std::string kCommaFile =
    "BHP LIMITED                   BHP,20011005,12.40,12.45,12.30,0.05,12.35,12.50,12.20,"
    "1500000\r\n";
const std::string kOutsideBytes = "the user's own file outside the folder\r\n";

class TemporaryFilesTest : public DailyTopUpTest {
 protected:
  void SetUp() override {
    DailyTopUpTest::SetUp();
    s.HistoryExt = ".csv";
    s.ReverseOption = "Noreverse";
    outside = folder + "-outside";
    fs::create_directory(outside);
    writeFile("Kelvanto.lst", "BHP  BHP LIMITED                    100000\r\n");
  }
  void TearDown() override {
    fs::remove_all(outside);
    DailyTopUpTest::TearDown();
  }

  // A file outside the working folder, and a link to it named `name`.
  std::string linkOutside(const std::string& name, const std::string& bytes = kOutsideBytes) {
    const std::string target = outside + "/" + name + ".target";
    writeFile(target, bytes);
    fs::create_symlink(target, name);
    return target;
  }

  void import(const std::string& name) {
    s.CurrentFileName = path(name);
    ImportHistoryFile(s, {});
  }

  std::string outside;
};

TEST_F(TemporaryFilesTest, ALinkInPlaceOfATemporaryFileIsNeverFollowed) {
  struct Case {
    const char* link;  // the temporary file's name, taken by a link
    std::function<void()> run;
    const char* stock;  // what the stock file BHP.stk then holds
    bool used = true;   // false: no run makes that file any more; the link stays untouched
  } const cases[] = {
      // The old work file's name: an import, of a headed history too, makes
      // none now.
      {"zh1.$$$",
       [this] {
         writeFile("BHP.csv", kHeadedHistory);
         import("BHP.csv");
       },
       "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
       "BHP    05Jan2004  12.500  12.200  12.450  2000000\r\n",
       false},
      {"zh2.$$$", [this] { import("BHP.csv"); },
       "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
       "BHP    05Jan2004  12.500  12.200  12.450  2000000\r\n"},
      {"zj3.$$$", [this] { import("BHP.csv"); },
       "BHP    02Jan2004  12.340  12.100  12.200  1234567\r\n"
       "BHP    05Jan2004  12.500  12.200  12.450  2000000\r\n"},
      {"zj3.$$$", [this] { topUp("cw.txt"); },
       "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n"},
      {"zp1.$$$", [this] { topUp("cw.txt"); },
       "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n"},
      {"zy2.$$$", [this] { topUp("ct.txt"); },
       "BHP    05Okt2001  12.500  12.200  12.400  100000\r\n"},
      {"Fx", [this] { topUp("cd.txt"); },
       "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n"},
      {"cd.x", [this] { topUp("cd.txt"); },
       "BHP    05Okt2001  12.500  12.200  12.300  1500000\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    for (const std::string& name : plat::listFiles("", "*")) {
      if (name != "Kelvanto.lst") plat::deleteFile(name);
    }
    sink.clear();
    writeFile("BHP.csv", kHistory);
    writeDailyFile("cw.txt", kWatchFile);
    writeDailyFile("ct.txt", kTop50File);
    writeDailyFile("cd.txt", kCommaFile);
    const std::string target = linkOutside(c.link);

    c.run();

    EXPECT_EQ(readFile(target), kOutsideBytes);
    EXPECT_EQ(readFile("BHP.stk"), c.stock);
    EXPECT_EQ(messages(), std::vector<std::string>{});
    EXPECT_EQ(plat::isSymbolicLink(c.link), !c.used);
    fs::remove(c.link);
  }
}

TEST_F(TemporaryFilesTest, ALeftoverJournalActsOnlyOnPlainFilesOfTheFolder) {
  // The note says that AAA.stk ended after 10 bytes and BHP.csv is its input.
  const std::string note =
      "Kelvanto append journal\r\ndone when gone: BHP.csv\r\n10 AAA.stk\r\n10 CCC.stk\r\nend\r\n";
  const std::string stored(100, 's');
  struct Case {
    const char* what;
    bool noteIsLink;
  } const cases[] = {
      {"a note that is a link", true},
      {"a plain note naming a linked stock file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : plat::listFiles("", "*")) plat::deleteFile(name);
    fs::remove(kAppendJournalName);
    fs::remove("AAA.stk");
    writeFile("BHP.csv", kHistory);
    writeFile("CCC.stk", stored);  // a plain stock file of the folder
    const std::string linkedStock = linkOutside("AAA.stk", stored);
    std::string linkedNote;
    if (c.noteIsLink) {
      linkedNote = linkOutside(kAppendJournalName, note);
    } else {
      writeFile(kAppendJournalName, note);
    }

    RollBackAppendJournal("");

    EXPECT_EQ(readFile(linkedStock), stored);
    if (c.noteIsLink) {
      EXPECT_EQ(readFile(linkedNote), note);
      EXPECT_EQ(readFile("CCC.stk"), stored);  // a note that is a link is not read
    } else {
      EXPECT_EQ(readFile("CCC.stk"), stored.substr(0, 10));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(kAppendJournalName)));
  }
}

}  // namespace
