#include "platform/runtime/held_append.h"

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
#include "platform/testing/fault_injection.h"

namespace plat {
namespace {

TEST_F(TextFileTest, AppendCutsAtTheFirstEndMarkerAndKeepsWhatFollowedIt) {
  const std::string far(200 * 1024, 'x');  // a marker far before the end
  struct Case {
    const char* what;
    std::string before, after;
    std::string aside;  // what out.txt.bad holds afterwards
    // What the append tells its caller it moved: the line of the mark, the
    // bytes after it, the first text of them; line 0: nothing.
    std::uint64_t line;
    std::uint64_t bytes;
    std::string firstText;
  };
  const Case cases[] = {
      {"no marker", "a\r\n", "a\r\nb\r\n", "", 0, 0, ""},
      {"marker last", "a\r\n\x1a", "a\r\nb\r\n", "", 0, 0, ""},
      {"marker, then blanks, line ends and marks", "a\r\n\x1a \r\n\t\x1a\n", "a\r\nb\r\n", "",
       0, 0, ""},
      {"marker far up", "a\r\n\x1a" + far + "\x1a\r\n", "a\r\nb\r\n", far + "\x1a\r\n", 2, 204803,
       std::string(80, 'x')},
      {"marker after a long text", far + "\r\n\x1a" "junk", far + "\r\nb\r\n", "junk\r\n", 2, 4,
       "junk"},
      {"marker first", "\x1a" "a\r\n", "b\r\n", "a\r\n", 1, 3, "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("out.txt.bad");
    sink.clear();
    writeFile("out.txt", c.before);
    TextFile file;
    file.assign("out.txt");
    file.append();
    EXPECT_EQ(file.cutAtEndMark(), c.before.find('\x1a') != std::string::npos);
    const std::optional<MovedAside> moved = file.movedAside();
    file.writeLine("b");
    file.close();
    EXPECT_EQ(readFile("out.txt"), c.after);
    EXPECT_EQ(readAllLines("out.txt").back(), "b");
    EXPECT_EQ(readFile("out.txt.bad"), c.aside);
    ASSERT_EQ(moved.has_value(), c.line != 0);
    if (moved) {
      EXPECT_EQ(moved->file, "out.txt");
      EXPECT_EQ(moved->asideFile, "out.txt.bad");
      EXPECT_EQ(moved->line, c.line);
      EXPECT_EQ(moved->bytes, c.bytes);
      EXPECT_EQ(moved->firstText, c.firstText);
    }
    // The user is told by whoever appended, in the words of its subsystem.
    EXPECT_TRUE(messages().empty());
  }

  // Bytes kept earlier stay: the new ones are added after them.
  writeFile("out.txt", "a\r\n\x1a" "second");
  TextFile file;
  file.assign("out.txt");
  file.append();
  file.close();
  EXPECT_EQ(readFile("out.txt.bad"), "a\r\nsecond\r\n");

  // When the bytes can't be kept, nothing is cut.
  writeFile("out.txt", "a\r\n\x1a" "third");
  setFileFaultHook([](FileOp op, const std::string& path) {
    if (op == FileOp::Write && path.ends_with(".bad")) throw InOutError(kDiskFull);
  });
  EXPECT_EQ(errorCode([&] { file.append(); }), kDiskFull);
  setFileFaultHook({});
  EXPECT_EQ(readFile("out.txt"), "a\r\n\x1a" "third");
}

TEST_F(TextFileTest, AppendOrCreateAndTakingItBack) {
  struct Case {
    const char* what;
    std::optional<std::string> before;  // nothing: no such file
    bool created;
    std::string afterWrite;
  };
  const Case cases[] = {
      {"new file", std::nullopt, true, "b\r\n"},
      {"empty file", "", false, "b\r\n"},
      {"lines", "a\r\n", false, "a\r\nb\r\n"},
      {"marker cut", "a\r\n\x1a" "junk", false, "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("out.txt");
    if (c.before) writeFile("out.txt", *c.before);
    TextFile file;
    file.assign("OUT.txt");  // an existing file is found in any letter case
    EXPECT_EQ(file.appendOrCreate(), c.created);
    file.writeLine("b");
    file.close();
    EXPECT_EQ(readFile(c.created ? "OUT.txt" : "out.txt"), c.afterWrite);

    // Taken back: as it was before, less what lay behind the marker; a
    // file that the open made is gone again.
    std::filesystem::remove("OUT.txt");
    std::filesystem::remove("out.txt");
    if (c.before) writeFile("out.txt", *c.before);
    file.assign("OUT.txt");
    file.appendOrCreate();
    file.writeLine(std::string(100000, 'x'));  // past the buffer: on the disk already
    file.discardAppended();
    if (c.before) {
      EXPECT_EQ(readFile("out.txt"), c.before->substr(0, c.before->find('\x1a')));
    } else {
      EXPECT_FALSE(fileExists("OUT.txt"));
    }
  }
  // After a plain read or rewrite there is nothing to take back.
  writeFile("out.txt", "a\r\n");
  TextFile file;
  file.assign("out.txt");
  file.reset();
  file.discardAppended();
  EXPECT_EQ(readFile("out.txt"), "a\r\n");
}

// A stock file is made only where nothing stands: one that another program
// makes under the name, or in another spelling once the look for the name
// found none, is appended to and keeps its bytes; a dangling link is never
// made through.
TEST_F(TextFileTest, AppendOrCreateExclusiveNeverEmptiesAFileMadeMeanwhile) {
  struct Case {
    const char* what;
    const char* other;  // made by another program before the operation `at`; none: nullptr
    FileOp at;
    bool created;
    std::string after;
  } const cases[] = {
      {"nothing there", nullptr, FileOp::Create, true, "b\r\n"},
      {"made under the very name as it is made", "OUT.txt", FileOp::Create, false,
       "a\r\nb\r\n"},
      {"made in another spelling after the look", "out.txt", FileOp::Append, false,
       "a\r\nb\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"OUT.txt", "out.txt"}) std::filesystem::remove(name);
    setFileFaultHook([&](FileOp op, const std::string&) {
      if (op == c.at && c.other != nullptr && !fileExists(c.other)) {
        writeFile(c.other, "a\r\n");
      }
    });
    TextFile file;
    file.assign("OUT.txt");
    EXPECT_EQ(file.appendOrCreateExclusive(), c.created);
    setFileFaultHook({});
    const std::optional<FileStamp> stamp = fileStamp("OUT.txt");
    ASSERT_TRUE(stamp);
    EXPECT_EQ(std::make_pair(file.device(), file.inode()),
              std::make_pair(stamp->device, stamp->inode));
    file.writeLine("b");
    file.close();
    EXPECT_EQ(readFile(c.other != nullptr ? c.other : "OUT.txt"), c.after);
    EXPECT_EQ(listFiles("", "out.txt").size(), 1u);
  }
  std::filesystem::remove("OUT.txt");
  std::filesystem::remove("out.txt");
  std::filesystem::create_directory("elsewhere");
  std::filesystem::create_symlink("elsewhere/target.txt", "OUT.txt");
  TextFile file;
  file.assign("OUT.txt");
  EXPECT_THROW(file.appendOrCreateExclusive(), InOutError);
  EXPECT_FALSE(fileExists("elsewhere/target.txt"));
}

TEST_F(TextFileTest, AppendTellsTheLastLine) {
  struct Case {
    std::string bytes;
    std::string last;
  } const cases[] = {
      {"", ""},
      {"a\r\n", "a"},
      {"a\r\nb\r\n", "b"},
      {"a\r\nb", "b"},
      {"a\nb\n\r\n", "b"},
      {"\xEF\xBB\xBF" "abc\r\n", "abc"},
      {"a\r\nb\x1a" "c\r\n", "b"},  // nothing after the marker counts
      {std::string(70000, 'x') + "\r\nlast\r\n", "last"},
      // Across the scan's 64 KiB blocks: a line, and a line end.
      {std::string(65530, 'x') + "\r\n0123456789\r\n", "0123456789"},
      {std::string(65530, 'x') + "\r\nabc\r" + "\n", "abc"},
      {"a\r\n" + std::string(TextFile::kLastLineChars, 'q') + "\r\n",
       std::string(TextFile::kLastLineChars, 'q')},
      {"a\r\n" + std::string(TextFile::kLastLineChars + 1, 'q') + "\r\n", ""},  // too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 40)));
    writeFile("in.txt", c.bytes);
    TextFile file;
    file.assign("in.txt");
    file.append();
    EXPECT_EQ(file.lastLine(), c.last);
    file.close();
  }
}

// A held file written and kept open (for a flush through its descriptor)
// shows its bytes at once and is closed only by close(); a failed write or
// close step takes the append back, so the file holds what it held before.
TEST_F(TextFileTest, AHeldAppendWrittenStaysOpenUntilClosed) {
  writeFile("in.txt", "a\r\n");
  {
    TextFile file;
    file.assign("in.txt");
    file.append();
    HeldAppend held = file.holdAppend();
    held.write("b\r\n");
    ASSERT_GE(held.fd(), 0);
    EXPECT_EQ(readFile("in.txt"), "a\r\nb\r\n");
    held.close();
    EXPECT_EQ(held.fd(), -1);
    held.close();  // a second close is none
  }
  EXPECT_EQ(readFile("in.txt"), "a\r\nb\r\n");
  const int runs = testing::ForEachFailingOperation(
      [&] { writeFile("in.txt", "a\r\n"); },
      [&] {
        TextFile file;
        file.assign("in.txt");
        file.append();
        HeldAppend held = file.holdAppend();
        held.write("b\r\n");
        held.close();
      },
      [&](const testing::FaultRun& run) {
        EXPECT_EQ(readFile("in.txt"), run.met ? "a\r\n" : "a\r\nb\r\n") << run.describe();
        if (run.met) {
          EXPECT_TRUE(run.raised) << run.describe();
        }
      });
  EXPECT_GE(runs, 3);
}

}  // namespace
}  // namespace plat
