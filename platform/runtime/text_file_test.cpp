#include "platform/runtime/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_file_fixture.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

TEST_F(TextFileTest, LinesEndAtCrLfCrOrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\nb\r\nc\rd", {"a", "b", "c", "d"}},  // mixed in one file
      {"a\r\n\nb\r\n", {"a", "", "b"}},       // only one LF belongs to a CR
      {"a\n\rb", {"a", "", "b"}},               // LF CR is two line ends
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\x1a" "c\r\nd\r\n", {"a", "b"}},  // character 26 ends the file
      {"\x1a" "a\r\n", {}},
      {"tab\there\r\n", {"tab\there"}},
      // A UTF-8 byte order mark is skipped at the start, and only there.
      {"\xEF\xBB\xBF" "Code,Date\r\n", {"Code,Date"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB", {"\xEF\xBB"}},
      {"a\r\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    writeFile("in.txt", c.bytes);
    EXPECT_EQ(readAllLines("in.txt"), c.lines);
  }
}

TEST_F(TextFileTest, FixedWidthFieldsStopAtTheLineEnd) {
  writeFile("in.txt", "BHP    02Jan2004  12.340\r\nAB\nCDEFG\x1a" "HI");
  TextFile file;
  file.assign("in.txt");
  file.reset();
  EXPECT_EQ(file.readString(5), "BHP  ");
  EXPECT_EQ(file.readString(2), "  ");
  EXPECT_EQ(file.readString(9), "02Jan2004");
  EXPECT_FALSE(file.eoln());
  file.readln();
  EXPECT_EQ(file.readString(5), "AB");
  EXPECT_TRUE(file.eoln());
  EXPECT_EQ(file.readString(3), "");  // never reads past the line end
  file.readln();
  EXPECT_EQ(file.readString(0), "");
  EXPECT_EQ(file.readString(3), "CDE");
  EXPECT_EQ(file.readString(9), "FG");
  EXPECT_TRUE(file.eoln());
  EXPECT_TRUE(file.eof());
  file.readln();  // at the end nothing moves
  EXPECT_EQ(file.readLine(), "");
  EXPECT_TRUE(file.eof());
}

// One read of a number: 'R' readReal, 'I' readInteger. `value` is what it
// reads; `error` the InOutError code it raises instead (0 for none).
struct NumberRead {
  char kind;
  double value;
  int error = 0;
};

TEST_F(TextFileTest, NumberTokens) {
  struct Case {
    std::string bytes;
    std::vector<NumberRead> reads;
    std::string restOfLine;  // readLine after the reads
  };
  const Case cases[] = {
      {"  12.340  12.100\t12.200  1234567\r\nnext", {{'R', 12.34}, {'R', 12.1}, {'R', 12.2}, {'I', 1234567}}, ""},
      // A number never comes from another line: where the line (or the
      // file) ends before it, it is missing, and the line end stays unread.
      {"1.5\r\n2.5 3 rest\r\n", {{'R', 1.5}, {'R', 0, 106}, {'I', 0, 106}}, ""},
      {"1.5\n2.5\n", {{'R', 1.5}, {'R', 0, 106}}, ""},
      {"1.5\r2.5\r", {{'R', 1.5}, {'I', 0, 106}}, ""},
      {"1.5", {{'R', 1.5}, {'R', 0, 106}, {'I', 0, 106}}, ""},
      {" \t \r\n7\r\n", {{'I', 0, 106}}, ""},
      {"", {{'I', 0, 106}, {'R', 0, 106}}, ""},
      {"7.5 word\r\n", {{'R', 7.5}}, " word"},
      {"1e3 -2.5E-1 +4", {{'R', 1000}, {'R', -0.25}, {'I', 4}}, ""},
      {"\x01\x1f" "5\x7f\r\n", {{'I', 0, 106}}, ""},  // DEL is no blank
      {"\x01\x1f" "5 \r\n", {{'I', 5}}, " "},
      {"5\x1a" "7", {{'I', 5}, {'I', 0, 106}}, ""},
      {"2147483647 -2147483648", {{'I', 2147483647}, {'I', -2147483648.0}}, ""},
      {"7,5 1", {{'R', 0, 106}, {'I', 1}}, ""},  // the bad token is used up
      {"7.5% x", {{'R', 0, 106}}, " x"},
      {"2147483648", {{'I', 0, 106}}, ""},
      {"1.5", {{'I', 0, 106}}, ""},
      {"12abc", {{'I', 0, 106}}, ""},
      {"1e400", {{'R', 0, 106}}, ""},
      {". 5.", {{'R', 0, 106}, {'R', 0, 106}}, ""},
      // Tokens longer than the original's limit are read in pieces.
      {std::string(32, '0') + "7", {{'I', 0}, {'I', 7}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    writeFile("in.txt", c.bytes);
    TextFile file;
    file.assign("in.txt");
    file.reset();
    for (const NumberRead& r : c.reads) {
      SCOPED_TRACE(std::string("read ") + r.kind + " " + std::to_string(r.value));
      double got = 0;
      const int error = errorCode([&] { got = r.kind == 'R' ? file.readReal() : file.readInteger(); });
      EXPECT_EQ(error, r.error);
      if (r.error == 0) {
        EXPECT_DOUBLE_EQ(got, r.value);
      }
    }
    EXPECT_EQ(file.readLine(), c.restOfLine);
  }
}

TEST_F(TextFileTest, ReadsAcrossBufferBoundaries) {
  // Line ends and number tokens that straddle the 64 KiB read size.
  const std::size_t kBlock = 64 * 1024;
  std::string bytes(kBlock - 1, 'x');
  bytes += "\r\n";           // CR last in the first block, LF first in the next
  bytes += std::string(kBlock - 2 - 3, ' ');
  bytes += "12345 9\r\n";    // "12345" straddles the second boundary
  bytes += std::string(3 * kBlock, 'y') + "\r\nend";
  writeFile("big.txt", bytes);

  TextFile file;
  file.assign("big.txt");
  file.reset();
  EXPECT_EQ(file.readLine(), std::string(kBlock - 1, 'x'));
  EXPECT_EQ(file.readInteger(), 12345);
  EXPECT_EQ(file.readInteger(), 9);
  file.readln();
  EXPECT_EQ(file.readString(2 * kBlock).size(), 2 * kBlock);
  EXPECT_EQ(file.readLine().size(), kBlock);
  EXPECT_EQ(file.readLine(), "end");
  EXPECT_TRUE(file.eof());
}

TEST_F(TextFileTest, FieldsAndTokensReadAlikeWhereverTheBufferEnds) {
  // Fields and tokens are handed out from the read buffer where they lie
  // within it, and gathered where they run past its end: one line, placed so
  // that the 64 KiB read size ends after each of its characters in turn.
  const std::size_t kBlock = 64 * 1024;
  const std::string line = "BHP    02Jan2004  12.340  -0.5\t1e2  1234567  rest";
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    SCOPED_TRACE(line.substr(0, cut));
    writeFile("cut.txt", std::string(kBlock - cut - 2, 'x') + "\r\n" + line + "\r\n");
    TextFile file;
    file.assign("cut.txt");
    file.reset();
    file.readln();
    EXPECT_EQ(file.readField(5), "BHP  ");
    EXPECT_EQ(file.readString(11), "  02Jan2004");
    EXPECT_EQ(file.readReal(), 12.34);
    EXPECT_EQ(file.readSingle(), -0.5f);
    EXPECT_EQ(file.readReal(), 100);
    EXPECT_EQ(file.readInteger(), 1234567);
    EXPECT_EQ(file.readLine(), "  rest");
    EXPECT_TRUE(file.eof());
  }
}

TEST_F(TextFileTest, BufferedLinesAreWholeLinesOrNothing) {
  // A line is handed out only where the buffer holds it up to its line end;
  // wherever it is not, the field-by-field reads go on from the same place.
  const std::size_t kBlock = 64 * 1024;
  const std::string filler = std::string(kBlock - 1, 'x');
  writeFile("lines.txt", "first\r\n" + filler.substr(7) + "\r\nnext\r\nacross" +
                             std::string(kBlock, 'y') + "\nlast\x1a\r\nhidden\r\n");
  TextFile file;
  file.assign("lines.txt");
  file.reset();
  std::optional<std::string_view> line = file.bufferedLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "first");
  file.skipBufferedLine(*line);
  // The CR of this line is the block's last character, its LF the next one's
  // first: both go with the line.
  line = file.bufferedLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(line->size(), kBlock - 1 - 7);
  file.skipBufferedLine(*line);
  line = file.bufferedLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "next");
  file.skipBufferedLine(*line);
  EXPECT_FALSE(file.bufferedLine());  // runs past the buffer
  EXPECT_EQ(file.readLine().size(), 6 + kBlock);
  EXPECT_FALSE(file.bufferedLine());  // the file ends on it, at character 26
  EXPECT_EQ(file.readLine(), "last");
  EXPECT_TRUE(file.eof());
  EXPECT_FALSE(file.bufferedLine());

  const std::string tokens = "  12.5\t-3 " + std::string(70, '9') + " ";
  std::string_view rest = tokens;
  EXPECT_EQ(takeNumberToken(rest, kRealTokenChars), "12.5");
  EXPECT_EQ(takeNumberToken(rest, kRealTokenChars), "-3");
  EXPECT_EQ(takeNumberToken(rest, kRealTokenChars), "");  // too long: left as it is
  EXPECT_EQ(rest.size(), 72u);
}

TEST_F(TextFileTest, WritesLinesWithCrLf) {
  writeFile("out.txt", "old content that must go");
  TextFile file;
  file.assign("out.txt");
  file.rewrite();
  file.write("ab");
  file.writeLine("cd");
  file.writeLine();
  file.close();
  EXPECT_EQ(readFile("out.txt"), "abcd\r\n\r\n");

  file.append();
  file.writeLine("e");
  file.close();
  EXPECT_EQ(readFile("out.txt"), "abcd\r\n\r\ne\r\n");

  // A large file goes out in several physical writes, all of it in order.
  std::string expected;
  file.rewrite();
  for (int i = 0; i < 20000; ++i) {
    const std::string line = "line " + std::to_string(i);
    file.writeLine(line);
    expected += line + "\r\n";
  }
  file.close();
  EXPECT_EQ(readFile("out.txt"), expected);
}

TEST_F(TextFileTest, OwnFilesAreMadeAnewAndNeverThroughALink) {
  // A file outside the working folder that a link in the folder points to.
  const std::string outside = std::filesystem::temp_directory_path() / ("outside-" + std::to_string(::getpid()));
  struct Case {
    const char* what;
    std::function<bool(TextFile&)> open;  // true when the open made the file
  };
  const Case cases[] = {
      {"rewriteOwn", [](TextFile& f) { f.rewriteOwn(); return true; }},
      {"appendOrCreateOwn", [](TextFile& f) { return f.appendOrCreateOwn(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(outside, "the user's own bytes\r\n");
    std::filesystem::remove("zp1.$$$");
    std::filesystem::create_symlink(outside, "zp1.$$$");
    TextFile file;
    file.assign("zp1.$$$");
    EXPECT_TRUE(c.open(file));
    file.writeLine("pending");
    file.close();
    EXPECT_EQ(readFile(outside), "the user's own bytes\r\n");
    EXPECT_TRUE(isPlainFile("zp1.$$$"));
    EXPECT_EQ(readFile("zp1.$$$"), "pending\r\n");

    // A dangling link is no way out either.
    std::filesystem::remove("zp1.$$$");
    std::filesystem::remove(outside);
    std::filesystem::create_symlink(outside, "zp1.$$$");
    file.assign("zp1.$$$");
    c.open(file);
    file.writeLine("pending");
    file.close();
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_EQ(readFile("zp1.$$$"), "pending\r\n");
  }

  // An older file of the program's own: made anew, or added to.
  TextFile file;
  file.assign("zp1.$$$");
  EXPECT_FALSE(file.appendOrCreateOwn());
  file.writeLine("more");
  file.close();
  EXPECT_EQ(readFile("zp1.$$$"), "pending\r\nmore\r\n");
  file.rewriteOwn();
  file.close();
  EXPECT_EQ(readFile("zp1.$$$"), "");

  // A folder in its place is named as one.
  std::filesystem::create_directory("zy2.$$$");
  file.assign("zy2.$$$");
  try {
    file.rewriteOwn();
    ADD_FAILURE() << "no error raised";
  } catch (const InOutError& error) {
    EXPECT_STREQ(error.what(), "zy2.$$$ is a folder");
  }
  EXPECT_TRUE(std::filesystem::is_directory("zy2.$$$"));
}

TEST_F(TextFileTest, OpenErrors) {
  mkdir("folder", 0777);
  struct Case {
    const char* name;
    char open;  // 'r' reset, 'w' rewrite, 'a' append
    int error;
  };
  const Case cases[] = {
      {"missing.txt", 'r', 2},     {"missing.txt", 'a', 2},  {"nofolder/x.txt", 'r', 3},
      {"nofolder/x.txt", 'w', 3},  {"nofolder/x.txt", 'a', 3}, {"folder", 'r', 5},
      {"folder", 'w', 5},          {"folder", 'a', 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.open);
    TextFile file;
    file.assign(c.name);
    const int error = errorCode([&] {
      if (c.open == 'r') file.reset();
      if (c.open == 'w') file.rewrite();
      if (c.open == 'a') file.append();
    });
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_FALSE(fileExists("missing.txt"));

  TextFile file;
  file.assign("missing.txt");
  try {
    file.reset();
    FAIL() << "reset of a missing file succeeded";
  } catch (const InOutError& error) {
    EXPECT_STREQ(error.what(), "File not found: missing.txt");
  }
}

// Every error names the file it concerns by its name without the folder,
// and a number that fails shows the text that failed.
TEST_F(TextFileTest, ErrorTextsNameTheFile) {
  mkdir("folder", 0777);
  writeFile("folder/BRK.stk", "BRK    02Jan2004  abc\r\n  \r\n");
  struct Case {
    const char* name;
    std::function<void(TextFile&)> action;
    const char* text;
  };
  const Case cases[] = {
      {"Kelvantos.man", [](TextFile& f) { f.reset(); }, "File not found: Kelvantos.man"},
      {"nofolder/a.txt", [](TextFile& f) { f.rewrite(); }, "Path not found: a.txt"},
      {"folder", [](TextFile& f) { f.reset(); }, "folder is a folder"},
      {"folder/BRK.stk", [](TextFile& f) { f.readLine(); }, "File not open: BRK.stk"},
      {"folder/BRK.stk",
       [](TextFile& f) {
         f.reset();
         f.readString(16);
         f.readReal();
       },
       "Invalid numeric input in BRK.stk: 'abc'"},
      {"folder/BRK.stk",
       [](TextFile& f) {
         f.reset();
         f.readln();
         f.readInteger();
       },
       "Invalid numeric input in BRK.stk: a number is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file;
    file.assign(c.name);
    try {
      c.action(file);
      ADD_FAILURE() << "no error raised";
    } catch (const InOutError& error) {
      EXPECT_STREQ(error.what(), c.text);
      EXPECT_EQ(error.fileName(), c.name);
    }
  }

  // An error raised through the fault seam names the file too.
  setFileFaultHook([](FileOp, const std::string&) { throw InOutError(kDiskFull); });
  TextFile file;
  file.assign("folder/new.txt");
  try {
    file.rewrite();
    ADD_FAILURE() << "no error raised";
  } catch (const InOutError& error) {
    EXPECT_STREQ(error.what(), "Disk full: new.txt");
  }
  setFileFaultHook({});
}

// A protected file, as the system refuses it: made through the fault seam,
// since permissions do not bind the super-user that the checks run as.
TEST_F(TextFileTest, AccessDeniedOnAProtectedFile) {
  writeFile("locked.txt", "x");
  setFileFaultHook([](FileOp, const std::string& path) {
    if (path == "locked.txt") throw inOutErrorFromErrno(EACCES, path);
  });
  TextFile file;
  file.assign("locked.txt");
  EXPECT_EQ(errorCode([&] { file.reset(); }), 5);
  EXPECT_EQ(errorCode([&] { file.rewrite(); }), 5);
  EXPECT_EQ(errorCode([&] { file.append(); }), 5);
  setFileFaultHook({});
  EXPECT_EQ(readFile("locked.txt"), "x");
}

TEST_F(TextFileTest, OperationsNeedTheRightMode) {
  writeFile("in.txt", "1\r\n");
  TextFile file;
  file.assign("in.txt");
  struct Case {
    const char* what;
    std::function<void()> action;
  };
  const Case reads[] = {
      {"eof", [&] { file.eof(); }},
      {"eoln", [&] { file.eoln(); }},
      {"readString", [&] { file.readString(3); }},
      {"readLine", [&] { file.readLine(); }},
      {"readln", [&] { file.readln(); }},
      {"readInteger", [&] { file.readInteger(); }},
      {"readReal", [&] { file.readReal(); }},
  };
  const Case writes[] = {
      {"write", [&] { file.write("x"); }},
      {"writeLine", [&] { file.writeLine("x"); }},
  };
  for (const Case& c : reads) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorCode(c.action), 103);
    file.rewrite();
    EXPECT_EQ(errorCode(c.action), 104);
    file.close();
  }
  for (const Case& c : writes) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorCode(c.action), 103);
    file.reset();
    EXPECT_EQ(errorCode(c.action), 105);
    file.close();
  }
  file.close();  // closing a closed file does nothing
}

TEST_F(TextFileTest, ReopeningOrReassigningClosesTheOpenFile) {
  TextFile file;
  file.assign("a.txt");
  file.rewrite();
  file.writeLine("one");
  file.reset();  // an open file is closed (and written out) before reopening
  EXPECT_EQ(file.readLine(), "one");
  file.rewrite();
  file.writeLine("two");
  file.assign("b.txt");
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(readFile("a.txt"), "two\r\n");
}

TEST_F(TextFileTest, FaultSeamSeesEveryOperationWithThePathOnDisk) {
  writeFile("Data.TXT", "x\r\n");
  std::vector<std::pair<FileOp, std::string>> seen;
  setFileFaultHook([&](FileOp op, const std::string& path) { seen.emplace_back(op, path); });
  TextFile file;
  file.assign("data.txt");
  file.reset();
  file.close();
  file.append();
  file.writeLine("y");
  file.close();
  file.rewrite();
  file.close();  // nothing buffered: no physical write
  const std::vector<std::pair<FileOp, std::string>> expected = {
      {FileOp::OpenRead, "Data.TXT"}, {FileOp::Close, "Data.TXT"}, {FileOp::Append, "Data.TXT"},
      {FileOp::Write, "Data.TXT"},    {FileOp::Close, "Data.TXT"}, {FileOp::Create, "Data.TXT"},
      {FileOp::Close, "Data.TXT"},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(TextFileTest, InjectedFaultsRaise) {
  for (FileOp failing : {FileOp::OpenRead, FileOp::Create, FileOp::Append, FileOp::Write, FileOp::Close}) {
    SCOPED_TRACE(static_cast<int>(failing));
    writeFile("f.txt", "old\r\n");
    setFileFaultHook([failing](FileOp op, const std::string&) {
      if (op == failing) throw InOutError(101);
    });
    TextFile file;
    file.assign("f.txt");
    const int error = errorCode([&] {
      if (failing == FileOp::OpenRead) {
        file.reset();
        file.close();
        return;
      }
      if (failing == FileOp::Append) {
        file.append();
      } else {
        file.rewrite();
      }
      file.writeLine("new");
      file.close();
    });
    EXPECT_EQ(error, 101);
    EXPECT_FALSE(file.isOpen());  // a failed close still closes
    EXPECT_EQ(errorCode([&] { file.close(); }), 0);
    setFileFaultHook({});
  }
}

TEST_F(TextFileTest, DiskFullRaisesAtClose) {
  TextFile file;
  file.assign("/dev/full");
  file.rewrite();
  file.writeLine("x");
  try {
    file.close();
    FAIL() << "writing to a full disk succeeded";
  } catch (const InOutError& error) {
    EXPECT_EQ(error.code(), 101);
    EXPECT_STREQ(error.what(), "Disk full: full");
  }
  EXPECT_FALSE(file.isOpen());
}

TEST_F(TextFileTest, DestructorClosesWithoutRaising) {
  {
    TextFile file;
    file.assign("lost.txt");
    file.rewrite();
    file.writeLine("x");
    setFileFaultHook([](FileOp, const std::string&) { throw InOutError(101); });
  }
  setFileFaultHook({});
  {
    TextFile file;
    file.assign("kept.txt");
    file.rewrite();
    file.writeLine("kept");
  }
  EXPECT_EQ(readFile("kept.txt"), "kept\r\n");
}

TEST_F(TextFileTest, NamesMatchLetterCaseLoosely) {
  writeFile("KelvantoS.man", "manual\r\n");
  EXPECT_EQ(readAllLines("Kelvantos.man"), std::vector<std::string>{"manual"});

  // An exact match wins over another spelling.
  writeFile("data.txt", "lower\r\n");
  writeFile("DATA.txt", "upper\r\n");
  EXPECT_EQ(readAllLines("data.txt"), std::vector<std::string>{"lower"});
  EXPECT_EQ(readAllLines("DATA.txt"), std::vector<std::string>{"upper"});

  // Rewriting and appending reach the file under its own spelling.
  writeFile("Kelvanto.res", "old\r\n");
  TextFile file;
  file.assign("kelvanto.res");
  file.rewrite();
  file.writeLine("new");
  file.close();
  file.assign("KELVANTO.RES");
  file.append();
  file.writeLine("more");
  file.close();
  EXPECT_EQ(readFile("Kelvanto.res"), "new\r\nmore\r\n");
  EXPECT_EQ(listFiles("", "kelvanto.*"), std::vector<std::string>{"Kelvanto.res"});
}

}  // namespace
}  // namespace plat
