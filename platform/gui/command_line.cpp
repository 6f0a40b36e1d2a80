/*
 * Reads a program's arguments and builds its help text, both with a QCommandLineParser set up by
 * the same helper, so the options accepted and the options listed come from one description.
 * Parsing copies the parser's findings into plain maps and vectors of std::string, with each
 * option filed under its first name whichever alias was typed. Text enters and leaves Qt in the
 * local 8-bit encoding. A bad line is reported in the result, and the caller decides what to do
 * about it.
 */
#include "platform/gui/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

#include "platform/gui/qt_bridge.h"

namespace plat {

namespace {

QString local(const std::string& text) { return QString::fromLocal8Bit(text); }
std::string local(const QString& text) { return text.toLocal8Bit().toStdString(); }

QCommandLineOption toQtOption(const CommandLineOption& option) {
  QStringList names;
  for (const std::string& name : option.names) names << local(name);
  return QCommandLineOption(names, local(option.description), local(option.valueName));
}

void addOptions(QCommandLineParser& parser, const std::vector<CommandLineOption>& options) {
  // Long options need two dashes, so "-abc" reads as three letters and a
  // misspelt "-workdir" is reported instead of taken apart.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
  // Options are recognised after file names too: "notes.txt -v" still sets v. A bare "--" makes
  // the rest positional.
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  for (const CommandLineOption& option : options) parser.addOption(toQtOption(option));
}

}  // namespace

// The last use wins, so "--size 1 --size 2" gives "2". A switch that was given also yields an
// empty string here; isSet() tells it from an absent one.
std::string ParsedCommandLine::value(const std::string& name) const {
  auto found = options.find(name);
  if (found == options.end() || found->second.empty()) return {};
  return found->second.back();
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments,
                                   const std::vector<CommandLineOption>& options) {
  QCommandLineParser parser;
  addOptions(parser, options);
  // The parser skips the first entry as the program's name. Without this filler the first real
  // argument would be lost.
  QStringList line{QStringLiteral("program")};
  for (const std::string& argument : arguments) line << local(argument);

  ParsedCommandLine result;
  if (!parser.parse(line)) {
    result.error = local(parser.errorText());
    // The user typed the option with its dashes; the parser's text drops them.
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
      const std::string name = local(unknown.front());
      std::string typed = "-" + name;
      // For "--wrokdir=x" the part before '=' is "--wrokdir", which without its dashes equals the
      // reported name, so the message shows it as typed. In a group such as "-abc" no argument
      // matches a lone "b", and "-b" stays. Arguments without a leading dash, or of dashes alone,
      // are passed over.
      for (const std::string& argument : arguments) {
        const std::string option = argument.substr(0, argument.find('='));
        const std::size_t dashes = option.find_first_not_of('-');
        if (dashes != 0 && dashes != std::string::npos && option.substr(dashes) == name) {
          typed = option;
          break;
        }
      }
      result.error = "Unknown option '" + typed + "'.";
    }
    return result;
  }
  result.ok = true;
  for (const CommandLineOption& option : options) {
    // Every option needs at least one name, since the first is the key in the result.
    const QString name = local(option.names.front());
    if (!parser.isSet(name)) continue;
    std::vector<std::string>& values = result.options[option.names.front()];
    if (option.valueName.empty()) {
      // A switch given twice counts once per use, like a value option.
      for (const QString& given : parser.optionNames()) {
        // The parser lists names as they were typed, so "-h --help" matches two aliases and adds
        // two empty values.
        for (const std::string& alias : option.names) {
          if (given == local(alias)) values.emplace_back();
        }
      }
    } else {
      for (const QString& value : parser.values(name)) values.push_back(local(value));
    }
  }
  for (const QString& argument : parser.positionalArguments()) {
    result.arguments.push_back(local(argument));
  }
  return result;
}

std::string commandLineHelp(const std::string& program, const std::string& description,
                            const std::vector<CommandLineOption>& options,
                            const std::string& argumentsSyntax) {
  QCommandLineParser parser;
  addOptions(parser, options);
  parser.setApplicationDescription(local(description));
  QString text = parser.helpText();
  // Without an application object Qt cannot know the program's name, and it
  // lists the arguments only when they are declared one by one.
  const QString usagePrefix = QStringLiteral("Usage: ");
  const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
  // Only the first line is exchanged, up to but not including its line end. A text that does not
  // begin with the expected prefix is left as Qt made it.
  if (text.startsWith(usagePrefix) && lineEnd > 0) {
    text.replace(0, lineEnd,
                 usagePrefix + local(program) + QStringLiteral(" [options] ") +
                     local(argumentsSyntax));
  }
  return local(text);
}

std::string toLocalText(const std::string& text) {
  return local(bridge::toQString(text));
}

}  // namespace plat
