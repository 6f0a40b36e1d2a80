/*
 * Pins down how the configuration file is written, read back and refused, by comparing the stored
 * globals and the shown messages with exact expected values. Most tests build a file from the
 * default value lines with one or two changed, read it into a State and look at what was stored
 * before the fault and what was left alone. Presets that match no default show that a line was not
 * stored. Messages gather in the sink across reads, so the loops that check them for each case
 * clear it first. The gate that stock file writers ask is tested on the same settings.
 */
#include "main/config_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace {

const std::vector<std::string> kDefaults = {
    ".lst", ".csv", ".txt", ".stk", "Stock", "ct.lst", "cw1.lst", "cw2.lst", "cw3.lst",
    "cw4.lst", "Noreverse", "Prefered values  ^    v   v     ^     +",
    "Stock  Lst Date In-C Gear P/E  Yield Value", "0", "7.5", "10.0", "8.0", "5.0", "12",
    "14.95", "15.00"};

// A configuration text from value lines, each ended with CR LF.
std::string configText(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, and an empty list gives an empty text, which stands for an
  // empty file.
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> defaultsWith(int lineNumber, const std::string& value) {
  auto lines = kDefaults;
  lines[lineNumber - 1] = value;
  return lines;
}

class ConfigFileTest : public plat::testing::WorkingFolderTest {
 protected:
  // Values that show whether a line was stored or left alone.
  void presetValues() {
    s.NotesIndent = -1;
    s.StopLossPercent = -1;
    s.WinPercent = -1;
    s.TradeSizeFactor = -1;
    s.Brokerage = -1;
    s.StampDuty = -1;
  }
  State s;
};

// The fault message for value line `line`, which is for `what` and must be
// `mustBe`.
std::string faultyMessage(int line, const std::string& what, const std::string& mustBe) {
  // The message parts are separated by a bare CR, not CR LF, and the comparison is exact, so any
  // change of wording in the reader has to be made here as well.
  return "Error in file Zazeza.cfg\rLine " + std::to_string(line) + " (" + what + ") must be " +
         mustBe + "\rMenu/View/Long Manual explains every line under \"Configuring\".";
}

TEST_F(ConfigFileTest, DefaultFileIsWrittenByteForByte) {
  WriteDefaultConfig(s);
  // The text adds up to 21 value lines, one empty line and 16 lines of explanation. It is compared
  // byte for byte, odd spellings included, so correcting a word in the written file alone fails
  // the test.
  const std::string expected =
      configText(kDefaults) + "\r\n" +
      configText({"Above lines explaint:",
                  "---------------------",
                  "line 1 to line 10: do not touch, or Kelvanto may crash.",
                  "line 11: Change to \"reverse\" if the downloaded Stock histories,",
                  "         have the latest entry on top of the file.",
                  "line 12: Adjust do suit line 13.",
                  "line 13: Guide for Stock notes list. Adjust to suit.",
                  "line 14: Widen the Stock notes list to the left. Choose from 0 to 160",
                  "line 15: StopLoss figure in %.    (Red line in Ruvavar Ezeveze)",
                  "line 16: Winn taking figure in %. (Green line in Ruvavar Ezeveze)",
                  "line 17: Number to adjusts the Trade-size figure in the graph title bar.",
                  "         Optimist: use 6 or less;    Pessimist: use 10 or more:",
                  "line 18: Buy / Sell indicator. 2,3 = weak, 4,5,6 = medium, 7,8,9 = strong.",
                  "line 19: Number of days checked befor the last trading day.",
                  "line 20: Type here the brokerage for a $10,000.- deal.",
                  "line 21: Type here the Stamp duty (Tax)for a $10,000.- deal."});
  EXPECT_EQ(readFile("Zazeza.cfg"), expected);
  EXPECT_EQ(s.ListExt.str(), ".lst");
  EXPECT_EQ(s.StockExt.str(), ".stk");
  EXPECT_EQ(s.NotesGuide, "Stock  Lst Date In-C Gear P/E  Yield Value");
  EXPECT_FLOAT_EQ(s.StopLossPercent, 7.5f);
  EXPECT_FLOAT_EQ(s.WinPercent, 10.0f);
  EXPECT_FLOAT_EQ(s.TradeSizeFactor, 8.0f);
  EXPECT_FLOAT_EQ(s.Brokerage, 14.95f);
  EXPECT_FLOAT_EQ(s.StampDuty, 15.0f);
}

TEST_F(ConfigFileTest, DefaultFileReadsBackSilently) {
  WriteDefaultConfig(s);
  // A second State is needed because writing the defaults already set the globals of the first;
  // only values that came from the file can turn up in this one.
  State fresh;
  ReadConfig(fresh);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(fresh.ListExt.str(), ".lst");
  EXPECT_EQ(fresh.HistoryExt.str(), ".csv");
  EXPECT_EQ(fresh.DailyExt.str(), ".txt");
  EXPECT_EQ(fresh.HeaderWord, "Stock");
  EXPECT_EQ(fresh.Top50FileName, "ct.lst");
  EXPECT_EQ(fresh.WatchFileName4, "cw4.lst");
  EXPECT_EQ(fresh.ReverseOption, "Noreverse");
  EXPECT_EQ(fresh.NotesPreferred, "Prefered values  ^    v   v     ^     +");
  EXPECT_FLOAT_EQ(fresh.Brokerage, 14.95f);
  EXPECT_FLOAT_EQ(fresh.StampDuty, 15.0f);
}

TEST_F(ConfigFileTest, MissingFileRaisesToTheCaller) {
  presetValues();
  EXPECT_THROW(ReadConfig(s), plat::InOutError);
  // The preset survives, so a read that can't open the file has not reset the values beforehand.
  EXPECT_FLOAT_EQ(s.StopLossPercent, -1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigFileTest, ShortTextLinesKeepTheirFirstFourCharacters) {
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {{".ls", ".ls"}, {" .lst", " .ls"}, {".lstx", ".lst"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE("line 1: '" + c.line + "'");
    writeFile("Zazeza.cfg", configText(defaultsWith(1, c.line)));
    ReadConfig(s);
    EXPECT_EQ(s.ListExt.str(), c.expected);
    EXPECT_EQ(s.HistoryExt.str(), ".csv");
  }
  // The sink is not cleared in the loop, so this one check covers all four cases.
  EXPECT_TRUE(messages().empty());
}

TEST_F(ConfigFileTest, NumberLinesTakeTheLeadingNumber) {
  struct Case {
    std::string line15;
    bool faulty;
    float value;
  };
  // A number may be followed by a blank and more text, but not directly by another character: "7.5
  // word" gives 7.5, while "7,5" and "7.5%" are faulty rather than read as 7 or 7.5. Leading
  // blanks and tabs are skipped. The value of a faulty row is not used.
  const Case cases[] = {
      {"7.5 word", false, 7.5f}, {"  12", false, 12.0f}, {"\t3e1", false, 30.0f},
      {"-2.25", false, -2.25f},  {"7,5", true, 0},        {"7.5%", true, 0},
      {"seven", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line 15: '" + c.line15 + "'");
    sink.clear();
    presetValues();
    writeFile("Zazeza.cfg", configText(defaultsWith(15, c.line15)));
    ReadConfig(s);
    if (c.faulty) {
      EXPECT_EQ(messages(), std::vector<std::string>{
                                faultyMessage(15, "stop-loss per cent", "a number such as 7.5")});
      EXPECT_FLOAT_EQ(s.StopLossPercent, -1);
      EXPECT_EQ(s.NotesIndent, 0);  // line 14 came before the fault
    } else {
      EXPECT_TRUE(messages().empty());
      EXPECT_FLOAT_EQ(s.StopLossPercent, c.value);
      EXPECT_FLOAT_EQ(s.StampDuty, 15.0f);
    }
  }
}

TEST_F(ConfigFileTest, FaultyLine16KeepsLine15AndLeavesTheRest) {
  auto lines = defaultsWith(15, "3.0");
  lines[15] = "ten";
  writeFile("Zazeza.cfg", configText(lines));
  presetValues();
  ReadConfig(s);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            faultyMessage(16, "win-taking per cent", "a number such as 10.0")});
  EXPECT_FLOAT_EQ(s.StopLossPercent, 3.0f);
  EXPECT_FLOAT_EQ(s.WinPercent, -1);
  EXPECT_FLOAT_EQ(s.TradeSizeFactor, -1);
  EXPECT_FLOAT_EQ(s.Brokerage, -1);
  EXPECT_FLOAT_EQ(s.StampDuty, -1);
  // The file was closed: it can be replaced at once.
  EXPECT_TRUE(plat::deleteFile("Zazeza.cfg"));
}

TEST_F(ConfigFileTest, EmptyNumberLineIsFaultyAndTakesNothingFromTheNext) {
  for (const char* below : {"7.5", "8"}) {
    SCOPED_TRACE(below);
    sink.clear();
    auto lines = defaultsWith(14, "");
    lines[14] = below;
    writeFile("Zazeza.cfg", configText(lines));
    presetValues();
    ReadConfig(s);
    EXPECT_EQ(messages(), std::vector<std::string>{
                              faultyMessage(14, "notes indent", "a whole number such as 0")});
    EXPECT_EQ(s.NotesIndent, -1);
    EXPECT_EQ(s.NotesGuide, kDefaults[12]);
  }
}

TEST_F(ConfigFileTest, FileCutAfterLine13ReadsZerosWithoutMessage) {
  std::vector<std::string> lines(kDefaults.begin(), kDefaults.begin() + 13);
  writeFile("Zazeza.cfg", configText(lines));
  presetValues();
  ReadConfig(s);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(s.NotesGuide, kDefaults[12]);
  EXPECT_EQ(s.NotesIndent, 0);
  EXPECT_FLOAT_EQ(s.StopLossPercent, 0);
  EXPECT_FLOAT_EQ(s.StampDuty, 0);
}

// What the stock file, list and history extensions held before a read.
void presetNames(State& s) {
  s.ListExt = "-ls";
  s.HistoryExt = "-cs";
  s.DailyExt = "-tx";
  s.StockExt = "-st";
  s.Top50FileName = "-ct";
  s.WatchFileName1 = "-cw";
}

TEST_F(ConfigFileTest, AValueThatWouldMisplaceFilesIsTheFaultyLine) {
  struct Case {
    int line;
    std::string value;
    std::string what;
    std::string mustBe;
  };
  const Case cases[] = {
      {2, "", "history extension", "an extension such as .csv"},
      {2, " .cs", "history extension", "an extension such as .csv"},
      {3, "\t.tx", "daily file extension", "an extension such as .txt"},
      {3, "*", "daily file extension", "an extension such as .txt"},
      {4, "", "stock file extension", "an extension such as .stk"},
      {4, ".s k", "stock file extension", "an extension such as .stk"},
      {4, "/stk", "stock file extension", "an extension such as .stk"},
      {4, "\\stk", "stock file extension", "an extension such as .stk"},
      {4, ".st?", "stock file extension", "an extension such as .stk"},
      {1, "/lst", "stock list extension", "an extension such as .lst"},
      {6, "../ct.lst", "Top 50 list file", "a file name such as ct.lst"},
      {7, "/tmp/cw1.lst", "watch list file", "a file name such as cw1.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + ": '" + c.value + "'");
    sink.clear();
    // The State is shared by all rows, so both presets are renewed each time; otherwise values
    // stored by the row before would look like values stored by this one.
    presetNames(s);
    presetValues();
    writeFile("Zazeza.cfg", configText(defaultsWith(c.line, c.value)));
    ReadConfig(s);
    EXPECT_EQ(messages(), std::vector<std::string>{faultyMessage(c.line, c.what, c.mustBe)});
    // The lines before it are stored; it and those after it are not.
    EXPECT_EQ(s.ListExt.str(), c.line > 1 ? ".lst" : "-ls");
    EXPECT_EQ(s.StockExt.str(), c.line > 4 ? ".stk" : "-st");
    EXPECT_EQ(s.WatchFileName1, c.line > 7 ? "cw1.lst" : "-cw");
    EXPECT_FLOAT_EQ(s.StopLossPercent, -1);
  }
}

TEST_F(ConfigFileTest, AFileCutAfterAnyLineNamesTheFirstMissingExtension) {
  for (int kept = 0; kept <= 21; ++kept) {
    SCOPED_TRACE("cut after line " + std::to_string(kept));
    sink.clear();
    State fresh;
    writeFile("Zazeza.cfg",
              configText(std::vector<std::string>(kDefaults.begin(), kDefaults.begin() + kept)));
    ReadConfig(fresh);
    // An empty stock list extension is allowed: the first that is not is
    // the history's, on line 2.
    const int faulty = kept < 4 ? std::max(kept + 1, 2) : 0;
    // Both tables are indexed by value line, with empty places for 0 and 1, which are never looked
    // up. With 0 or 1 lines kept the faulty line is 2, with 2 kept it is 3, with 3 kept it is 4,
    // and from 4 on there is none.
    const char* const whats[] = {"", "", "history extension", "daily file extension",
                                 "stock file extension"};
    const char* const examples[] = {"", "", ".csv", ".txt", ".stk"};
    std::vector<std::string> expected;
    if (faulty != 0) {
      expected.push_back(
          faultyMessage(faulty, whats[faulty], std::string("an extension such as ") +
                                                   examples[faulty]));
    }
    EXPECT_EQ(messages(), expected);
    // The gate of the writers refuses the settings held, naming the same
    // line, for as long as they would misplace files.
    sink.clear();
    // The gate works out the line from the settings held, without reading the file again; the sink
    // was cleared just before, so the message checked next is its own.
    EXPECT_EQ(SettingsPlaceFilesSafely(fresh), faulty == 0);
    EXPECT_EQ(messages(), expected);
  }
}

TEST_F(ConfigFileTest, TheWritersGateNamesTheLineThatLeftTheStockExtensionUnread) {
  SetDefaultConfig(s);
  EXPECT_TRUE(SettingsPlaceFilesSafely(s));
  s.StockExt = "";
  // With sayWhy false the refusal is the same but silent.
  EXPECT_FALSE(SettingsPlaceFilesSafely(s, false));
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(SettingsPlaceFilesSafely(s));
  s.HistoryExt = "";
  EXPECT_FALSE(SettingsPlaceFilesSafely(s));
  EXPECT_EQ(messages(), (std::vector<std::string>{
                            faultyMessage(4, "stock file extension", "an extension such as .stk"),
                            faultyMessage(2, "history extension", "an extension such as .csv")}));
}

TEST_F(ConfigFileTest, WholeLinesKeepBlanksAndLetterCase) {
  auto lines = defaultsWith(11, "REVERSE");
  lines[4] = "  Code  ";
  writeFile("Zazeza.cfg", configText(lines));
  ReadConfig(s);
  EXPECT_EQ(s.ReverseOption, "REVERSE");
  EXPECT_EQ(s.HeaderWord, "  Code  ");
}

TEST_F(ConfigFileTest, NameIsFoundRegardlessOfLetterCase) {
  writeFile("ZAZEZA.CFG", configText(defaultsWith(17, "6")));
  ReadConfig(s);
  EXPECT_FLOAT_EQ(s.TradeSizeFactor, 6.0f);
}

TEST_F(ConfigFileTest, FailedDefaultWriteLeavesNoCutFile) {
  // Only writing and closing fail. Other operations pass, so the file can be created first and
  // removed after the failure.
  plat::setFileFaultHook([](plat::FileOp op, const std::string&) {
    if (op == plat::FileOp::Write || op == plat::FileOp::Close) throw plat::InOutError(101);
  });
  EXPECT_THROW(WriteDefaultConfig(s), plat::InOutError);
  plat::setFileFaultHook({});
  EXPECT_FALSE(plat::fileExists("Zazeza.cfg"));
  // The globals must still be unset: a failed write does not leave the defaults in force.
  EXPECT_TRUE(s.StockExt.empty());
}

}  // namespace
