/*
 * Exercises BlockFile on real files in a working folder: a whole copy, the error codes of failed
 * opens, a full disk and use in the wrong mode. Write faults are raised through the file fault
 * hook, so no disk has to fill up.
 */
#include "platform/runtime/block_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

using BlockFileTest = testing::WorkingFolderTest;

TEST_F(BlockFileTest, CopiesEveryByteUnchanged) {
  std::string bytes;
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7 % 256);  // CR, LF, 0, 26...
  writeFile("Source.bin", bytes);
  BlockFile in, out;
  in.assign("source.BIN");  // found regardless of letter case
  in.reset();
  out.assign("copy.bin");
  out.rewrite();
  char buffer[2048];
  std::size_t reads = 0;
  // 5000 bytes arrive as 2048, 2048 and 904; the fourth read returns 0 and ends the loop.
  while (std::size_t got = in.blockRead(buffer, sizeof buffer)) {
    ++reads;
    EXPECT_EQ(out.blockWrite(buffer, got), got);
  }
  out.close();
  in.close();
  EXPECT_EQ(reads, 3u);
  EXPECT_EQ(readFile("copy.bin"), bytes);
}

TEST_F(BlockFileTest, OpenErrorsCarryTheRuntimeCodes) {
  mkdir("folder", 0777);
  struct Case {
    const char* name;
    bool reading;
    int code;
  };
  const Case cases[] = {
      {"missing.bin", true, kFileNotFound},
      {"nofolder/missing.bin", true, kPathNotFound},
      {"folder", true, kAccessDenied},
      {"nofolder/new.bin", false, kPathNotFound},
      {"folder", false, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BlockFile file;
    file.assign(c.name);
    try {
      c.reading ? file.reset() : file.rewrite();
      // Reached only if the open did not raise, which would otherwise pass unnoticed.
      ADD_FAILURE() << "opened";
    } catch (const InOutError& error) {
      EXPECT_EQ(error.code(), c.code);
    }
    EXPECT_FALSE(file.isOpen());
  }
}

TEST_F(BlockFileTest, AFullDiskStoresFewerBytesWithoutRaising) {
  BlockFile out;
  out.assign("full.bin");
  out.rewrite();
  EXPECT_EQ(out.blockWrite("abc", 3), 3u);
  // The hook throws before any byte is written, so "def" never reaches the file and the count is
  // 0.
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Write) throw InOutError(kDiskFull);
  });
  EXPECT_EQ(out.blockWrite("def", 3), 0u);
  // Any other write error is raised.
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Write) throw InOutError(kAccessDenied);
  });
  EXPECT_THROW(out.blockWrite("ghi", 3), InOutError);
  // Removed before closing, so that later file operations run without it.
  setFileFaultHook({});
  out.close();
  EXPECT_EQ(readFile("full.bin"), "abc");
}

TEST_F(BlockFileTest, ReadingAndWritingNeedTheRightMode) {
  writeFile("a.bin", "a");
  BlockFile file;
  char c;
  // Nothing has been opened yet, so this raises for a closed file, not for a wrong mode.
  EXPECT_THROW(file.blockRead(&c, 1), InOutError);
  file.assign("a.bin");
  file.reset();
  EXPECT_THROW(file.blockWrite("x", 1), InOutError);
  EXPECT_EQ(file.blockRead(&c, 1), 1u);
  // The single byte has been read, so 0 marks the end of the file.
  EXPECT_EQ(file.blockRead(&c, 1), 0u);
}

}  // namespace
}  // namespace plat
