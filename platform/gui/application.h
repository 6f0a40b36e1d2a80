// The application object, the one event dispatch, the message boxes and the
// screen.
//
// Every call from the layer into a program handler goes through dispatch():
// an error raised inside the handler ends it, is shown in the standard error
// box and the program goes on.
//
// Message boxes: after a box closes (or a test sink answered it) the activate
// handler of the window that was active runs once; the native activation that
// follows a real box does not run it a second time.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class Form;

class Application {
 public:
  // Creates the Qt application. Only one may exist at a time.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The task-bar title and caption of every message box.
  static void setTitle(const std::string& title);
  static const std::string& title();

  // Shows `mainForm` and runs the event loop until it is closed. Returns the
  // loop's exit code.
  int run(Form& mainForm);

  // Handles pending events (used by start-up painting and by tests).
  static void processEvents();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Runs one handler. A PlatformError, a std::exception or anything else raised
// inside it is caught here and shown in the standard error box.
void dispatch(const std::function<void()>& handler) noexcept;

// The size of the screen in pixels (tests may replace it).
int screenWidth();
int screenHeight();
void setScreenSizeForTesting(int width, int height);  // 0, 0 restores

// A modal message with an OK button, captioned with the application title.
// "\r" in the text is a line break.
void showMessage(const std::string& text);
// The fault messages of one run of a file reader. A file of garbage must not
// bury the user under one box per line: the first kShown are shown as they
// come, the rest are only counted, and finish() then shows one more box that
// says how many faulty lines were left out in all.
class FaultMessages {
 public:
  static constexpr int kShown = 10;
  void show(const std::string& text);
  // Shows the count of all faults when some were not shown; does nothing
  // otherwise. Call it once the reader is through.
  void finish();
  int count() const { return count_; }

 private:
  int count_ = 0;
};

// A Yes/No question; true for Yes.
bool askYesNo(const std::string& text);
// The standard error box, captioned with the application title.
void showErrorBox(const std::string& text);

// --- test sink: message boxes are recorded instead of shown

struct MessageRecord {
  enum class Kind { Message, Question, Error };
  Kind kind;
  std::string caption;
  std::string text;  // as the program passed it ("\r" unchanged)
};

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  // Receives one box; the result answers a question (true = Yes).
  virtual bool receive(const MessageRecord& record) = 0;
};

// Installs a sink (nullptr shows real boxes again). The caller keeps ownership.
void setMessageSink(MessageSink* sink);

// A sink that keeps every box and answers questions from a queue (Yes when
// the queue is empty).
class RecordingSink : public MessageSink {
 public:
  bool receive(const MessageRecord& record) override;
  std::vector<MessageRecord> records;
  std::deque<bool> answers;
  // The texts of all boxes in order.
  std::vector<std::string> texts() const;
  void clear() { records.clear(); }
};

}  // namespace plat
