// The append journal: makes the appends of the history import and of the
// daily top-up safe against a kill or a power cut in the middle.
//
// Before such a run adds to any file, it notes in a small file in the working
// folder where each file it may change ends now (or that it does not exist
// yet), and flushes that note to the disk. If the run is cut short, the note
// is still there at the next start, import or top-up, and the roll-back cuts
// every file it names back to its noted end (removing those that did not
// exist) and removes the note: the files are exactly as they were, and the
// input, which is still in the folder, can be clicked again.
//
// The note also names the input whose removal completes the run (the
// history file, or the pending-lines file). Once that file is gone (or
// empty) the run got through, and a note left behind is only removed.
//
// The note "zj3.$$$" is a text file with CR LF lines:
//   Kelvanto append journal
//   done when gone: BHP.csv
//   1234 BHP.stk            (the file ended after 1234 bytes)
//   new BHP.stk.~new        (the program's own file, which did not exist)
//   absent XQ000.stk        (a user's file that did not exist, to be made)
//   made 2049 1234567 XQ000.stk  (made by the run: its device and inode)
//   end
// In each name a control character, character 127 and "%" stand as "%" and
// two hex digits ("cw%1A1.txt"), so that every line reads whole whatever
// bytes a name from elsewhere holds.
// A run that learns only on its way which files it will add to (the daily
// top-up learns its stock files from the pending lines its reader wrote)
// adds them to the note before those appends, each addition closed by an
// "end" line of its own. A user's file is removed only under the exact
// name noted, and only while it is empty (made, nothing written yet) or is
// still the file that a "made" line names: a file that another program
// made under that name, in any spelling, is never removed, only cut back
// to the end noted for it. Lines after the last "end" were cut while they
// were being written, before the appends they guard began; they are
// ignored, and a note with no "end" at all is only removed. The roll-back
// touches only plain names in the note's own folder, whatever the file
// holds, and only plain files: a note that is a symbolic link is removed
// unread, and a file of the note that is a link is left as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/held_append.h"

inline constexpr const char* kAppendJournalName = "zj3.$$$";

// Notes in `folder` (empty: the working folder) where each of `files` (names
// or paths of files in that folder) ends, and that the run is complete once
// `doneWhenGone` (a name in that folder) is gone; the note is on the disk
// when this returns. Raises plat::InOutError when it can't be written whole;
// nothing must be appended then. A note already there is replaced.
// `temporaries` are noted as new whether or not they exist now: the roll-back
// removes them.
void BeginAppendJournal(std::string_view folder, std::string_view doneWhenGone,
                        const std::vector<std::string>& files,
                        const std::vector<std::string>& temporaries = {});

// Adds `files` (names or paths of files in `folder`) to the note of the run
// begun in `folder`, with where each ends now, before the run appends to
// them; the addition is on the disk when this returns. Raises
// plat::InOutError when it can't be written whole: those appends must not
// begin then, and the run is rolled back.
void ExtendAppendJournal(std::string_view folder, const std::vector<std::string>& files);

// Where a file of the run ends as its writer found it on the file it holds
// open: `size` bytes, or nothing when it does not exist yet.
struct NotedEnd {
  std::string file;  // a name or path of a file in the note's folder
  std::optional<std::uint64_t> size;
  // With no size: a user's file (a stock file) that the run is about to
  // make, rather than one of the program's own. Another program may make
  // it first under that name, so the roll-back removes it, under its exact
  // name, only while it is empty or once a MadeFile proves it the run's.
  bool usersFile = false;
};

// A user's file that the run made itself, only where nothing stood under
// its name, noted before anything is written to it: the roll-back removes
// the file under that exact name only while it is still this one.
struct MadeFile {
  std::string file;  // a name or path of a file in the note's folder
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// ExtendAppendJournal for files whose ends the caller took from the files it
// holds open, so that none is looked up again, and for the files `made`:
// one addition, on the disk when this returns.
void ExtendAppendJournal(std::string_view folder, const std::vector<NotedEnd>& ends,
                         const std::vector<MadeFile>& made = {});

// Writes the changed `files` and `held` (those that exist; many at once,
// waiting for their own writes alone) and the folder's list of names out to
// the disk; call once the appends are done and before the input that
// completes the run is removed. The files of `held`, still open, are
// flushed through their descriptors and left open. Raises plat::InOutError.
void FlushAppendedFiles(std::string_view folder, const std::vector<std::string>& files,
                        const std::vector<plat::HeldAppend>& held = {});

// Removes the note once the run is complete. Raises plat::InOutError when it
// can't (the next roll-back then finds the input gone and only removes it).
void EndAppendJournal(std::string_view folder);

// Undoes the run that a note left in `folder` describes, when its input is
// still there, and removes the note; does nothing when there is no note.
// Raises plat::InOutError when a file can't be cut back or the note can't be
// removed: the note then stays for the next try.
void RollBackAppendJournal(std::string_view folder);

// RollBackAppendJournal after another failure, raising nothing: when even
// the roll-back fails, the note stays and the next start or click undoes
// the run.
void RollBackQuietly(std::string_view folder) noexcept;
