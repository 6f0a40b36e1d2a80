// What every command works with: the command line as read, the exit
// statuses, and the sink that prints a command's messages on standard
// error. The commands' own files (import_commands.h, stock_commands.h,
// chart_command.h) and the command line's reader (command_line.h) share it.
// Called from the command's one thread alone.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/runtime/messages.h"
#include "state/state.h"

// Exit statuses.
inline constexpr int kExitDone = 0;      // no message was shown
inline constexpr int kExitMessages = 1;  // at least one message was shown (--check: a problem)
inline constexpr int kExitUsage = 2;     // a wrong command line, or a file that is missing
inline constexpr int kExitLocked = 3;    // the working folder stayed locked

// The name a command's own messages stand under.
inline constexpr const char* kProgramName = "Kelvanto";

enum class CommandAction { Window, Help, Version, Import, TopUp, Check, Repair, Split, Chart };

// The range of days a chart shows: as the range boxes give it (none ticked:
// the last year; "All"; "200"; "100"), or the From and To lines of Detail.
enum class ChartRange { LastYear, All, Last200, Last100, FromTo };

struct CommandLine {
  CommandAction action = CommandAction::Window;
  // Not empty when the line can't be carried out: what is wrong, as one
  // sentence (the exit status is then kExitUsage).
  std::string usageError;
  // The working folder, "~" expanded; empty for the current folder.
  std::string workingFolder;
  // The folder the program was started in: relative FILE and OUT names are
  // taken from there.
  std::string startFolder;
  std::vector<std::string> files;  // as given (--check and --repair: the STOCKs)
  // For --import and --topup: whether each FILE was there when the command
  // began, before it waited for the working folder (empty: not looked at).
  std::vector<bool> foundAtStart;
  // --split: the first day at the new share count and the ratio, as read
  // from the STOCK DATE RATIO that `files` holds; --force makes a split noted
  // before again.
  std::int32_t splitDay = 0;
  std::int64_t splitNewShares = 1;
  std::int64_t splitOldShares = 1;
  bool force = false;
  bool strict = false;  // --check: warnings count as problems
  std::string stock;               // as given: a file name, with or without its extension
  std::string picture;             // the PNG's path, made absolute
  // --png-dir: the folder of the pictures, made absolute; the stocks are
  // `stock` and `files`, or with `allStocks` every stock file.
  std::string pictureFolder;
  bool allStocks = false;
  ChartRange range = ChartRange::LastYear;
  std::int32_t fromLine = 0;
  std::int32_t toLine = 0;
  int screenWidth = 800;
  int screenHeight = 600;
  ChartLayers layers;  // the chart's layers, all off unless asked for
};

// Prints every message box to standard error, after the name of the file
// being handled (`subject`), and counts them, for as long as it exists.
// Questions are answered No: a command changes nothing that the user was to
// be asked about.
class PrintingSink : public plat::MessageSink {
 public:
  explicit PrintingSink(std::ostream& err);
  ~PrintingSink() override;
  PrintingSink(const PrintingSink&) = delete;
  PrintingSink& operator=(const PrintingSink&) = delete;

  bool receive(const plat::MessageRecord& record) override;
  // A log of a command holds every message: none is left for a count.
  bool showsEveryMessage() const override { return true; }

  // Prints a message of the command itself, counted like a box.
  void say(const std::string& text);

  // The line that receive() prints after the subject for `record`.
  static std::string lineOf(const plat::MessageRecord& record);

  std::string subject = kProgramName;
  int count = 0;
  // While set, each line goes here instead, neither printed nor counted, to
  // be said in its turn: a batch prints its files' lines in the command
  // line's order, whichever file was done first.
  std::vector<std::string>* held = nullptr;

 private:
  std::ostream& err_;
  plat::MessageSink* previous_;
};
