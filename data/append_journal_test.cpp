/*
 * Runs the append journal against real files in a test folder and checks the exact bytes that
 * remain. Some tests let the journal's own calls write the note and compare its text; others write
 * a note by hand, so that cut, odd or hostile lines reach the roll-back. The usual path is to set
 * up the files, the input and the note, roll back, then look at the files and at whether the note
 * is gone. An input with bytes in it must stand in the folder, or the roll-back drops the note
 * without reading its entries. The last two tests make chosen file operations fail through a fault
 * hook.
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

// Ends every line with CR LF, the last one too, so a note's closing "end" line takes 5 bytes; the
// case that cuts 5 bytes off relies on this.
std::string Note(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(AppendJournalTest, NotesWhereEachFileEndsAndThatTheInputCompletesTheRun) {
  writeFile("BHP.stk", "0123456789");
  // Paths and bare names are mixed on purpose: the note keeps only the file name of each. BHP.stk
  // holds 10 bytes and gives "10 BHP.stk"; the other file does not exist and gives "new".
  BeginAppendJournal(folder, folder + "/BHP.csv", {folder + "/BHP.stk", "BHP.stk.~new"});
  EXPECT_EQ(readFile(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: BHP.csv", "10 BHP.stk",
                  "new BHP.stk.~new", "end"}));
  writeFile("NAB.stk", "NAB");
  ExtendAppendJournal(folder, {"NAB.stk", folder + "/NEW.stk"});
  EXPECT_EQ(readFile(kAppendJournalName),
            Note({"Kelvanto append journal", "done when gone: BHP.csv", "10 BHP.stk",
                  "new BHP.stk.~new", "end", "3 NAB.stk", "new NEW.stk", "end"}));
  EndAppendJournal(folder);
  EXPECT_FALSE(plat::fileExists(kAppendJournalName));
  EndAppendJournal(folder);  // nothing left to remove is no fault
}

TEST_F(AppendJournalTest, RollBackCutsEveryFileBackWhileTheInputIsThere) {
  // Size 4 cuts "0123456789" to "0123", and "new" removes NAB.stk although it holds bytes.
  // gone.stk is missing already, which is no failure, and a noted end of 9 must not lengthen the 3
  // bytes of short.stk.
  const std::string journal = Note({"Kelvanto append journal", "done when gone: BHP.csv",
                                    "4 BHP.stk", "new NAB.stk", "new gone.stk", "9 short.stk",
                                    "end"});
  // In the case of sizes that do not read, each line fails in its own way: no blank after the
  // digits, a minus sign, nothing after the number, no digits, a number too big for 64 bits. Such
  // lines are skipped one by one, and the note is still removed.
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
    // The finished run is shown by an empty input rather than a missing one: the roll-back asks
    // for a size above 0, so both count as gone.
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
  // The literal "%41" would read back as "A" if "%" were not escaped itself. It is noted as
  // "%2541", where "%25" gives "%" again and "41" follows as plain text.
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
  // The input holds a byte so that the roll-back goes on to the entries; without it the names
  // below would never be tried.
  writeFile("sub/input", "x");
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
  // Were that input looked up, its bytes would let "0 input" empty sub/input; the "x" still there
  // proves that the entry was not carried out.
  RollBackAppendJournal(folder + "/sub");
  EXPECT_EQ(readFile("sub/input"), "x");
}

// A user's file that the run was about to make is removed only under the
// name noted, and only while it provably is the run's own: empty, or the
// very file that a "made" line names. Whatever another program made under
// the name, in any spelling, keeps every byte.
TEST_F(AppendJournalTest, RollBackRemovesOnlyAUsersFileThatTheRunMade) {
  // The run's own file, kept under another name too (a second link to it)
  // so that no other file can take its inode.
  writeFile("made.keep", "the run's day\r\n");
  const plat::FileStamp own = *plat::plainFileStampAsNamed("made.keep");
  const std::string made =
      "made " + std::to_string(own.device) + " " + std::to_string(own.inode) + " XQ000.stk";
  // The case with "0 xq000.stk" keeps even an empty file, because a sized line for the same name
  // in another case overrules "absent". In the written-to case the "made" line alone allows the
  // removal, by its inode.
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string file;   // what stands in the folder before the roll-back...
    std::string bytes;
    bool ours;          // ...or a link to made.keep
    bool removed;
  } const cases[] = {
      {"noted, made, nothing written", {"absent XQ000.stk"}, "XQ000.stk", "", false, true},
      {"another program's file in another spelling", {"absent XQ000.stk"}, "xq000.stk",
       "its day\r\n", false, false},
      {"another program's file under the very name", {"absent XQ000.stk"}, "XQ000.stk",
       "its day\r\n", false, false},
      {"found empty, its end noted", {"absent XQ000.stk", "0 xq000.stk"}, "xq000.stk", "",
       false, false},
      {"the file made and written to", {"absent XQ000.stk", made}, "XQ000.stk", "", true, true},
      {"another file in the made one's place", {"absent XQ000.stk", made}, "XQ000.stk",
       "its day\r\n", false, false},
      {"another spelling beside the made one", {"absent XQ000.stk", made}, "xq000.stk",
       "its day\r\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("cw1.txt", "daily");
    if (c.ours) {
      // A hard link shares the inode of made.keep, so it passes for the file the run made;
      // removing it leaves made.keep and its inode for the later cases.
      std::filesystem::create_hard_link("made.keep", c.file);
    } else {
      writeFile(c.file, c.bytes);
    }
    std::vector<std::string> note = {"Kelvanto append journal", "done when gone: cw1.txt"};
    note.insert(note.end(), c.lines.begin(), c.lines.end());
    note.push_back("end");
    writeFile(kAppendJournalName, Note(note));
    RollBackAppendJournal("");
    EXPECT_EQ(plat::fileExists(c.file), !c.removed);
    if (!c.removed) {
      EXPECT_EQ(readFile(c.file), c.bytes);
    }
    EXPECT_FALSE(plat::fileExists(kAppendJournalName));
    // Clears what a case left, since a hard link can't be made over an existing name; a file
    // already gone is no error here.
    std::filesystem::remove(c.file);
  }
}

TEST_F(AppendJournalTest, AFailedRollBackKeepsTheNoteForTheNextTry) {
  writeFile("BHP.csv", "history");
  writeFile("BHP.stk", "0123456789");
  BeginAppendJournal("", "BHP.csv", {"BHP.stk"});
  writeFile("BHP.stk", "0123456789 and a torn da");
  // With Write failing the cut itself fails. With Delete failing BHP.stk is already back at 10
  // bytes and only the note can't go, so the next try cuts to the same size again, which changes
  // nothing.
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
  // Delete is not among the failing operations, as the clean-up needs it while the hook is still
  // set. At Flush the note is already written and closed, yet it must go too.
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
