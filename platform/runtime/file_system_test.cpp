#include "platform/runtime/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/text_file.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

using FileSystemTest = testing::WorkingFolderTest;
using Names = std::vector<std::string>;

TEST_F(FileSystemTest, ResolveNamePrefersTheExactSpelling) {
  mkdir("sub", 0777);
  writeFile("KelvantoS.man", "");
  writeFile("data.txt", "");
  writeFile("DATA.txt", "");
  writeFile("sub/Inner.TXT", "");
  struct Case {
    const char* name;
    const char* onDisk;
  };
  // The folder part must exist for a look-up to find anything: "nofolder/x.txt" comes back as
  // given, while "sub/inner.txt" takes the spelling found inside "sub". For "Data.txt" no exact
  // name exists, and "DATA.txt" wins because 'A' sorts before 'a'.
  const Case cases[] = {
      {"Kelvantos.man", "KelvantoS.man"}, {"KELVANTOS.MAN", "KelvantoS.man"},
      {"data.txt", "data.txt"},           {"DATA.txt", "DATA.txt"},
      {"Data.txt", "DATA.txt"},           // several spellings: the first in byte order
      {"sub/inner.txt", "sub/Inner.TXT"}, {"missing.txt", "missing.txt"},
      {"nofolder/x.txt", "nofolder/x.txt"}, {"SUB", "sub"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveName(c.name), c.onDisk);
  }
}

// The names of a folder are remembered between look-ups; every change,
// the program's own or another's, shows at the next one.
TEST_F(FileSystemTest, ResolveNameFollowsEveryChangeOfTheFolder) {
  namespace fs = std::filesystem;
  writeFile("X.TXT", "");
  // The steps build on one another, so their order matters: each works on the files the earlier
  // ones left. A step with an empty change looks up a second name after the change before it, such
  // as the new name once the old one is seen to be gone.
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* name;
    const char* onDisk;
  } const steps[] = {
      {"first look", [] {}, "x.txt", "X.TXT"},
      {"own rename", [] { ASSERT_TRUE(renameFile("x.txt", "Y.txt")); }, "x.txt", "x.txt"},
      {"own rename, new name", [] {}, "y.TXT", "Y.txt"},
      {"own new file",
       [] {
         // Made through TextFile, the layer's own file code, whereas the steps marked as another's
         // change the folder through writeFile or std::filesystem.
         TextFile file;
         file.assign("New.Txt");
         file.rewrite();
         file.close();
       },
       "new.txt", "New.Txt"},
      {"own deletion", [] { ASSERT_TRUE(deleteFile("new.txt")); }, "NEW.TXT", "NEW.TXT"},
      // Another program's changes: a moment later, as they would come.
      {"another's new file", [] { writeFile("Ext.TXT", ""); }, "ext.txt", "Ext.TXT"},
      {"another's rename", [] { fs::rename("Ext.TXT", "Ren.txt"); }, "ext.txt", "ext.txt"},
      {"another's rename, new name", [] {}, "REN.TXT", "Ren.txt"},
      {"another's deletion", [] { fs::remove("Ren.txt"); }, "ren.txt", "ren.txt"},
      {"another spelling added", [] { writeFile("aa.txt", ""); }, "AA.TXT", "aa.txt"},
      {"a first spelling added", [] { writeFile("AA.txt", ""); }, "Aa.TXT", "AA.txt"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Moves the change to a later clock tick than the last look-up, so that the folder's
    // modification time can tell the two apart. The case without this gap has its own test below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    step.change();
    EXPECT_EQ(resolveName(step.name), step.onDisk);
  }
}

TEST_F(FileSystemTest, ExistenceTests) {
  mkdir("Folder", 0777);
  writeFile("File.txt", "");
  EXPECT_TRUE(fileExists("file.TXT"));
  EXPECT_FALSE(fileExists("Folder"));
  EXPECT_FALSE(fileExists("missing"));
  EXPECT_TRUE(directoryExists("folder"));
  EXPECT_FALSE(directoryExists("File.txt"));
  EXPECT_TRUE(directoryExists(folder));
}

// On a file system that keeps a folder's times in clock ticks (a memory
// file system; disk file systems on older kernels), another program's
// change within the tick of the last look-up leaves the folder looking
// unchanged: a remembered spelling that is gone is never given out.
TEST_F(FileSystemTest, ASpellingGoneWithinTheFoldersClockTickIsNotGiven) {
  namespace fs = std::filesystem;
  // A memory file system on Linux. Where it is missing, the test makes its folder in the working
  // folder instead.
  const fs::path memory = "/dev/shm";
  char pattern[] = "kelvanto-test-XXXXXX";
  std::string made =
      fs::is_directory(memory) ? (memory / pattern).string() : folder + "/" + pattern;
  // mkdtemp writes the name it chose over the X's, so it needs the string's own writable buffer,
  // and `made` holds the real path afterwards.
  ASSERT_NE(mkdtemp(made.data()), nullptr);
  // Removes the folder even when a failed ASSERT leaves the test early, since under /dev/shm it
  // lies outside the working folder. The error_code form keeps a failed removal from throwing out
  // of the destructor.
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{made};
  // Whether the removal falls within the tick of the look-up is a matter of timing, so the
  // sequence is repeated without any pause.
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE(attempt);
    std::ofstream(made + "/X.TXT").put('x');
    // This look-up is also what makes the spelling "X.TXT" known, so that the one after the
    // removal has something stale to give out.
    ASSERT_EQ(resolveName(made + "/x.txt"), made + "/X.TXT");
    fs::remove(made + "/X.TXT");
    EXPECT_EQ(resolveName(made + "/x.txt"), made + "/x.txt");
  }
}

// One look-up for what stands under a name, in any letter case: the kind
// (a link never followed) and, for a file, its name on the disk and stamp.
TEST_F(FileSystemTest, WhatStandsUnderAName) {
  mkdir("Folder", 0777);
  writeFile("File.txt", "12345");
  ASSERT_EQ(symlink("File.txt", "ToFile"), 0);
  ASSERT_EQ(symlink("nowhere", "Dangling"), 0);
  ASSERT_EQ(mkfifo("Pipe", 0666), 0);
  struct Case {
    const char* name;
    EntryKind kind;
    const char* existingFile;  // nullptr: none
    bool taken;                // something stands under the name as written
  };
  const Case cases[] = {
      {"File.txt", EntryKind::PlainFile, "File.txt", true},
      {"FILE.TXT", EntryKind::PlainFile, "File.txt", false},
      {"folder", EntryKind::Folder, nullptr, false},
      {"Folder", EntryKind::Folder, nullptr, true},
      {"tofile", EntryKind::Link, "ToFile", false},
      {"Dangling", EntryKind::Link, nullptr, true},
      {"pipe", EntryKind::Other, "Pipe", false},
      {"Pipe", EntryKind::Other, "Pipe", true},
      {"missing.txt", EntryKind::None, nullptr, false},
      {"nofolder/x.txt", EntryKind::None, nullptr, false},
      {"File.txt/x.txt", EntryKind::None, nullptr, true},
      {"", EntryKind::None, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entryKind(c.name), c.kind);
    EXPECT_EQ(nameTaken(c.name), c.taken);
    FileStamp stamp;
    const std::optional<std::string> found = existingFileName(c.name, &stamp);
    EXPECT_EQ(found.value_or("(none)"), c.existingFile ? c.existingFile : "(none)");
    if (found) {
      EXPECT_EQ(stamp, fileStamp(*found).value());
    }
  }
  EXPECT_EQ(fileStamp("file.txt")->size, 5u);
}

TEST_F(FileSystemTest, RenameNeverReplacesAnExistingFile) {
  writeFile("a.txt", "a");
  writeFile("B.bak", "b");
  EXPECT_FALSE(renameFile("a.txt", "b.bak"));  // target exists in another spelling
  EXPECT_FALSE(renameFile("missing", "c.txt"));
  EXPECT_TRUE(renameFile("A.TXT", "c.txt"));   // source found regardless of case
  EXPECT_EQ(readFile("c.txt"), "a");
  EXPECT_FALSE(fileExists("a.txt"));
  EXPECT_TRUE(renameFile("c.txt", "C.txt"));   // a change of case only
  // Only a listing shows the spelling on disk; fileExists would accept "c.txt" and "C.txt" alike.
  EXPECT_EQ(listFiles("", "*"), (Names{"B.bak", "C.txt"}));
}

// A rename to a free name takes both names as written and replaces
// nothing, not even a link to nowhere; the look-up of names knows the new one.
TEST_F(FileSystemTest, ARenameToAFreeNameReplacesNothing) {
  writeFile("a.tmp", "a");
  writeFile("taken.stk", "t");
  std::filesystem::create_symlink("nowhere", "link.stk");
  EXPECT_FALSE(renameToFreeName("a.tmp", "taken.stk"));
  EXPECT_FALSE(renameToFreeName("a.tmp", "link.stk"));
  EXPECT_FALSE(renameToFreeName("A.TMP", "free.stk"));  // no other spelling is looked for
  EXPECT_EQ(readFile("taken.stk"), "t");
  EXPECT_TRUE(renameToFreeName("a.tmp", "free.stk"));
  EXPECT_EQ(readFile("free.stk"), "a");
  EXPECT_EQ(resolveName("FREE.stk"), "free.stk");
  EXPECT_FALSE(fileExists("a.tmp"));
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Rename) throw InOutError(kAccessDenied);
  });
  EXPECT_FALSE(renameToFreeName("free.stk", "other.stk"));
  setFileFaultHook({});
  EXPECT_EQ(readFile("free.stk"), "a");
}

TEST_F(FileSystemTest, ReplaceFileTakesTheTargetsPlaceWhateverItsCase) {
  writeFile("new.tmp", "new");
  writeFile("Kelvanto.res", "old");
  EXPECT_TRUE(replaceFile("new.tmp", "kelvanto.res"));
  // One file is left, under the old target's spelling and not the one passed in, so no second
  // "kelvanto.res" appears beside it.
  EXPECT_EQ(listFiles("", "*"), Names{"Kelvanto.res"});
  EXPECT_EQ(readFile("Kelvanto.res"), "new");
  EXPECT_FALSE(replaceFile("missing", "Kelvanto.res"));
  writeFile("new.tmp", "newer");
  // Fails only the rename. replaceFile must turn the exception into false and leave the old
  // content in place, which the last check reads back.
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Rename) throw InOutError(5);
  });
  EXPECT_FALSE(replaceFile("new.tmp", "Kelvanto.res"));
  setFileFaultHook({});
  EXPECT_EQ(readFile("Kelvanto.res"), "new");
}

TEST_F(FileSystemTest, ChangeFileExtensionLooksOnlyAtTheFileName) {
  struct Case {
    std::string name, extension, expected;
  };
  // "a.b.csv" loses only what follows its last dot, and the dot in "dir.d/BHP" belongs to the
  // folder, so the extension is added there.
  const Case cases[] = {
      {"Kelvanto.res", ".tem", "Kelvanto.tem"}, {"BHP", ".x", "BHP.x"},
      {"a.b.csv", ".x", "a.b.x"},               {"dir.d/BHP", ".x", "dir.d/BHP.x"},
      {"/w/BHP.csv", ".x", "/w/BHP.x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(changeFileExtension(c.name, c.extension), c.expected);
  }
}

TEST_F(FileSystemTest, DeleteFile) {
  writeFile("Old.bak", "x");
  mkdir("dir", 0777);
  EXPECT_TRUE(deleteFile("old.BAK"));
  EXPECT_FALSE(fileExists("Old.bak"));
  EXPECT_FALSE(deleteFile("old.bak"));
  EXPECT_FALSE(deleteFile("dir"));
  EXPECT_TRUE(directoryExists("dir"));
}

TEST_F(FileSystemTest, InjectedFaultsMakeRenameAndDeleteReportFailure) {
  writeFile("Keep.txt", "x");
  std::vector<std::pair<FileOp, std::string>> seen;
  // The hook notes the call before it throws. It holds `seen` by reference, so it must be removed
  // before that vector goes away.
  setFileFaultHook([&](FileOp op, const std::string& path) {
    seen.emplace_back(op, path);
    throw InOutError(5);
  });
  EXPECT_FALSE(renameFile("keep.txt", "other.txt"));
  EXPECT_FALSE(deleteFile("keep.txt"));
  setFileFaultHook({});
  // One call for each operation, with the spelling on disk and not the "keep.txt" asked for. A
  // rename reports its source, not its target.
  EXPECT_EQ(seen, (std::vector<std::pair<FileOp, std::string>>{{FileOp::Rename, "Keep.txt"},
                                                              {FileOp::Delete, "Keep.txt"}}));
  EXPECT_EQ(listFiles("", "*"), Names{"Keep.txt"});
}

TEST_F(FileSystemTest, ModificationTime) {
  writeFile("Daily.txt", "x");
  // The access time comes first, then the modification time; they differ so that taking the wrong
  // one would show.
  const utimbuf times{1000000000, 1100000000};
  ASSERT_EQ(utime("Daily.txt", &times), 0);
  EXPECT_EQ(fileModificationTime("daily.txt"), std::optional<std::time_t>(1100000000));
  EXPECT_EQ(fileModificationTime("missing.txt"), std::nullopt);
}

TEST_F(FileSystemTest, MatchesMask) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // A mask must cover the whole name, so "*.csv" refuses "BHP.csv.bak". With "R*.*" the ending
  // ".*" may stand for nothing, which leaves "R*" to match "README"; "X*.*" still fails on its
  // first letter. The ending ".#" has no such freedom, so "BHP" does not match "*.#".
  const Case cases[] = {
      {"BHP.CSV", "*.csv", true},     {"bhp.csv", "*.CSV", true},    {"BHP.csv.bak", "*.csv", false},
      {"CW0412.txt", "C*.txt", true}, {"XW0412.txt", "C*.txt", false}, {"a.stk", "?.stk", true},
      {"ab.stk", "?.stk", false},     {"anything", "*", true},       {"a.b.c", "*.*", true},
      {"README", "*.*", true},        {"README", "R*.*", true},      {"README", "X*.*", false},
      {"x.#", "*.#", true},           {"BHP.csv", "*.#", false},     {"BHP", "*.#", false},
      {"", "*", true},                {"aXbXc", "a*b*c", true},      {"abc", "a*b*c*d", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(matchesMask(c.name, c.mask), c.matches);
  }
}

TEST_F(FileSystemTest, ListFiles) {
  for (const char* name : {"BHP.CSV", "anz.csv", "Cba.Csv", "notes.txt", ".hidden.csv"}) writeFile(name, "");
  mkdir("folder.csv", 0777);
  mkdir("sub", 0777);
  writeFile("sub/z.csv", "");
  // A link counts as what it leads to; a pipe is no file.
  ASSERT_EQ(symlink("anz.csv", "link.csv"), 0);
  ASSERT_EQ(symlink("sub", "linked-folder.csv"), 0);
  ASSERT_EQ(symlink("gone", "dangling.csv"), 0);
  ASSERT_EQ(mkfifo("pipe.csv", 0666), 0);
  // Plain byte order would put "BHP.CSV" and "Cba.Csv" ahead of "anz.csv", so this order proves
  // that letter case is ignored in sorting.
  EXPECT_EQ(listFiles("", "*.csv"), (Names{"anz.csv", "BHP.CSV", "Cba.Csv", "link.csv"}));
  for (const char* name : {"link.csv", "linked-folder.csv", "dangling.csv", "pipe.csv"}) {
    // Takes away the link itself, not the folder it leads to: "sub" is still listed below.
    unlink(name);
  }
  EXPECT_EQ(listFiles(folder, "*.csv"), (Names{"anz.csv", "BHP.CSV", "Cba.Csv"}));
  EXPECT_EQ(listFiles("sub", "*.CSV"), Names{"z.csv"});
  EXPECT_EQ(listFiles("", "*.#"), Names{});
  EXPECT_EQ(listFiles("missing", "*"), Names{});
}

TEST_F(FileSystemTest, ListAllNamesGivesEveryEntryOfAnyKind) {
  for (const char* name : {"BHP.CSV", ".hidden"}) writeFile(name, "");
  mkdir("sub", 0777);
  writeFile("sub/z.csv", "");
  ASSERT_EQ(symlink("gone", "dangling.stk"), 0);
  ASSERT_EQ(mkfifo("pipe", 0666), 0);
  for (const std::string& where : {std::string(), folder, folder + "/"}) {
    std::optional<Names> names = listAllNames(where);
    ASSERT_TRUE(names) << where;
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (Names{".hidden", "BHP.CSV", "dangling.stk", "pipe", "sub"})) << where;
  }
  EXPECT_EQ(listAllNames("sub"), Names{"z.csv"});
  EXPECT_FALSE(listAllNames("missing"));
  EXPECT_FALSE(listAllNames("BHP.CSV"));
}

TEST_F(FileSystemTest, Paths) {
  EXPECT_EQ(joinPath("", "a.txt"), "a.txt");
  EXPECT_EQ(joinPath("/x", "a.txt"), "/x/a.txt");
  EXPECT_EQ(joinPath("/x/", "a.txt"), "/x/a.txt");
  EXPECT_EQ(currentFolder(), std::filesystem::current_path().string());
  const std::string program = programFolder();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program[0], '/');
  EXPECT_NE(program.back(), '/');
  EXPECT_TRUE(directoryExists(program));
}

TEST_F(FileSystemTest, CreateDirectoryMakesOnlyTheLastLevel) {
  EXPECT_TRUE(createDirectory("new"));
  EXPECT_TRUE(directoryExists("new"));
  EXPECT_FALSE(createDirectory("new"));              // exists already
  EXPECT_FALSE(createDirectory("missing/deeper"));   // parent missing
  EXPECT_FALSE(directoryExists("missing"));
  // The hook runs before the folder is made, so a refused creation must leave nothing behind.
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::MakeFolder) throw InOutError(kAccessDenied);
  });
  EXPECT_FALSE(createDirectory("refused"));
  setFileFaultHook({});
  EXPECT_FALSE(directoryExists("refused"));
}

TEST_F(FileSystemTest, HomeFolderFollowsHome) {
  const char* saved = std::getenv("HOME");
  // Copied at once, because the setenv calls below may invalidate the pointer that getenv
  // returned.
  const std::string previous = saved ? saved : "";
  setenv("HOME", (folder + "/").c_str(), 1);
  EXPECT_EQ(homeFolder(), folder);
  setenv("HOME", "/", 1);
  // The root keeps its separator, as the name would be empty without it.
  EXPECT_EQ(homeFolder(), "/");
  setenv("HOME", previous.c_str(), 1);
}

TEST_F(FileSystemTest, MakeExecutableAddsExecuteWhereReadIsAllowed) {
  writeFile("Prog.exe", "x");
  // Sets the mode outright, so the result does not hang on the umask.
  chmod("Prog.exe", 0640);
  EXPECT_TRUE(makeExecutable("prog.EXE"));
  struct stat info;
  ASSERT_EQ(stat("Prog.exe", &info), 0);
  // 0640 lets owner and group read, so those two gain execute and others gain nothing: 0750. The
  // mask drops the file type bits from st_mode.
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_FALSE(makeExecutable("missing"));
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// The flush of a run's own files: every file and folder is flushed, their
// bytes untouched, a file gone since is passed over, and the whole flush is
// one step for the fault seam, whose failure it reports.
TEST_F(FileSystemTest, FlushingARunsOwnFilesIsOneStepThatCanFail) {
  std::filesystem::create_directory("other");
  const std::vector<std::string> names = {"A.stk", "b.stk", "other/C.stk", "GONE.stk"};
  for (std::size_t i = 0; i + 1 < names.size(); ++i) writeFile(names[i], "day " + names[i] + "\r\n");
  // Found in any letter case, as every other name of the layer.
  const std::vector<std::string> asked = {"a.STK", "b.stk", "other/C.stk", "GONE.stk"};
  EXPECT_TRUE(flushFilesToDisk(asked));
  EXPECT_TRUE(flushFilesToDisk({}));
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    EXPECT_EQ(readFile(names[i]), "day " + names[i] + "\r\n");
  }
  EXPECT_EQ(testing::CountFileOperations([&] { EXPECT_TRUE(flushFilesToDisk(asked)); }), 1);
  bool flushed = true;
  const int runs = testing::ForEachFailingOperation(
      [] {}, [&] { flushed = flushFilesToDisk(asked); },
      [&](const testing::FaultRun& run) {
        if (run.met) {
          EXPECT_EQ(run.op, FileOp::Flush);
          EXPECT_FALSE(flushed);
        } else {
          EXPECT_TRUE(flushed);
        }
      });
  EXPECT_EQ(runs, 2);
}

// Files the writer holds open are flushed through their descriptors, never
// looked up again (one renamed meanwhile is still flushed, and nothing is
// made under its old name), and stay open for the writer; the others are
// flushed by name as before. Still one step for the fault seam.
TEST_F(FileSystemTest, FlushingHeldFilesUsesTheirDescriptorsAndLeavesThemOpen) {
  writeFile("A.stk", "day A\r\n");
  writeFile("B.stk", "day B\r\n");
  const int held = ::open("A.stk", O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::write(held, "day 2\r\n", 7), 7);
  ASSERT_EQ(::rename("A.stk", "moved.stk"), 0);
  const std::vector<FileToFlush> files = {{"A.stk", held}, {"b.STK"}, {"GONE.stk"}};
  EXPECT_TRUE(flushOpenFilesToDisk(files));
  EXPECT_FALSE(fileExists("A.stk"));
  EXPECT_NE(::fcntl(held, F_GETFD), -1) << "the held file was closed";
  EXPECT_EQ(readFile("moved.stk"), "day A\r\nday 2\r\n");
  EXPECT_EQ(readFile("B.stk"), "day B\r\n");
  EXPECT_EQ(testing::CountFileOperations([&] { EXPECT_TRUE(flushOpenFilesToDisk(files)); }), 1);
  bool flushed = true;
  const int runs = testing::ForEachFailingOperation(
      [] {}, [&] { flushed = flushOpenFilesToDisk(files); },
      [&](const testing::FaultRun& run) {
        EXPECT_EQ(flushed, !run.met);
        EXPECT_NE(::fcntl(held, F_GETFD), -1) << "a failed flush closed the held file";
      });
  EXPECT_EQ(runs, 2);
  ::close(held);
}

// More files than the process may hold open at once (a whole market where
// the system allows a thousand open files) are flushed a group at a time,
// beside the ones the writer holds, and none is left open.
TEST_F(FileSystemTest, FlushingMoreFilesThanMayBeOpenAtOnce) {
  constexpr int kFiles = 300;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    names.push_back("S" + std::to_string(i) + ".stk");
    writeFile(names.back(), "day\r\n");
  }
  const int held = ::open(names.front().c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(held, 0);
  std::vector<FileToFlush> files = {{names.front(), held}};
  for (int i = 1; i < kFiles; ++i) files.push_back({names[i]});
  const auto openFiles = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
  };
  const auto before = openFiles();
  rlimit limit;
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit lowered = limit;
  lowered.rlim_cur = static_cast<rlim_t>(before + 40);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const bool flushedNamed = flushFilesToDisk(names);
  const bool flushedHeld = flushOpenFilesToDisk(files);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  EXPECT_TRUE(flushedNamed);
  EXPECT_TRUE(flushedHeld);
  EXPECT_EQ(openFiles(), before);
  EXPECT_NE(::fcntl(held, F_GETFD), -1) << "the held file was closed";
  ::close(held);
}

}  // namespace
}  // namespace plat
