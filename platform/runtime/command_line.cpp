/*
 * Reads a command line against a table of options and writes the help text for the same table.
 * parseCommandLine hands the work to a Reading, which walks the arguments once, sorts them into
 * options and plain arguments, and keeps faults aside until the end. Values are filed under an
 * option's first name, whichever name was typed, and ParsedCommandLine::value looks them up by
 * that name. commandLineHelp builds the column of names first, since its width decides how
 * OptionLines wraps the descriptions.
 */
#include "platform/runtime/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

#include "platform/runtime/ansi_text.h"

namespace plat {

namespace {

// The result points into the caller's vector and is null when no option has the name.
const CommandLineOption* FindOption(const std::vector<CommandLineOption>& options,
                                    const std::string& name) {
  for (const CommandLineOption& option : options) {
    if (std::find(option.names.begin(), option.names.end(), name) != option.names.end()) {
      return &option;
    }
  }
  return nullptr;
}

// How the user typed the unknown option `name`: the first argument whose
// part before any "=" is `name` behind one or more dashes; else "-name".
std::string TypedOption(const std::string& name, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::string option = argument.substr(0, argument.find('='));
    const std::size_t dashes = option.find_first_not_of('-');
    // At least one dash is required, so a plain argument that happens to equal the name is passed
    // over.
    if (dashes != 0 && dashes != std::string::npos && option.substr(dashes) == name) {
      return option;
    }
  }
  // Reached for a letter inside a group: with "-xyz" and y unknown, no argument is y alone behind
  // its dashes, so the message says "-y".
  return "-" + name;
}

// The reading of one line: every option found, the first unknown name, the
// last fault of a value.
class Reading {
 public:
  Reading(const std::vector<std::string>& arguments, const std::vector<CommandLineOption>& options)
      : arguments_(arguments), options_(options) {}

  ParsedCommandLine read() {
    bool onlyArguments = false;
    // The index is a member because takeValue moves it on when it uses up the following argument
    // as a value.
    for (next_ = 0; next_ < arguments_.size(); ++next_) {
      const std::string& argument = arguments_[next_];
      // An empty argument and a lone "-" are too short to be options and count as plain arguments,
      // as does everything after "--".
      if (onlyArguments || argument.size() < 2 || argument[0] != '-') {
        result_.arguments.push_back(argument);
      } else if (argument == "--") {
        onlyArguments = true;
      } else if (argument[1] == '-') {
        const std::size_t assign = argument.find('=');
        // For "--out=x" the "=" stands at 5, so 3 characters from position 2 give "out".
        const std::string name =
            argument.substr(2, assign == std::string::npos ? std::string::npos : assign - 2);
        if (found(name)) takeValue(name, argument);
      } else {
        readLetters(argument);
      }
    }
    // An unknown option outranks a faulty value, wherever the two stand in the line.
    if (!unknown_.empty()) {
      result_.error = "Unknown option '" + TypedOption(unknown_, arguments_) + "'.";
    } else {
      result_.error = valueError_;
    }
    result_.ok = result_.error.empty();
    // A failed reading hands out nothing but its error, so a caller cannot act on half a line.
    if (!result_.ok) {
      result_.options.clear();
      result_.arguments.clear();
    }
    return result_;
  }

 private:
  // Notes a use of `name`; false when no option has it.
  bool found(const std::string& name) {
    const CommandLineOption* option = FindOption(options_, name);
    if (option == nullptr) {
      if (unknown_.empty()) unknown_ = name;
      return false;
    }
    // The entry is made even before a value is known. A switch adds one empty string at each use,
    // so "-v -v" leaves two and the uses can be counted.
    std::vector<std::string>& values = result_.options[option->names.front()];
    if (option->valueName.empty()) values.emplace_back();
    return true;
  }

  // The value of the option `name` found in `argument`: after its "=", else
  // the next argument, whatever it holds; a switch takes none.
  void takeValue(const std::string& name, const std::string& argument) {
    // Never null here: both callers have made sure that the name is known.
    const CommandLineOption* option = FindOption(options_, name);
    const std::size_t assign = argument.find('=');
    if (option->valueName.empty()) {
      if (assign != std::string::npos) {
        valueError_ = "Unexpected value after '" + argument.substr(0, assign) + "'.";
      }
      return;
    }
    std::vector<std::string>& values = result_.options[option->names.front()];
    if (assign != std::string::npos) {
      values.push_back(argument.substr(assign + 1));
    } else if (next_ + 1 < arguments_.size()) {
      // Stepping the index first keeps read() from seeing the value again as an argument of its
      // own. With "--out --help", where out takes a value, "--help" becomes that value.
      values.push_back(arguments_[++next_]);
    } else {
      valueError_ = "Missing value after '" + argument + "'.";
    }
  }

  // "-abc": the letters a, b and c; a letter that takes a value takes the
  // rest of the argument (after an "=") when there is any.
  void readLetters(const std::string& argument) {
    std::string name;
    for (std::size_t at = 1; at < argument.size(); ++at) {
      name = argument.substr(at, 1);
      // An unknown letter is noted by found() and the walk goes on; only the first one is
      // reported.
      if (!found(name)) continue;
      const CommandLineOption* option = FindOption(options_, name);
      const bool rest = at + 1 < argument.size();
      if (!option->valueName.empty()) {
        // Nothing follows the letter in this argument, so takeValue below fetches the next one.
        if (!rest) break;
        // "-ofile" and "-o=file" both give "file", and "-o=" gives an empty value.
        if (argument[at + 1] == '=') ++at;
        result_.options[option->names.front()].push_back(argument.substr(at + 1));
        return;
      }
      // A "=" after a switch ends the walk, so that takeValue can report the unexpected value.
      if (rest && argument[at + 1] == '=') break;
    }
    // Serves the letter at which the walk ended. It may be an unknown one, which takeValue must
    // not be given.
    if (FindOption(options_, name) != nullptr) takeValue(name, argument);
  }

  // References to the caller's vectors, which must outlive the object; parseCommandLine uses it up
  // within one expression.
  const std::vector<std::string>& arguments_;
  const std::vector<CommandLineOption>& options_;
  std::size_t next_ = 0;
  ParsedCommandLine result_;
  std::string unknown_;
  std::string valueError_;
};

// One option's lines of the help: its names in a column `nameWidth` wide,
// its description wrapped beside them so that no line passes column 79.
std::string OptionLines(const std::string& names, std::size_t nameWidth,
                        const std::string& description) {
  const std::string indentation = "  ";
  std::size_t nameIndex = 0;
  // Hands out the names piece by piece, one column width at a time, and empty strings once they
  // are used up. The min keeps substr from starting beyond the end.
  const auto nextNames = [&] {
    std::string section = names.substr(std::min(nameIndex, names.size()), nameWidth);
    nameIndex += section.size();
    return section;
  };
  const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };

  std::string text;
  // The room left for the description: with a names column of 20 it is 79 - (2 + 20 + 1) = 56.
  // Signed, like the positions below, because -1 stands for "none".
  const std::ptrdiff_t max = 79 - static_cast<std::ptrdiff_t>(indentation.size() + nameWidth + 1);
  const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(description.size());
  std::ptrdiff_t lineStart = 0;
  std::ptrdiff_t lastBreakable = -1;
  std::ptrdiff_t x = 0;
  for (std::ptrdiff_t i = 0; i < length; ++i) {
    ++x;
    const char c = description[static_cast<std::size_t>(i)];
    if (isSpace(c)) lastBreakable = i;
    std::ptrdiff_t breakAt = -1;
    std::ptrdiff_t nextLineStart = -1;
    // The line has become too long: it ends at its last blank, and that blank is dropped.
    if (x > max && lastBreakable != -1) {
      breakAt = lastBreakable;
      nextLineStart = lastBreakable + 1;
    } else if ((x > max - 1 && lastBreakable == -1) || i == length - 1) {
      // A first word longer than the room has no blank to break at, so it is cut where the line is
      // full.
      breakAt = i + 1;
      nextLineStart = breakAt;
    } else if (c == '\n') {
      breakAt = i;
      nextLineStart = i + 1;
    }
    if (breakAt == -1) continue;
    std::string section = nextNames();
    // Padded even when no names are left, so that the wrapped lines stay aligned under the first.
    section.resize(std::max(section.size(), nameWidth), ' ');
    text += indentation + section + ' ';
    text += description.substr(static_cast<std::size_t>(lineStart),
                               static_cast<std::size_t>(breakAt - lineStart));
    text += '\n';
    x = 0;
    lastBreakable = -1;
    lineStart = nextLineStart;
    // A line does not begin with a blank.
    if (lineStart < length && isSpace(description[static_cast<std::size_t>(lineStart)])) {
      ++lineStart;
    }
    i = lineStart;
  }
  while (nameIndex < names.size()) text += indentation + nextNames() + '\n';
  return text;
}

}  // namespace

// The last use wins where an option is given several times. An empty result can mean an absent
// option, a switch or an empty value; `options` itself tells them apart.
std::string ParsedCommandLine::value(const std::string& name) const {
  auto found = options.find(name);
  if (found == options.end() || found->second.empty()) return {};
  return found->second.back();
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandLineOption>& options) {
  return Reading(arguments, options).read();
}

std::string commandLineHelp(const std::string& program, const std::string& description,
                            const std::vector<CommandLineOption>& options,
                            const std::string& argumentsSyntax) {
  std::string text = "Usage: " + program;
  if (!options.empty()) text += " [options]";
  if (!argumentsSyntax.empty()) text += " " + argumentsSyntax;
  text += '\n';
  if (!description.empty()) text += description + '\n';
  text += '\n';
  if (options.empty()) return text;
  text += "Options:\n";
  std::vector<std::string> names;
  std::size_t longest = 0;
  for (const CommandLineOption& option : options) {
    std::string line;
    for (const std::string& name : option.names) {
      if (!line.empty()) line += ", ";
      // One dash for a single letter, two for a longer name, because the parser reads "-name" as a
      // group of letters.
      line += (name.size() == 1 ? "-" : "--") + name;
    }
    if (!option.valueName.empty()) line += " <" + option.valueName + ">";
    longest = std::max(longest, line.size());
    names.push_back(line);
  }
  const std::size_t nameWidth = std::min<std::size_t>(50, longest + 1);
  for (std::size_t i = 0; i < options.size(); ++i) {
    text += OptionLines(names[i], nameWidth, options[i].description);
  }
  return text;
}

// For showing only: a character cut short at the end of a UTF-8 text is dropped, so the result
// need not hold all the bytes of the input.
std::string toLocalText(const std::string& text) { return shownAsUtf8(text); }

}  // namespace plat
