/*
 * Checks the note that guards appends, both its exact bytes as it is begun and extended and what a
 * roll-back does with whole, torn and odd notes. Some tests let the journal write its own note,
 * others lay one down by hand; they then roll back and read the files themselves. All of this
 * happens on real files in the test's folder, so what a test writes before the call decides the
 * outcome. Fault hooks are set just before the calls that should raise and taken off before the
 * results are looked at.
 */
#include "data/append_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

class AppendJournalTest : public plat::testing::WorkingFolderTest {};

// Ends every line with CR LF, the last one too, so a closing "end" takes exactly five bytes; the
// torn-note case relies on this when it cuts five bytes off.
std::string Note(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(AppendJournalTest, NotesWhereEachFileEndsAndThatTheInputCompletesTheRun) {
  writeFile("BHP.stk", "0123456789");
  // The input and BHP.stk are given with their folder, yet the note must hold bare names, since a
  // roll-back accepts nothing else. BHP.stk has 10 bytes, hence "10 BHP.stk".
  BeginAppendJournal(folder, folder + "/BHP.csv", {folder + "/BHP.stk", "BHP.stk.~new"});
  EXPECT_EQ(readFile(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: BHP.csv", "10 BHP.stk",
                  "new BHP.stk.~new", "end"}));
  writeFile("NAB.stk", "NAB");
  // The addition goes behind the first "end" and brings its own, so the earlier part still counts
  // if this one is torn.
  ExtendAppendJournal(folder, {"NAB.stk", folder + "/NEW.stk"});
  EXPECT_EQ(readFile(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: BHP.csv", "10 BHP.stk",
                  "new BHP.stk.~new", "end", "3 NAB.stk", "new NEW.stk", "end"}));
  EndAppendJournal(folder);
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
  EndAppendJournal(folder);  // nothing left to remove is no fault
}

TEST_F(AppendJournalTest, RollBackCutsEveryFileBackWhileTheInputIsThere) {
  // Against the files written below, "4 BHP.stk" cuts ten bytes to "0123" and NAB.stk is removed
  // as new. gone.stk is already missing, which must raise nothing. short.stk holds 3 bytes, fewer
  // than its noted 9, and must stay "abc" rather than be lengthened.
  const std::string journal = Note({"Kelvanto append journal", "done when gone: BHP.csv",
                                    "4 BHP.stk", "new NAB.stk", "new gone.stk", "9 short.stk",
                                    "end"});
  struct Case {
    const char* what;
    std::string note;
    bool inputThere;
    std::string bhp, nab, shortFile;  // afterwards; "-" for no file
  } const cases[] = {
      {"input there: undone", journal, true, "0123", "-", "abc"},
      {"input gone: the run got through", journal, false, "0123456789", "NAB", "abc"},
      {"note cut while written", journal.substr(0, journal.size() - 5), true, "0123456789",
       "NAB", "abc"},
      {"not a note", "garbage\r\n", true, "0123456789", "NAB", "abc"},
      {"no end line at all", "Kelvanto append journal\r\ndone when gone: BHP.csv\r\n4 BHP.stk",
       true, "0123456789", "NAB", "abc"},
      {"an addition: each part undone", journal + Note({"1 short.stk", "end"}), true, "0123",
       "-", "a"},
      {"an addition cut while written: ignored", journal + "1 short.stk\r\n", true, "0123",
       "-", "abc"},
      {"sizes that do not read",
       Note({"Kelvanto append journal", "done when gone: BHP.csv", "4x BHP.stk", "-1 BHP.stk",
             "4", "BHP.stk", "99999999999999999999999 BHP.stk", "end"}),
       true, "0123456789", "NAB", "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("BHP.stk", "0123456789");
    writeFile("NAB.stk", "NAB");
    writeFile("short.stk", "abc");
    plat::deleteFile("BHP.csv");
    // A completed run is shown here by an empty input, which counts the same as one that is gone.
    writeFile("BHP.csv", c.inputThere ? "history" : "");
    writeFile(kAppendJournalName, c.note);
    RollBackAppendJournal(folder);
    EXPECT_FALSE(plat::fileExists(kAppendJournalName));
    EXPECT_EQ(readFile("BHP.stk"), c.bhp);
    EXPECT_EQ(plat::fileExists("NAB.stk") ? readFile("NAB.stk") : "-", c.nab);
    EXPECT_EQ(readFile("short.stk"), c.shortFile);
  }
  RollBackAppendJournal(folder);  // no note: nothing to do
}

// A name from elsewhere may hold line ends, an end-of-file mark or "%":
// the note still names it and every file after it.
TEST_F(AppendJournalTest, NamesWithAnyBytesReadBackWhole) {
  // "%" must itself be escaped: the name's own "%41" is noted as "%2541" and reads back as "%41";
  // noted as it stands, it would read back as "A".
  const std::string input = "cw\x1a\r\n%41\x7f.txt";
  const std::string odd = "odd%\x01.stk";
  writeFile(input, "pending");
  writeFile("BHP.stk", "0123456789");
  writeFile(odd, "abc");
  BeginAppendJournal(folder, input, {"BHP.stk"});
  ExtendAppendJournal(folder, {odd});
  EXPECT_EQ(readFile(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: cw%1A%0D%0A%2541%7F.txt",
                  "10 BHP.stk", "end", "3 odd%25%01.stk", "end"}));
  writeFile("BHP.stk", "0123456789 appended");
  writeFile(odd, "abc appended");
  RollBackAppendJournal(folder);
  EXPECT_EQ(readFile("BHP.stk"), "0123456789");
  EXPECT_EQ(readFile(odd), "abc");
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
}

TEST_F(AppendJournalTest, RollBackTouchesNothingOutsideItsFolder) {
  std::filesystem::create_directory("sub");
  writeFile("outside.stk", "keep me");
  writeFile("sub/input", "x");
  // The input in sub holds a byte, so the run counts as unfinished and these lines would be
  // carried out if their names were accepted. They try a cut and a removal through "..", a cut by
  // full path, and the removal of the folder names themselves.
  writeFile("sub/" + std::string(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: input", "0 ../outside.stk",
                  "new ../outside.stk", "0 " + folder + "/outside.stk", "new .", "new ..",
                  "end"}));
  RollBackAppendJournal(folder + "/sub");
  EXPECT_EQ(readFile("outside.stk"), "keep me");
  EXPECT_FALSE(plat::fileExists("sub/" + std::string(kAppendJournalName)));

  // An input named with a way out of the folder counts as gone.
  writeFile("sub/" + std::string(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: ../outside.stk", "0 input", "end"}));
  // outside.stk exists and is not empty, so if it were taken as the input, "0 input" would empty
  // sub/input.
  RollBackAppendJournal(folder + "/sub");
  EXPECT_EQ(readFile("sub/input"), "x");
}

TEST_F(AppendJournalTest, AFailedRollBackKeepsTheNoteForTheNextTry) {
  writeFile("BHP.csv", "history");
  writeFile("BHP.stk", "0123456789");
  BeginAppendJournal("", "BHP.csv", {"BHP.stk"});
  writeFile("BHP.stk", "0123456789 and a torn da");
  // The write fault stops the cut of BHP.stk. The delete fault hits the removal of the note, as no
  // file here is noted as new. Cutting to 10 bytes a second time changes nothing, so the last try
  // can repeat the whole roll-back.
  for (plat::FileOp failing : {plat::FileOp::Write, plat::FileOp::Delete}) {
    plat::setFileFaultHook([failing](plat::FileOp op, const std::string&) {
      if (op == failing) throw plat::InOutError(plat::kAccessDenied);
    });
    EXPECT_THROW(RollBackAppendJournal(""), plat::InOutError);
    plat::setFileFaultHook({});
    EXPECT_TRUE(plat::fileExists(kAppendJournalName));
  }
  RollBackAppendJournal("");
  EXPECT_EQ(readFile("BHP.stk"), "0123456789");
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
}

TEST_F(AppendJournalTest, ANoteThatCannotBeWrittenWholeIsNotLeftBehind) {
  writeFile("BHP.stk", "0123456789");
  // Deleting still works under each of these faults, so a half-made note can be cleared away
  // before the error reaches the caller.
  for (plat::FileOp failing : {plat::FileOp::Create, plat::FileOp::Write, plat::FileOp::Close,
                               plat::FileOp::Flush}) {
    plat::setFileFaultHook([failing](plat::FileOp op, const std::string&) {
      if (op == failing) throw plat::InOutError(plat::kDiskFull);
    });
    EXPECT_THROW(BeginAppendJournal("", "BHP.csv", {"BHP.stk"}), plat::InOutError);
    plat::setFileFaultHook({});
    EXPECT_FALSE(plat::fileExists(kAppendJournalName));
  }
}

}  // namespace
