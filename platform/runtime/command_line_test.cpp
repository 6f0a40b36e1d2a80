/*
 * Checks how a command line is split into options and arguments, which error a bad one reports,
 * how the help text is laid out and how program texts are re-encoded. The two parsing tests are
 * tables: a row holds the raw arguments and one expected string, and Describe flattens the parsed
 * result into that same form. Both parse against kOptions, so changing an entry there can shift
 * the expected strings of either table.
 */
#include "platform/runtime/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plat {
namespace {

// Covers switches and valued options, long and single-letter names. "w" is also the first letter
// of "workdir", so the rows with "-w" show that a single dash picks the letter and not the long
// name.
const std::vector<CommandLineOption> kOptions = {
    {{"workdir"}, "Work in DIR.", "DIR"},
    {{"import"}, "Import.", ""},
    {{"help", "h"}, "Help.", ""},
    {{"version", "v"}, "Version.", ""},
    {{"w"}, "A letter with a value.", "W"},
};

// What a reading found, as one line: "name=value,value ... | arguments".
std::string Describe(const ParsedCommandLine& parsed) {
  if (!parsed.ok) return "error: " + parsed.error;
  std::string text;
  // The map walks in name order, not in the order typed, so expected strings list options
  // alphabetically.
  for (const auto& [name, values] : parsed.options) {
    text += name + "=";
    // A switch stores one empty value per use, so "--import" given twice joins two empty strings
    // and reads "import=,".
    for (std::size_t i = 0; i < values.size(); ++i) text += (i > 0 ? "," : "") + values[i];
    text += " ";
  }
  text += "|";
  for (const std::string& argument : parsed.arguments) text += " " + argument;
  return text;
}

TEST(CommandLineTest, ReadsOptionsAndArguments) {
  // A valued option takes the next argument even if it looks like an option: "--workdir --import"
  // gives workdir the value "--import". In "-hwX" the switch h lets reading go on to w, which
  // takes the rest, "X".
  struct Case {
    std::vector<std::string> arguments;
    std::string found;
  } const cases[] = {
      {{}, "|"},
      {{"a.csv", "b.csv"}, "| a.csv b.csv"},
      {{"--import", "a.csv"}, "import= | a.csv"},
      {{"a.csv", "--import"}, "import= | a.csv"},
      {{"--workdir", "x", "a"}, "workdir=x | a"},
      {{"--workdir=x=y"}, "workdir=x=y |"},
      {{"--workdir", "--import"}, "workdir=--import |"},
      {{"--workdir", "a", "--workdir", "b"}, "workdir=a,b |"},
      {{"--import", "--import"}, "import=, |"},
      {{"-h"}, "help= |"},
      {{"--h", "--help"}, "help=, |"},
      {{"-hv"}, "help= version= |"},
      {{"-wVALUE"}, "w=VALUE |"},
      {{"-w=VALUE"}, "w=VALUE |"},
      {{"-w", "VALUE"}, "w=VALUE |"},
      {{"-hwX"}, "help= w=X |"},
      {{"-", "--", "--import", "-h"}, "| - --import -h"},
      // Bytes of any encoding pass as they are.
      {{"caf\xe9.csv", "\xc3\xa9t\xe9"}, "| caf\xe9.csv \xc3\xa9t\xe9"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    // The typed line is printed on failure, since the loop would otherwise not tell which row
    // failed.
    EXPECT_EQ(Describe(parseCommandLine(c.arguments, kOptions)), c.found) << "line:" << line;
  }
}

TEST(CommandLineTest, NamesWhatIsWrong) {
  // Errors from a run of letters name only the letter at fault with its own dash: "-hq" reports
  // "-q". In the row with "--x", that text is the value of "--workdir", so "--y" is the first
  // unknown option.
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } const cases[] = {
      {{"--frobnicate"}, "Unknown option '--frobnicate'."},
      {{"--frobnicate=3"}, "Unknown option '--frobnicate'."},
      {{"-q"}, "Unknown option '-q'."},
      {{"-hq"}, "Unknown option '-q'."},
      {{"-xyz"}, "Unknown option '-x'."},
      // The first unknown one is named, before a fault of a value.
      {{"--workdir", "--x", "--y"}, "Unknown option '--y'."},
      {{"--workdir"}, "Missing value after '--workdir'."},
      {{"-w"}, "Missing value after '-w'."},
      {{"--import=yes"}, "Unexpected value after '--import'."},
      {{"-h=1"}, "Unexpected value after '-h'."},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += " " + argument;
    EXPECT_EQ(Describe(parseCommandLine(c.arguments, kOptions)), "error: " + c.error)
        << "line:" << line;
  }
}

TEST(CommandLineTest, HelpWrapsEachDescriptionBesideItsNames) {
  const std::vector<CommandLineOption> options = {
      {{"workdir"}, "Work in the folder DIR, made when missing (default: the current folder).",
       "DIR"},
      {{"help", "h"}, "Show this help.", ""},
  };
  // The descriptions start at column 19: two spaces, the 15 characters of "--workdir <DIR>", two
  // more spaces. The first line ends at 74 columns because " current" would bring it to 82, past
  // the limit of 79.
  EXPECT_EQ(commandLineHelp("Prog", "Prog does things.\nTwo lines.", options, "FILE..."),
            "Usage: Prog [options] FILE...\n"
            "Prog does things.\n"
            "Two lines.\n"
            "\n"
            "Options:\n"
            "  --workdir <DIR>  Work in the folder DIR, made when missing (default: the\n"
            "                   current folder).\n"
            "  --help, -h       Show this help.\n");
}

TEST(CommandLineTest, ProgramTextsReachTheTerminalInUtf8) {
  // Bytes 0x80 and 0x96 are the euro sign and the en dash in Windows-1252 but control codes in
  // Latin-1, so this tells the two encodings apart.
  EXPECT_EQ(toLocalText("Caf\xe9 \x80 \x96 5%"), "Caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x93 5%");
}

}  // namespace
}  // namespace plat
