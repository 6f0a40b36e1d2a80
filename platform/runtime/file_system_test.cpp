#include "platform/runtime/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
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

TEST_F(FileSystemTest, RenameNeverReplacesAnExistingFile) {
  writeFile("a.txt", "a");
  writeFile("B.bak", "b");
  EXPECT_FALSE(renameFile("a.txt", "b.bak"));  // target exists in another spelling
  EXPECT_FALSE(renameFile("missing", "c.txt"));
  EXPECT_TRUE(renameFile("A.TXT", "c.txt"));   // source found regardless of case
  EXPECT_EQ(readFile("c.txt"), "a");
  EXPECT_FALSE(fileExists("a.txt"));
  EXPECT_TRUE(renameFile("c.txt", "C.txt"));   // a change of case only
  EXPECT_EQ(listFiles("", "*"), (Names{"B.bak", "C.txt"}));
}

TEST_F(FileSystemTest, ReplaceFileTakesTheTargetsPlaceWhateverItsCase) {
  writeFile("new.tmp", "new");
  writeFile("Kelvanto.res", "old");
  EXPECT_TRUE(replaceFile("new.tmp", "kelvanto.res"));
  EXPECT_EQ(listFiles("", "*"), Names{"Kelvanto.res"});
  EXPECT_EQ(readFile("Kelvanto.res"), "new");
  EXPECT_FALSE(replaceFile("missing", "Kelvanto.res"));
  writeFile("new.tmp", "newer");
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
  setFileFaultHook([&](FileOp op, const std::string& path) {
    seen.emplace_back(op, path);
    throw InOutError(5);
  });
  EXPECT_FALSE(renameFile("keep.txt", "other.txt"));
  EXPECT_FALSE(deleteFile("keep.txt"));
  setFileFaultHook({});
  EXPECT_EQ(seen, (std::vector<std::pair<FileOp, std::string>>{{FileOp::Rename, "Keep.txt"},
                                                              {FileOp::Delete, "Keep.txt"}}));
  EXPECT_EQ(listFiles("", "*"), Names{"Keep.txt"});
}

TEST_F(FileSystemTest, ModificationTime) {
  writeFile("Daily.txt", "x");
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
  EXPECT_EQ(listFiles("", "*.csv"), (Names{"anz.csv", "BHP.CSV", "Cba.Csv"}));
  EXPECT_EQ(listFiles(folder, "*.csv"), (Names{"anz.csv", "BHP.CSV", "Cba.Csv"}));
  EXPECT_EQ(listFiles("sub", "*.CSV"), Names{"z.csv"});
  EXPECT_EQ(listFiles("", "*.#"), Names{});
  EXPECT_EQ(listFiles("missing", "*"), Names{});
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
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::MakeFolder) throw InOutError(kAccessDenied);
  });
  EXPECT_FALSE(createDirectory("refused"));
  setFileFaultHook({});
  EXPECT_FALSE(directoryExists("refused"));
}

TEST_F(FileSystemTest, HomeFolderFollowsHome) {
  const char* saved = std::getenv("HOME");
  const std::string previous = saved ? saved : "";
  setenv("HOME", (folder + "/").c_str(), 1);
  EXPECT_EQ(homeFolder(), folder);
  setenv("HOME", "/", 1);
  EXPECT_EQ(homeFolder(), "/");
  setenv("HOME", previous.c_str(), 1);
}

TEST_F(FileSystemTest, MakeExecutableAddsExecuteWhereReadIsAllowed) {
  writeFile("Prog.exe", "x");
  chmod("Prog.exe", 0640);
  EXPECT_TRUE(makeExecutable("prog.EXE"));
  struct stat info;
  ASSERT_EQ(stat("Prog.exe", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_FALSE(makeExecutable("missing"));
}

}  // namespace
}  // namespace plat
