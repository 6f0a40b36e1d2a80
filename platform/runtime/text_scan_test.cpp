/*
 * Runs the scans on real files whose bytes are listed in tables, with the expected result beside
 * each. The cases are written as in.txt and scanned as IN.txt, so they also rely on names being
 * found whatever their case. Some contents exceed one scan block, to check that offsets, line
 * counts and line starts carry over from block to block. The last test also compares the scan with
 * TextFile's own and cuts a file with truncateFile, once under an injected write fault.
 */
#include "platform/runtime/text_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file_fixture.h"

namespace plat {
namespace {

TEST_F(TextFileTest, FindsAnEndMarkBeforeTheEnd) {
  struct Case {
    std::string bytes;
    std::optional<EarlyEndMark> mark;
  };
  // Longer than a 64 KiB block, so the marks at 70000 and 140002 fall in the second and third
  // blocks.
  const std::string block(70000, 'x');
  // Literals are split after \x1a because a hex escape would take in a following hex digit such as
  // b. In the case expecting {7, 4}, three line ends precede the mark at offset 7, and the d after
  // the second mark makes the first one early.
  const Case cases[] = {
      {"", std::nullopt},
      {"a\r\nb\r\n", std::nullopt},
      {"a\r\nb\r\n\x1a", std::nullopt},
      {"a\r\nb\r\n\x1a\r\n \t\x1a\x1a\n", std::nullopt},
      {"a\r\nb\x1a", std::nullopt},
      {"a\r\n\x1a" "b\r\n", EarlyEndMark{3, 2}},
      {"\x1a" "b", EarlyEndMark{0, 1}},
      {"a\nb\rc\r\n\x1a\r\n\x1a" "d", EarlyEndMark{7, 4}},  // LF, CR and CR LF each end a line
      {std::string("a\r\n\x1a\0", 5), EarlyEndMark{3, 2}},  // a NUL byte is no blank
      {block + "\r\n" + block + "\x1a" "tail", EarlyEndMark{140002, 2}},
      {block + "\x1a" + block, EarlyEndMark{70000, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
    writeFile("in.txt", c.bytes);
    const std::optional<EarlyEndMark> mark = findEarlyEndMark("IN.txt");
    // Must stop the test on a mismatch, since c.mark is dereferenced below.
    ASSERT_EQ(mark.has_value(), c.mark.has_value());
    if (mark) {
      EXPECT_EQ(mark->offset, c.mark->offset);
      EXPECT_EQ(mark->line, c.mark->line);
    }
  }
  EXPECT_EQ(errorCode([] { findEarlyEndMark("missing.txt"); }), kFileNotFound);
}

TEST_F(TextFileTest, BytesKeptAsideAreAddedAndNeverWrittenThroughALink) {
  writeFile("AAA.stk", "0123456789");
  // The end offset is exclusive: 2 to 5 gives "234", and the CR LF is added because those bytes
  // lack a line end.
  keepBytesAside("AAA.stk", 2, 5, asideNameOf("AAA.stk"));
  keepBytesAside("AAA.stk", 7, 10, "AAA.stk.bad");
  EXPECT_EQ(readFile("AAA.stk.bad"), "234\r\n789\r\n");
  EXPECT_EQ(readFile("AAA.stk"), "0123456789");

  // The process id keeps runs at the same time from sharing this file.
  const std::string outside = std::filesystem::temp_directory_path() / ("outside-" + std::to_string(::getpid()));
  writeFile(outside, "keep");
  std::filesystem::create_symlink(outside, "BBB.stk.bad");
  EXPECT_NE(errorCode([] { keepBytesAside("AAA.stk", 0, 3, "BBB.stk.bad"); }), 0);
  EXPECT_EQ(readFile(outside), "keep");
  std::filesystem::remove(outside);
}

TEST_F(TextFileTest, FindsAnUnendedLastLine) {
  struct Case {
    std::string bytes;
    bool unended;
    std::uint64_t start;
    std::string text;
  };
  const std::string longLine(100, 'z');
  // In the case of 65535 x's the CR is the last byte of the first block and the LF opens the
  // second, yet the line counts as ended.
  const Case cases[] = {
      {"", false, 0, ""},
      {"a\r\nb\r\n", false, 0, ""},
      {"a\nb\n", false, 0, ""},
      {"a\rb\r", false, 0, ""},
      {"\xEF\xBB\xBF", false, 0, ""},
      {"a\r\n\x1a" "torn", false, 0, ""},  // nothing after the marker counts
      {"a\r\nBHP    02Jan", true, 3, "BHP    02Jan"},
      {"a\nb", true, 2, "b"},
      {"abc", true, 0, "abc"},
      {"\xEF\xBB\xBF" "abc", true, 3, "abc"},
      {"a\r\nb\x1a\r\n", true, 3, "b"},
      {"a\r\n" + longLine, true, 3, std::string(80, 'z')},
      // Files longer than one 64 KiB block of the scan.
      {std::string(70000, 'x') + "\r\n" + "tail", true, 70002, "tail"},
      {std::string(65535, 'x') + "\r\n", false, 0, ""},
      {"a\r\n" + std::string(70000, 'q'), true, 3, std::string(80, 'q')},
      {std::string(70000, 'x') + "\r\nb\x1a\r\n", true, 70002, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    writeFile("in.txt", c.bytes);
    const std::optional<UnendedLine> line = findUnendedLastLine("IN.txt");
    ASSERT_EQ(line.has_value(), c.unended);
    if (line) {
      // start counts from the file's first byte, so a byte order mark before "abc" gives 3.
      EXPECT_EQ(line->start, c.start);
      EXPECT_EQ(line->text, c.text);
    }
    // Opening the file for appending tells the same from its own scan.
    TextFile file;
    file.assign("IN.txt");
    file.append();
    EXPECT_EQ(file.unendedLastLine(), c.unended ? std::optional<std::uint64_t>(c.start)
                                                : std::nullopt);
    file.close();
  }
  EXPECT_EQ(errorCode([] { findUnendedLastLine("missing.txt"); }), kFileNotFound);

  writeFile("in.txt", "a\r\nb");
  EXPECT_TRUE(truncateFile("in.txt", 3));
  EXPECT_EQ(readFile("in.txt"), "a\r\n");
  // Makes each write report a full disk; truncateFile must then return false and leave the file as
  // it was.
  setFileFaultHook([](FileOp op, const std::string&) {
    if (op == FileOp::Write) throw InOutError(kDiskFull);
  });
  EXPECT_FALSE(truncateFile("in.txt", 0));
  // Cleared before anything else writes, as the hook would refuse that too.
  setFileFaultHook({});
  EXPECT_EQ(readFile("in.txt"), "a\r\n");
}

}  // namespace
}  // namespace plat
