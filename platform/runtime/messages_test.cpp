/*
 * Checks where messages, questions and error boxes end up, how fault messages are capped, and in
 * what order handlers and queued actions run. Most tests show something through the public
 * functions and then compare what the fixture's recording sink kept, in order. The sinks and the
 * application title are state shared by the whole process, so a test that swaps a sink holds on to
 * the one it replaced and puts it back before its own local sink goes out of scope.
 */
#include "platform/runtime/messages.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/errors.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

// `sink` and `messages()` come from the base class; that sink is already installed when a test
// body starts, which is why setMessageSink() hands back `&sink` below.
class RuntimeMessagesTest : public testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    // Captions and the lines printed on standard error are compared with this title.
    setApplicationTitle("Kelvanto");
  }
};

TEST_F(RuntimeMessagesTest, SinkRecordsEveryBoxAndAnswersQuestionsInTurn) {
  // Two answers for three questions, so the third finds the queue empty.
  sink.answers = {false, true};
  showMessage("Line one\rLine two");
  EXPECT_FALSE(askYesNo("Replace?"));
  EXPECT_TRUE(askYesNo("Replace?"));
  EXPECT_TRUE(askYesNo("Replace?"));  // an empty queue answers Yes
  showErrorBox("File not found");

  // One message, three questions and one error box.
  ASSERT_EQ(sink.records.size(), 5u);
  EXPECT_EQ(sink.records[0].kind, MessageRecord::Kind::Message);
  EXPECT_EQ(sink.records[0].caption, "Kelvanto");
  EXPECT_EQ(sink.records[0].text, "Line one\rLine two");
  EXPECT_EQ(sink.records[1].kind, MessageRecord::Kind::Question);
  EXPECT_EQ(sink.records[4].kind, MessageRecord::Kind::Error);
}

TEST_F(RuntimeMessagesTest, FaultMessagesShowTenAndCountTheRest) {
  // `boxes` is the number of faults up to ten, and eleven beyond that: ten faults and the closing
  // count. With 200000 faults, 199990 stay unshown.
  struct Case {
    int faults;
    std::size_t boxes;
    const char* last;
  };
  const Case cases[] = {
      {0, 0, nullptr},
      {1, 1, "fault 1"},
      {10, 10, "fault 10"},
      {11, 11, "In all 11 faulty lines were left out (1 of them not shown)."},
      {200000, 11, "In all 200000 faulty lines were left out (199990 of them not shown)."},
      // (lines without a word of their own are only counted)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    sink.clear();
    FaultMessages faults;
    for (int i = 1; i <= c.faults; ++i) faults.show("fault " + std::to_string(i));
    faults.finish();
    EXPECT_EQ(faults.count(), c.faults);
    ASSERT_EQ(sink.records.size(), c.boxes);
    // With no faults there is no record, and back() on an empty vector would be undefined.
    if (c.last != nullptr) {
      EXPECT_EQ(sink.records.back().text, c.last);
    }
    if (c.boxes > 0) {
      EXPECT_EQ(sink.records[0].text, "fault 1");
    }
  }
}

// A sink that wants every message (a log) gets every fault and no count.
TEST_F(RuntimeMessagesTest, ASinkThatShowsEveryMessageGetsEveryFault) {
  struct LogSink : RecordingSink {
    bool showsEveryMessage() const override { return true; }
  } log;
  // Put back before the first ASSERT, which leaves the test when it fails and would otherwise
  // leave a dead local sink installed.
  MessageSink* const previous = setMessageSink(&log);
  FaultMessages faults("names were stored in NotF.stk");
  for (int i = 1; i <= 25; ++i) faults.show("fault " + std::to_string(i), "N" + std::to_string(i));
  faults.finish();
  setMessageSink(previous);
  ASSERT_EQ(log.records.size(), 25u);
  EXPECT_EQ(log.records.back().text, "fault 25");

  // Faults for the user: ten boxes and a count that says what became of the
  // lines and names those not shown; one without a word is only counted.
  FaultMessages shown("names were stored in NotF.stk");
  // Faults 11 and 12 exceed the ten shown. Only the eleventh has a word, so the closing box lists
  // N11 and counts the twelfth as "1 more".
  for (int i = 1; i <= 12; ++i) shown.show("fault", i == 12 ? "" : "N" + std::to_string(i));
  shown.finish();
  ASSERT_EQ(sink.records.size(), 11u);
  EXPECT_EQ(sink.records.back().text,
            "In all 12 names were stored in NotF.stk (2 of them not shown: N11 and 1 more).");
}

TEST_F(RuntimeMessagesTest, ErrorInAHandlerEndsItShowsTheErrorBoxAndTheProgramGoesOn) {
  std::vector<std::string> steps;
  // Builds a handler that throws a copy of `error`. The copy is captured by value because the
  // parameter is gone once this lambda returns; "after" must never appear in `steps`.
  auto failing = [&](auto error) {
    return [&steps, error] {
      steps.push_back("before");
      throw error;
      steps.push_back("after");
    };
  };
  // dispatch() is noexcept, so an exception it failed to catch would terminate the whole test
  // program.
  dispatch(failing(InOutError(2)));
  dispatch(failing(ConvertError("'x' is not a valid integer value")));
  dispatch(failing(std::runtime_error("plain")));
  dispatch(failing(42));
  dispatch([&] { steps.push_back("next handler"); });

  EXPECT_EQ(steps, (std::vector<std::string>{"before", "before", "before", "before",
                                             "next handler"}));
  ASSERT_EQ(sink.records.size(), 4u);
  for (const MessageRecord& record : sink.records) {
    EXPECT_EQ(record.kind, MessageRecord::Kind::Error);
  }
  EXPECT_EQ(sink.records[0].text, "File not found");
  EXPECT_EQ(sink.records[1].text, "'x' is not a valid integer value");
  EXPECT_EQ(sink.records[2].text, "plain");
  // An int carries no text of its own, so the box need only say something.
  EXPECT_FALSE(sink.records[3].text.empty());
}

TEST_F(RuntimeMessagesTest, AnActionInTurnWaitsForTheOutermostHandlerAndMayFailAlone) {
  std::vector<std::string> steps;
  runInTurn([&] { steps.push_back("at once"); });
  EXPECT_FALSE(handlerRunning());
  dispatch([&] {
    dispatch([&] {
      EXPECT_TRUE(handlerRunning());
      // Two handlers are running here, so this action waits for the outer one to end, not just the
      // inner one.
      runInTurn([&] {
        steps.push_back("first in turn");
        throw std::runtime_error("failed in turn");
      });
      runInTurn([&] { steps.push_back("second in turn"); });
      steps.push_back("inner handler");
    });
    steps.push_back("outer handler");
    throw std::runtime_error("outer failed");
  });
  EXPECT_EQ(steps, (std::vector<std::string>{"at once", "inner handler", "outer handler",
                                             "first in turn", "second in turn"}));
  // The outer handler's error is shown before the queued actions start, and the failure of the
  // first action does not keep the second from running.
  EXPECT_EQ(sink.texts(), (std::vector<std::string>{"outer failed", "failed in turn"}));
  EXPECT_FALSE(handlerRunning());
}

TEST_F(RuntimeMessagesTest, TheInstalledSinkTakesMessagesUntilItIsTakenBack) {
  RecordingSink standard;
  RecordingSink inner;
  // Replaced so that the message sent while no sink is installed is recorded here.
  MessageSink* const windowBoxes = setStandardMessageSink(&standard);

  EXPECT_EQ(setMessageSink(&inner), &sink);
  showMessage("to the inner sink");
  EXPECT_EQ(setMessageSink(nullptr), &inner);
  showMessage("to the standard sink");
  setMessageSink(&sink);
  showMessage("to the test's sink");

  setStandardMessageSink(windowBoxes);
  EXPECT_EQ(inner.texts(), std::vector<std::string>{"to the inner sink"});
  EXPECT_EQ(standard.texts(), std::vector<std::string>{"to the standard sink"});
  EXPECT_EQ(messages(), std::vector<std::string>{"to the test's sink"});
}

// A thread's own sink takes its messages, ahead of the installed one, and
// no other thread's.
TEST_F(RuntimeMessagesTest, AThreadsOwnSinkTakesOnlyThatThreadsMessages) {
  RecordingSink helpers;
  std::thread helper([&] {
    EXPECT_EQ(setThreadMessageSink(&helpers), nullptr);
    showMessage("from the helper");
    FaultMessages faults;
    // One fault more than the cap, so finish() adds its closing box.
    for (int i = 0; i < FaultMessages::kShown + 1; ++i) faults.show("fault", "w");
    faults.finish();
    EXPECT_EQ(setThreadMessageSink(nullptr), &helpers);
    showMessage("from the helper, the common way");
  });
  // The helper's last message goes to the shared sink. Waiting here keeps this thread from using
  // that sink at the same time and makes the order of the two messages certain.
  helper.join();
  showMessage("from this thread");
  EXPECT_EQ(helpers.texts().front(), "from the helper");
  // The thread's sink shows no more than ten faults, as it says.
  EXPECT_EQ(helpers.texts().size(), 1u + FaultMessages::kShown + 1u);
  EXPECT_EQ(messages(),
            (std::vector<std::string>{"from the helper, the common way", "from this thread"}));
}

TEST_F(RuntimeMessagesTest, WithNoSinkAtAllMessagesGoToStandardErrorAndQuestionsAreAnsweredNo) {
  // Both sinks have to be off, or the standard one would take the messages before standard error
  // is tried.
  MessageSink* const windowBoxes = setStandardMessageSink(nullptr);
  setMessageSink(nullptr);
  ::testing::internal::CaptureStderr();
  showMessage("first\rsecond");
  const bool answer = askYesNo("Replace?");
  dispatch([] { throw InOutError(kFileNotFound, "BHP.stk"); });
  const std::string printed = ::testing::internal::GetCapturedStderr();
  // Restored before the checks, so that the outcome of a check cannot leave the sinks off.
  setMessageSink(&sink);
  setStandardMessageSink(windowBoxes);

  EXPECT_FALSE(answer);
  // The caption stands once per message, and "\r" comes out as a line feed: "first\rsecond" takes
  // two lines, the second without a caption.
  EXPECT_EQ(printed,
            "Kelvanto: first\nsecond\n"
            "Kelvanto: Replace? (answered No)\n"
            "Kelvanto: " + std::string(InOutError(kFileNotFound, "BHP.stk").what()) + "\n");
}

}  // namespace
}  // namespace plat
