/*
 * Routes messages, questions and error boxes to the sink in force, and runs event handlers so that
 * no exception leaves them. A call to show or ask builds a record with the application title and
 * gives it to the sink, directly or through the installed delivery function. Handlers run through
 * dispatch, which turns an exception into an error box and, once the outermost handler has ended,
 * runs the actions queued meanwhile. The sinks are borrowed pointers that nothing here deletes.
 */
#include "platform/runtime/messages.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

namespace plat {

namespace {

MessageSink* installedSink = nullptr;
MessageSink* standardSink = nullptr;
MessageDelivery delivery = nullptr;
thread_local MessageSink* threadSink = nullptr;

// How deep dispatch() is nested, and what waits for the outermost handler
// to end.
int handlerDepth = 0;
std::vector<std::function<void()>>& waitingActions() {
  static std::vector<std::function<void()>> actions;
  return actions;
}

// Made on the first call, so a title may be set while the statics of other files are still being
// constructed.
std::string& titleText() {
  static std::string title;
  return title;
}

// With no window and no sink of the program's own, a message must not get
// lost: it goes to standard error, and a question changes nothing.
class StandardErrorSink : public MessageSink {
 public:
  bool receive(const MessageRecord& record) override {
    std::string text = record.text;
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    std::cerr << (record.caption.empty() ? std::string() : record.caption + ": ") << text
              << (record.kind == MessageRecord::Kind::Question ? " (answered No)" : "") << '\n';
    return false;
  }
};

StandardErrorSink& standardError() {
  static StandardErrorSink sink;
  return sink;
}

// The calling thread's own sink comes first, then the installed one, then the standard one;
// standard error is the last resort, so a message always has somewhere to go.
MessageSink& currentSink() {
  if (threadSink != nullptr) return *threadSink;
  return installedSink ? *installedSink : standardSink ? *standardSink : standardError();
}

bool Deliver(MessageRecord::Kind kind, const std::string& text) {
  MessageSink& sink = currentSink();
  const MessageRecord record{kind, titleText(), text};
  // A thread's own sink is called directly on that thread; the delivery function serves only the
  // shared sinks.
  if (threadSink != nullptr || delivery == nullptr) return sink.receive(record);
  return delivery(sink, record);
}

}  // namespace

void setApplicationTitle(const std::string& title) { titleText() = title; }

const std::string& applicationTitle() { return titleText(); }

void showMessage(const std::string& text) { Deliver(MessageRecord::Kind::Message, text); }

bool askYesNo(const std::string& text) { return Deliver(MessageRecord::Kind::Question, text); }

void showErrorBox(const std::string& text) { Deliver(MessageRecord::Kind::Error, text); }

void dispatch(const std::function<void()>& handler) noexcept {
  if (!handler) return;
  ++handlerDepth;
  try {
    try {
      handler();
    } catch (const std::exception& e) {
      showErrorBox(e.what());
    } catch (...) {
      showErrorBox("An unexpected error occurred");
    }
  } catch (...) {
    // The error box itself failed (out of memory): nothing left to show.
  }
  --handlerDepth;
  // A nested handler leaves the queue alone, so queued actions wait until the outermost handler
  // has finished.
  if (handlerDepth > 0) return;
  // Each waiting action is a handler of its own; one may queue another.
  while (!waitingActions().empty()) {
    // Moved out of the queue before it runs: the action may queue others, which can relocate the
    // vector's elements while it is still running.
    std::function<void()> next = std::move(waitingActions().front());
    waitingActions().erase(waitingActions().begin());
    dispatch(next);
  }
}

bool handlerRunning() { return handlerDepth > 0; }

void runInTurn(std::function<void()> action) {
  // With no handler running, the action runs before this returns; otherwise it waits behind those
  // already queued.
  if (handlerDepth == 0) {
    dispatch(action);
    return;
  }
  try {
    waitingActions().push_back(std::move(action));
  } catch (...) {
    // Out of memory: the request is lost, as an event the system dropped.
  }
}

FaultMessages::FaultMessages(std::string what) : what_(std::move(what)) {}

void FaultMessages::show(const std::string& text, std::string_view word) {
  ++count_;
  if (count_ <= kShown || currentSink().showsEveryMessage()) {
    showMessage(text);
    return;
  }
  if (!word.empty()) unshownWords_.emplace_back(word);
}

void FaultMessages::finish() {
  const int unshown = count_ - kShown;
  if (unshown <= 0 || currentSink().showsEveryMessage()) return;
  std::string text = "In all " + std::to_string(count_) + " " + what_ + " (" +
                     std::to_string(unshown) + " of them not shown";
  // Each unshown line adds at most one word, so listed never exceeds unshown and the subtraction
  // below can't wrap: 7 unshown with 3 listed ends in "and 4 more".
  const std::size_t listed = std::min<std::size_t>(unshownWords_.size(), kListed);
  for (std::size_t i = 0; i < listed; ++i) {
    text += i == 0 ? ": " : ", ";
    text += unshownWords_[i];
  }
  // Lines without a word of their own are counted among the rest.
  const std::size_t more = static_cast<std::size_t>(unshown) - listed;
  if (listed > 0 && more > 0) text += " and " + std::to_string(more) + " more";
  showMessage(text + ").");
}

// The result points into the caller's text and is empty when that holds only blanks and control
// characters. The unsigned comparison makes bytes above 127 part of a word. For "  AB 12" start is
// 2 and end is 4, which gives "AB".
std::string_view firstWord(std::string_view line) {
  std::size_t start = 0;
  while (start < line.size() && static_cast<unsigned char>(line[start]) <= ' ') ++start;
  std::size_t end = start;
  while (end < line.size() && static_cast<unsigned char>(line[end]) > ' ') ++end;
  return line.substr(start, end - start);
}

MessageSink* setMessageSink(MessageSink* sink) {
  MessageSink* replaced = installedSink;
  installedSink = sink;
  return replaced;
}

MessageSink* messageSink() { return installedSink; }

MessageSink* setThreadMessageSink(MessageSink* sink) {
  MessageSink* replaced = threadSink;
  threadSink = sink;
  return replaced;
}

MessageSink* setStandardMessageSink(MessageSink* sink) {
  MessageSink* replaced = standardSink;
  standardSink = sink;
  return replaced;
}

void setMessageDelivery(MessageDelivery deliver) { delivery = deliver; }

bool RecordingSink::receive(const MessageRecord& record) {
  records.push_back(record);
  // Only a question uses up a prepared answer; when none is left it is answered yes.
  if (record.kind != MessageRecord::Kind::Question || answers.empty()) return true;
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

std::vector<std::string> RecordingSink::texts() const {
  std::vector<std::string> all;
  all.reserve(records.size());
  for (const MessageRecord& record : records) all.push_back(record.text);
  return all;
}

}  // namespace plat
