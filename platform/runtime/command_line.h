// Reading a program's command line: options with or without a value,
// arguments after them, and a help text that lists the options.
//
// Arguments are file names and numbers in the system's own encoding and are
// passed on byte for byte. Long options are written "--name value" or
// "--name=value" (any of an option's names may be written so); single-letter
// ones "-n", several of them run together as "-hv", and a value after the
// letter ("-nVALUE", "-n=VALUE") or as the next argument. Options may follow
// arguments; after "--" everything is an argument, and so is "-" alone.
// Standard library only: the line is read before deciding whether the
// program needs the toolkit at all.
//
// Threads: the command line is read once, on the main thread; its results
// are plain values.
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
  // False when the line names an unknown option, lacks a value or gives a
  // switch one; `error` then says which, as one sentence: "Unknown option
  // '--name'." (as typed; the first such), "Missing value after '--name'.",
  // "Unexpected value after '--name'.".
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
// `description`, and every option with its names, its value and its
// description, wrapped to 79 columns.
std::string commandLineHelp(const std::string& program, const std::string& description,
                            const std::vector<CommandLineOption>& options,
                            const std::string& argumentsSyntax);

// A program text (8-bit, in the Windows code page of its files) in the
// terminal's encoding, UTF-8; a name that is UTF-8 already (a file name, a
// company name saved in UTF-8) as it stands (shownAsUtf8).
std::string toLocalText(const std::string& text);

}  // namespace plat
