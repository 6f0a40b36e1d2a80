#include "platform/runtime/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file_fixture.h"
#include "platform/testing/fault_injection.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

class SaveFileTest : public testing::WorkingFolderTest,
                     public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    if (!GetParam()) withoutUnnamed_ = std::make_unique<testing::WithoutUnnamedFiles>();
  }
  void TearDown() override {
    withoutUnnamed_.reset();
    WorkingFolderTest::TearDown();
  }
  // The text of the error `action` raises; empty when none.
  template <typename Action>
  static std::string errorText(Action&& action) {
    try {
      action();
    } catch (const InOutError& error) {
      return error.what();
    }
    return {};
  }

 private:
  std::unique_ptr<testing::WithoutUnnamedFiles> withoutUnnamed_;
};

// A file saved under exact names takes its name only at commit, whole, and
// never the place of what stands under that name meanwhile; discarded
// before, it leaves nothing.
TEST_P(SaveFileTest, AFileIsNamedWholeOrNotAtAll) {
  const SaveOptions exact{.scratchName = "zs1.$$$", .exactNames = true};
  SaveFile file;
  file.open("A.stk", exact);
  file.write(std::string(100000, 'x'));
  EXPECT_FALSE(fileExists("A.stk"));
  file.writeLine("end");
  file.commit({.replace = false, .flush = false});
  EXPECT_EQ(readFile("A.stk"), std::string(100000, 'x') + "end\r\n");
  EXPECT_EQ(resolveName("a.STK"), "A.stk");

  file.open("A.stk", exact);
  file.write("second");
  // Refused as a rename is refused; without unnamed files the name that
  // could not be given is the scratch file's.
  EXPECT_EQ(errorText([&] { file.commit({.replace = false, .flush = true}); }),
            GetParam() ? "File access denied: A.stk" : "File access denied: zs1.$$$");
  EXPECT_EQ(readFile("A.stk").size(), 100005u);

  file.open("B.stk", exact);
  file.write("never named");
  file.discard();
  file.open("C.stk", exact);
  file.write("dropped with the object");
  EXPECT_EQ(listFiles("", "*").size(), GetParam() ? 1u : 2u);
}

TEST_P(SaveFileTest, EndsWithNothingButTheTargetEitherWay) {
  {
    SaveFile file;
    file.open("C.stk", {.scratchName = "zs1.$$$", .exactNames = true});
    file.write("dropped with the object");
  }
  EXPECT_TRUE(listFiles("", "*").empty());
}

// A replacing save, under exact names or found in any letter case, leaves
// the old file or the new one, never part of either, whichever file
// operation fails; nothing else stays behind.
TEST_P(SaveFileTest, AFailedReplacingSaveLeavesTheOldFile) {
  struct Case {
    const char* what;
    std::string given;
    SaveOptions options;
  };
  const Case cases[] = {
      {"found in any letter case", "NOTES.swl", {}},
      {"under exact names", "notes.swl", {.scratchName = "zs2.$$$", .exactNames = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool noted = false;
    const int runs = testing::ForEachFailingOperation(
        [&] {
          for (const std::string& name : listFiles("", "*")) deleteFile(name);
          writeFile("notes.swl", "old\r\n");
          noted = false;
        },
        [&] {
          SaveFile file;
          file.open(c.given, c.options);
          file.writeLine(std::string(70000, 'n'));
          file.commit({.replace = true, .flush = true}, [&] { noted = true; });
        },
        [&](const testing::FaultRun& run) {
          SCOPED_TRACE(run.describe());
          const std::string now = readFile("notes.swl");
          EXPECT_TRUE(now == "old\r\n" || now == std::string(70000, 'n') + "\r\n") << now.size();
          EXPECT_EQ(run.raised, now == "old\r\n");
          // The caller's note is made only once the file is whole.
          if (now != "old\r\n") {
            EXPECT_TRUE(noted);
          }
          EXPECT_EQ(listFiles("", "*"), std::vector<std::string>{"notes.swl"});
        });
    EXPECT_GT(runs, 3);
  }
}

// A new file's name, flushed, is refused where any spelling of it stands,
// unless the caller vouched for the exact name.
TEST_P(SaveFileTest, ANewNameIsNeverTakenFromAnotherSpelling) {
  writeFile("BHP.STK", "stored\r\n");
  SaveFile file;
  file.open("BHP.stk", {.scratchName = "zs1.$$$"});
  file.writeLine("new");
  EXPECT_EQ(errorText([&] { file.commit({.replace = false, .flush = true}); }),
            "File access denied: zs1.$$$");
  EXPECT_EQ(listFiles("", "*"), std::vector<std::string>{"BHP.STK"});
  EXPECT_EQ(readFile("BHP.STK"), "stored\r\n");

  file.open("NAB.stk", {.scratchName = "zs1.$$$"});
  file.writeLine("new");
  file.commit({.replace = false, .flush = true});
  EXPECT_EQ(readFile("NAB.stk"), "new\r\n");
}

// A replacing save names the file saved, not the new file beside it.
TEST_F(TextFileTest, AReplacingSaveNamesTheFileSaved) {
  mkdir("folder", 0777);
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Write) throw InOutError(kDiskFull);
  });
  try {
    writeLinesReplacing("folder/notes.swl", {"x"});
    ADD_FAILURE() << "no error raised";
  } catch (const InOutError& error) {
    EXPECT_STREQ(error.what(), "Disk full: notes.swl");
  }
  setFileFaultHook({});
}

TEST_F(TextFileTest, WriteLinesReplacingKeepsTheOldFileWhenAWriteFails) {
  writeFile("notes.swl", "old\r\n");
  writeLinesReplacing("NOTES.swl", {"a", "", "b"});
  EXPECT_EQ(readFile("notes.swl"), "a\r\n\r\nb\r\n");
  for (FileOp failing : {FileOp::Create, FileOp::Write, FileOp::Close, FileOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    setFileFaultHook([failing](FileOp op, const std::string&) {
      if (op == failing) throw InOutError(101);
    });
    EXPECT_THROW(writeLinesReplacing("notes.swl", {"lost"}), InOutError);
    setFileFaultHook({});
    EXPECT_EQ(readFile("notes.swl"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(listFiles("", "*"), std::vector<std::string>{"notes.swl"});
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutUnnamedFiles, SaveFileTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Unnamed" : "Named");
                         });

}  // namespace
}  // namespace plat
