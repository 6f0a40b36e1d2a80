#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/gui/application.h"
#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"
#include "platform/runtime/errors.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

class MessagesTest : public testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    Application::setTitle("Kelvanto");
    form.onActivate = [this] { ++activations; };
  }

  // Shows the form and lets its activation arrive.
  void showForm() {
    form.show();
    Application::processEvents();
    ASSERT_EQ(activations, 1);
    ASSERT_EQ(Form::activeForm(), &form);
  }

  Form form{"Form1"};
  int activations = 0;
};

TEST_F(MessagesTest, SinkRecordsEveryBoxAndAnswersQuestionsInTurn) {
  sink.answers = {false, true};
  showMessage("Line one\rLine two");
  EXPECT_FALSE(askYesNo("Replace?"));
  EXPECT_TRUE(askYesNo("Replace?"));
  EXPECT_TRUE(askYesNo("Replace?"));  // an empty queue answers Yes
  showErrorBox("File not found");

  ASSERT_EQ(sink.records.size(), 5u);
  EXPECT_EQ(sink.records[0].kind, MessageRecord::Kind::Message);
  EXPECT_EQ(sink.records[0].caption, "Kelvanto");
  EXPECT_EQ(sink.records[0].text, "Line one\rLine two");
  EXPECT_EQ(sink.records[1].kind, MessageRecord::Kind::Question);
  EXPECT_EQ(sink.records[4].kind, MessageRecord::Kind::Error);
}

TEST_F(MessagesTest, FaultMessagesShowTenAndCountTheRest) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    sink.clear();
    FaultMessages faults;
    for (int i = 1; i <= c.faults; ++i) faults.show("fault " + std::to_string(i));
    faults.finish();
    EXPECT_EQ(faults.count(), c.faults);
    ASSERT_EQ(sink.records.size(), c.boxes);
    if (c.last != nullptr) {
      EXPECT_EQ(sink.records.back().text, c.last);
    }
    if (c.boxes > 0) {
      EXPECT_EQ(sink.records[0].text, "fault 1");
    }
  }
}

TEST_F(MessagesTest, BoxTextTurnsCarriageReturnsIntoLineBreaks) {
  struct Case {
    const char* given;
    const char* shown;
  };
  const Case cases[] = {
      {"", ""},
      {"one line", "one line"},
      {"a\rb", "a\nb"},
      {"a\r\nb", "a\nb"},
      {"a\r\r\nb", "a\n\nb"},
      {"a\nb", "a\nb"},
      {"ends\r", "ends\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(bridge::messageBoxText(c.given), QString::fromLatin1(c.shown));
  }
}

TEST_F(MessagesTest, ErrorBoxEndsItsTextWithAFullStop) {
  EXPECT_EQ(bridge::errorBoxText("File not found"), QStringLiteral("File not found."));
  EXPECT_EQ(bridge::errorBoxText("I/O error 7"), QStringLiteral("I/O error 7."));
  EXPECT_EQ(bridge::errorBoxText("Done."), QStringLiteral("Done."));
  EXPECT_EQ(bridge::errorBoxText("'x' is not a valid integer value"),
            QStringLiteral("'x' is not a valid integer value."));
  EXPECT_EQ(bridge::errorBoxText(""), QString());
}

TEST_F(MessagesTest, ErrorInAHandlerEndsItShowsTheErrorBoxAndTheProgramGoesOn) {
  std::vector<std::string> steps;
  auto failing = [&](auto error) {
    return [&steps, error] {
      steps.push_back("before");
      throw error;
      steps.push_back("after");
    };
  };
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
  EXPECT_FALSE(sink.records[3].text.empty());
}

TEST_F(MessagesTest, ActivateHandlerRunsOnceAfterEachRecordedBox) {
  showForm();
  showMessage("one");
  EXPECT_EQ(activations, 2);
  askYesNo("two?");
  EXPECT_EQ(activations, 3);
  dispatch([] { throw InOutError(5); });
  EXPECT_EQ(activations, 4);
  Application::processEvents();
  EXPECT_EQ(activations, 4);
}

TEST_F(MessagesTest, BoxWithNoActiveWindowActivatesNothing) {
  showMessage("before any window");
  form.show();
  Application::processEvents();
  form.hide();
  showMessage("all windows hidden");
  EXPECT_EQ(activations, 1);  // only the show
  EXPECT_EQ(sink.records.size(), 2u);
}

TEST_F(MessagesTest, ErrorRaisedByTheActivateHandlerIsShownOnceNotInALoop) {
  int failures = 0;
  form.onActivate = [&] {
    ++failures;
    throw InOutError(2);
  };
  form.show();
  Application::processEvents();
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(messages(), (std::vector<std::string>{"File not found"}));
}

TEST_F(MessagesTest, RealBoxActivatesOnceAndSwallowsTheWindowSystemsReactivation) {
  showForm();
  setMessageSink(nullptr);
  QString seenText;
  QString seenTitle;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seenText = box->text();
    seenTitle = box->windowTitle();
    box->button(QMessageBox::Ok)->click();
  });
  showMessage("first\rsecond");
  setMessageSink(&sink);
  EXPECT_EQ(seenText, QStringLiteral("first\nsecond"));
  EXPECT_EQ(seenTitle, QStringLiteral("Kelvanto"));
  EXPECT_EQ(activations, 2);

  // Whether or not the window system hands the activation back, the box's
  // one activation stays the only one.
  form.activate();
  Application::processEvents();
  EXPECT_EQ(activations, 2);

  // A later, real activation counts again.
  form.hide();
  form.show();
  Application::processEvents();
  EXPECT_EQ(activations, 3);
}

}  // namespace
}  // namespace plat
