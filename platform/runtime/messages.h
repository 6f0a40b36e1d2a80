// The program's messages to its user, and the one place where an error
// raised inside a handler is caught.
//
// A message (OK only), a Yes/No question and the standard error box are all
// captioned with the application title and go to one sink: the window layer
// installs one that shows message boxes, the command line one that prints
// each message on standard error, tests one that records them. So the data
// routines can report to the user with or without a window.
//
// A sink installed with setMessageSink() takes every message; with none, the
// standard sink does (the window layer's boxes once its application object
// exists); with neither, messages are printed on standard error and
// questions are answered No.
//
// Threads: the program's messages belong to its main thread. Another thread
// may show a message only through a sink of its own (setThreadMessageSink);
// every other function here is for the main thread alone.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The task-bar title and caption of every message box.
void setApplicationTitle(const std::string& title);
const std::string& applicationTitle();

// A modal message with an OK button. "\r" in the text is a line break.
void showMessage(const std::string& text);
// A Yes/No question; true for Yes.
bool askYesNo(const std::string& text);
// The standard error box.
void showErrorBox(const std::string& text);

// Runs one handler. A PlatformError, a std::exception or anything else raised
// inside it ends the handler and is shown in the standard error box; the
// caller goes on.
void dispatch(const std::function<void()>& handler) noexcept;

// True while a handler runs (inside dispatch()), also while it waits in a
// message box.
bool handlerRunning();

// Runs `action` through dispatch() in its turn: at once when no handler is
// running, else right after the outermost handler has ended. An event that a
// nested event loop (a message box's) delivers in the middle of a handler
// thus never runs inside it.
void runInTurn(std::function<void()> action);

// The fault messages of one run of a file reader. A file of garbage must not
// bury the user under one box per line: the first kShown are shown as they
// come, the rest are counted and their lines' words noted, and finish() then
// shows one more box that says how many there were in all and lists the
// words of those not shown (up to kListed, then "and N more"), so that the
// user can tell which lines they were. A sink that shows every message (the
// command line's) gets every one of them, and no count.
class FaultMessages {
 public:
  static constexpr int kShown = 10;
  static constexpr int kListed = 20;
  // `what` tells what became of the lines in the closing box: "faulty lines
  // were left out" unless given.
  explicit FaultMessages(std::string what = "faulty lines were left out");
  // Shows `text`, or once kShown were shown, notes `word` (the word that
  // tells the line apart: its first word, a code, a name) for finish().
  void show(const std::string& text, std::string_view word = {});
  // Shows the count of all faults when some were not shown; does nothing
  // otherwise. Call it once the reader is through.
  void finish();
  int count() const { return count_; }

 private:
  std::string what_;
  std::vector<std::string> unshownWords_;
  int count_ = 0;
};

// The first word of `line`: the characters up to the first blank or control
// character after any leading ones.
std::string_view firstWord(std::string_view line);

// --- sinks

struct MessageRecord {
  enum class Kind { Message, Question, Error };
  Kind kind;
  std::string caption;
  std::string text;  // as the program passed it ("\r" unchanged)
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Receives one message; the result answers a question (true = Yes).
  virtual bool receive(const MessageRecord& record) = 0;
  // True for a sink that wants every message, however many (a log), rather
  // than the few boxes a user can read; FaultMessages then caps nothing.
  virtual bool showsEveryMessage() const { return false; }
};

// Installs a sink for every message from now on (nullptr hands them back to
// the standard sink). The caller keeps ownership. Returns the sink replaced.
MessageSink* setMessageSink(MessageSink* sink);
// The sink installed, or nullptr.
MessageSink* messageSink();

// Installs a sink for the messages of the calling thread alone, ahead of
// every other sink and handed each record directly (nullptr: the thread's
// messages go the common way again). A helper thread that works for a
// handler keeps its messages there, to be shown in their turn by the thread
// that runs the handler. Returns the sink replaced.
MessageSink* setThreadMessageSink(MessageSink* sink);

// The sink used when none is installed (nullptr: standard error). The window
// layer's application object sets it. Returns the sink replaced.
MessageSink* setStandardMessageSink(MessageSink* sink);

// How a message reaches its sink: `deliver` hands `record` to `sink` and
// returns the answer. The window layer puts its own in place so that, after
// every message, whichever sink took it, the window that was active is
// activated again; nullptr hands the record straight to the sink.
using MessageDelivery = bool (*)(MessageSink& sink, const MessageRecord& record);
void setMessageDelivery(MessageDelivery deliver);

// A sink that keeps every message and answers questions from a queue (Yes
// when the queue is empty).
class RecordingSink : public MessageSink {
 public:
  bool receive(const MessageRecord& record) override;
  std::vector<MessageRecord> records;
  std::deque<bool> answers;
  // The texts of all messages in order.
  std::vector<std::string> texts() const;
  void clear() { records.clear(); }
};

}  // namespace plat
