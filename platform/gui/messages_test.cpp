/*
 * Checks the box texts and how often the active form is activated around messages. Most tests let
 * a recording sink take the messages and count runs of the form's activate handler. Two tests
 * remove that sink to get real QMessageBoxes; as such a box blocks, they queue a zero timer
 * beforehand that acts on the box from inside its event loop, and they put the recording sink back
 * afterwards.
 */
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

// The base SetUp runs first, then the form gets a handler that counts activations. After showForm
// the count stands at 1, so the first message in a test should bring it to 2.
class MessagesTest : public testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    setApplicationTitle("Kelvanto");
    form.onActivate = [this] { ++activations; };
  }

  // Shows the form and lets its activation arrive.
  void showForm() {
    form.show();
    // The activation arrives as an event, so the count is right only after the queue has been run.
    Application::processEvents();
    ASSERT_EQ(activations, 1);
    ASSERT_EQ(Form::activeForm(), &form);
  }

  Form form{"Form1"};
  int activations = 0;
};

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
    // Names the failing input in the output, since all rows share one expectation.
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
  // An empty text stays empty and does not become a lone full stop.
  EXPECT_EQ(bridge::errorBoxText(""), QString());
}

TEST_F(MessagesTest, ActivateHandlerRunsOnceAfterEachRecordedBox) {
  showForm();
  showMessage("one");
  EXPECT_EQ(activations, 2);
  askYesNo("two?");
  EXPECT_EQ(activations, 3);
  // The error leaving the handler is itself shown as a message, which makes it the third box here.
  dispatch([] { throw InOutError(5); });
  EXPECT_EQ(activations, 4);
  // Running the queue once more shows that no further activation was left pending behind the
  // three.
  Application::processEvents();
  EXPECT_EQ(activations, 4);
}

TEST_F(MessagesTest, BoxWithNoActiveWindowActivatesNothing) {
  showMessage("before any window");
  form.show();
  Application::processEvents();
  // With the only form hidden there is no active form to activate, yet the sink still records the
  // message.
  form.hide();
  showMessage("all windows hidden");
  EXPECT_EQ(activations, 1);  // only the show
  EXPECT_EQ(sink.records.size(), 2u);
}

TEST_F(MessagesTest, ErrorRaisedByTheActivateHandlerIsShownOnceNotInALoop) {
  int failures = 0;
  // This replaces the counting handler. The error it throws is shown as a message, and a message
  // normally activates the window again, which would call the handler without end; a count of 1
  // shows that the circle is broken.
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
  // Queued before showMessage, because that call returns only once the box is closed. The timer
  // fires inside the box's own loop, where the box is the active modal widget.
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
  // Hiding first makes the form lose its active state, so showing it is a fresh activation.
  form.show();
  Application::processEvents();
  EXPECT_EQ(activations, 3);
}

TEST_F(MessagesTest, BoxesClosedByTheWindowSystemAnswerNoAndTheWindowsCloseWaitsItsTurn) {
  showForm();
  std::vector<std::string> log;
  form.onCloseRequest = [&] { log.push_back("close request"); };
  setMessageSink(nullptr);
  // The timers are nested so that the form's close request comes first, while the box is still
  // open, and the box is closed on a later turn of the loop.
  QTimer::singleShot(0, [&] {
    // The window's close button while the box is open over it, then the
    // box's own.
    form.requestClose();
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  });
  // Starts as true so that a false afterwards must come from the closed box.
  bool answer = true;
  dispatch([&] {
    answer = askYesNo("Installing now");
    log.push_back("handler ends");
  });
  EXPECT_FALSE(answer);
  // The order shows that the close request is held back until the running handler has finished.
  EXPECT_EQ(log, (std::vector<std::string>{"handler ends", "close request"}));

  // A box with OK only is simply done with.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  showMessage("note");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  setMessageSink(&sink);
}

}  // namespace
}  // namespace plat
