/*
 * Turns the messages raised while a command runs into single lines on an error stream.
 * Constructing the sink puts it in the place of the current one, and destroying it puts that one
 * back, so nested sinks must end in the reverse order of their making.
 */
#include "main/command.h"

#include <ostream>

#include "platform/runtime/command_line.h"

PrintingSink::PrintingSink(std::ostream& err) : err_(err), previous_(plat::messageSink()) {
  plat::setMessageSink(this);
}

PrintingSink::~PrintingSink() { plat::setMessageSink(previous_); }

bool PrintingSink::receive(const plat::MessageRecord& record) {
  say(lineOf(record));
  return false;
}

std::string PrintingSink::lineOf(const plat::MessageRecord& record) {
  std::string text = plat::toLocalText(record.text);
  // One line each: the box's line breaks become blanks.
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      // "A\r\n\r\nB" becomes "A B": a run of breaks leaves one blank, and breaks at the start
      // leave none.
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += text[i];
    }
  }
  if (record.kind == plat::MessageRecord::Kind::Question) line += " (answered No)";
  return line;
}

void PrintingSink::say(const std::string& text) {
  if (held != nullptr) {
    // The subject isn't kept with the text, so it has to be set again before the line is said
    // later.
    held->push_back(text);
    return;
  }
  err_ << subject << ": " << text << '\n';
  ++count;
}
