// Reading a program's command line: options with or without a value,
// arguments after them, and a help text that lists the options.
//
// Arguments are file names and numbers in the system's own encoding and are
// passed on byte for byte. Long options are written "--name value" or
// "--name=value"; single-letter ones "-n". Nothing here needs the
// application object, so the line can be read before deciding how the
// program starts.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace plat {

struct CommandLineOption {
  // The first name is the one results are filed under; the others are
  // aliases ("h" beside "help").
  std::vector<std::string> names;
  std::string description;
  // The value's placeholder in the help text; empty for a switch.
  std::string valueName;
};

struct ParsedCommandLine {
  // False when the line names an unknown option or lacks a value; `error`
  // then says which, as one sentence.
  bool ok = false;
  std::string error;
  // Each option given, under its first name, with its values in the order
  // given (a switch has one empty value per use).
  std::map<std::string, std::vector<std::string>> options;
  // The arguments that are no option or option value, in order.
  std::vector<std::string> arguments;

  bool isSet(const std::string& name) const { return options.count(name) != 0; }
  // The last value given for the option; empty when it was not given.
  std::string value(const std::string& name) const;
};

// Reads `arguments` (without the program's own name) against `options`.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandLineOption>& options);

// The help text: a usage line for `program` with `argumentsSyntax`, the
// `description`, and every option with its value and description.
std::string commandLineHelp(const std::string& program, const std::string& description,
                            const std::vector<CommandLineOption>& options,
                            const std::string& argumentsSyntax);

// A program text (8-bit, in the Windows code page of its files) in the
// system's encoding, for printing on a terminal.
std::string toLocalText(const std::string& text);

}  // namespace plat
