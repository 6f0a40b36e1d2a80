/*
 * Runs CopyFileBlocks on real files in the fixture's working folder and judges it by what is left
 * there. A test writes a source, perhaps an older destination, makes the copy, then compares
 * bytes, times, shown messages or the raised error code. Comparing the complete folder listing
 * also proves that the unfinished ".~new" file is gone. Failures come from a hook on file
 * operations, which throws when both the operation and the path match.
 */
#include "installer/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

using plat::FileOp;
using plat::InOutError;

class FileCopyTest : public plat::testing::WorkingFolderTest {
 protected:
  // 31 and 256 share no factor, so 256 bytes in a row hold each byte value once, among them NUL,
  // CR, LF and 26; a copy that treated its input as text would show. With seed 7 the bytes start
  // 7, 38, 69, and byte 9 wraps: 286 % 256 = 30.
  static std::string bytes(std::size_t size, int seed) {
    std::string text;
    for (std::size_t i = 0; i < size; ++i) text += static_cast<char>((i * 31 + seed) % 256);
    return text;
  }
  static std::vector<std::string> names() { return plat::listFiles("", "*"); }
};

TEST_F(FileCopyTest, CopiesByteForByteAndReplacesAnOlderCopy) {
  struct Case {
    std::size_t size;
    const char* existing;  // an older copy in the destination, or nullptr
  };
  // The sizes sit around the 2048-byte block. With 0 the copy loop is not entered and creating the
  // file must suffice; 2048 is one full block followed by an empty read; 5000 is 2048 + 2048 +
  // 904.
  const Case cases[] = {{0, nullptr}, {2048, nullptr}, {5000, "older and longer text"},
                        {1, "x"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string content = bytes(c.size, 7);
    writeFile("in.bin", content);
    if (c.existing) writeFile("out.bin", c.existing);
    EXPECT_TRUE(CopyFileBlocks("in.bin", "out.bin"));
    EXPECT_EQ(readFile("out.bin"), content);
    EXPECT_EQ(names(), (std::vector<std::string>{"in.bin", "out.bin"}));
    // Without this the next case would find a destination even where `existing` is nullptr.
    plat::deleteFile("out.bin");
  }
  EXPECT_TRUE(messages().empty());
}

TEST_F(FileCopyTest, TheCopyKeepsItsSourcesModificationTime) {
  namespace fs = std::filesystem;
  // A sample daily price file of 3 June 2024 must not become one of the day
  // it was installed; nor may the time lose its fraction of a second.
  struct Case {
    const char* name;
    std::time_t when;
    std::chrono::nanoseconds fraction;
    bool olderCopy;  // a copy of the destination's name is there already
  };
  const Case cases[] = {
      {"a sample day", localNoon(2024, 6, 3), std::chrono::nanoseconds(0), false},
      {"a fraction of a second", localNoon(2001, 10, 5), std::chrono::nanoseconds(123456789),
       true},
      {"a day before 1970", localNoon(1969, 7, 20), std::chrono::nanoseconds(0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("ct.tx_", bytes(3000, 5));
    if (c.olderCopy) writeFile("ct.txt", "today's copy");
    // A time_t holds whole seconds, so the fraction is added after the conversion. The file clock
    // may count from another epoch than the system clock, hence from_sys.
    const fs::file_time_type when =
        fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(c.when)) +
        c.fraction;
    // Set after the writing, which itself stamps the file with the present time.
    fs::last_write_time("ct.tx_", when);
    ASSERT_TRUE(CopyFileBlocks("ct.tx_", "ct.txt"));
    EXPECT_EQ(fs::last_write_time("ct.txt"), when);
    EXPECT_EQ(readFile("ct.txt"), bytes(3000, 5));
    plat::deleteFile("ct.txt");
  }
}

// The names differ only in the case of one letter. The copy resolves the requested name to the
// file already there, so the new bytes go under the old spelling and no second manual appears.
TEST_F(FileCopyTest, ReplacesTheCopyUnderTheSpellingItHas) {
  writeFile("KelvantoS.ma_", "new manual");
  writeFile("Kelvantos.man", "old manual");
  EXPECT_TRUE(CopyFileBlocks("KelvantoS.ma_", "KelvantoS.man"));
  EXPECT_EQ(names(), (std::vector<std::string>{"KelvantoS.ma_", "Kelvantos.man"}));
  EXPECT_EQ(readFile("Kelvantos.man"), "new manual");
}

// Works because the bytes go to a separate file first; opening the destination for writing
// directly would empty the source before it was read.
TEST_F(FileCopyTest, ACopyOntoItselfKeepsTheFile) {
  writeFile("file_id.diz", bytes(3000, 1));
  EXPECT_TRUE(CopyFileBlocks("file_id.diz", "file_id.diz"));
  EXPECT_EQ(readFile("file_id.diz"), bytes(3000, 1));
}

// Covers a file that exists but is refused and one whose folder is missing. The source is opened
// before the copy is created, so neither leaves a copy.bin.
TEST_F(FileCopyTest, AnUnopenableSourceIsReportedAndNothingWritten) {
  writeFile("locked.bin", "x");
  plat::setFileFaultHook([](FileOp op, const std::string& path) {
    if (op == FileOp::OpenRead && path.find("locked") != std::string::npos) {
      throw InOutError(plat::kAccessDenied);
    }
  });
  EXPECT_FALSE(CopyFileBlocks("locked.bin", "copy.bin"));
  EXPECT_FALSE(CopyFileBlocks("sub/gone.bin", "copy.bin"));
  EXPECT_EQ(messages(), (std::vector<std::string>{"The File locked.bin not founf.",
                                                  "The File sub/gone.bin not founf."}));
  EXPECT_FALSE(plat::fileExists("copy.bin"));
}

// The 6000-byte source takes three blocks, and the older copy must survive whichever step fails.
TEST_F(FileCopyTest, FailuresRaiseAndLeaveTheOlderCopyAndNoRemnant) {
  struct Case {
    const char* name;
    FileOp op;     // the operation that fails
    int injected;  // the error the seam raises
    int raised;    // the error the copy raises
  };
  const Case cases[] = {
      {"full disk", FileOp::Write, plat::kDiskFull, plat::kDiskFull},
      {"write refused", FileOp::Write, plat::kAccessDenied, plat::kAccessDenied},
      {"create refused", FileOp::Create, plat::kAccessDenied, plat::kAccessDenied},
      {"close fails", FileOp::Close, plat::kDiskFull, plat::kDiskFull},
      {"rename refused", FileOp::Rename, plat::kAccessDenied, plat::kAccessDenied},
  };
  writeFile("in.bin", bytes(6000, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("out.bin", "older copy");
    // The copy is written as "out.bin.~new", which also contains "out.bin", so the hook hits the
    // unfinished file as well as the final name and spares in.bin.
    plat::setFileFaultHook([&](FileOp op, const std::string& path) {
      if (op == c.op && path.find("out.bin") != std::string::npos) throw InOutError(c.injected);
    });
    try {
      CopyFileBlocks("in.bin", "out.bin");
      ADD_FAILURE() << "no error";
    } catch (const InOutError& error) {
      EXPECT_EQ(error.code(), c.raised);
    }
    // The hook refers to this round's case, so it goes before the folder is examined and the next
    // round begins.
    plat::setFileFaultHook({});
    EXPECT_EQ(readFile("out.bin"), "older copy");
    EXPECT_EQ(names(), (std::vector<std::string>{"in.bin", "out.bin"}));
  }
}

// Creating the unfinished copy is what fails here, before there is anything to remove, and the
// error reaches the caller with its code unchanged.
TEST_F(FileCopyTest, AMissingDestinationFolderRaisesPathNotFound) {
  writeFile("in.bin", "x");
  try {
    CopyFileBlocks("in.bin", "nofolder/out.bin");
    ADD_FAILURE() << "no error";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.code(), plat::kPathNotFound);
  }
}

}  // namespace
