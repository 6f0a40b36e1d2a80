/*
 * Drives a form through Qt's event loop and checks which handlers ran, in what order and how
 * often. The shared fixture appends a word to a log on activation and on painting; a test shows
 * the form, triggers something, lets the loop run and compares the log or the form's state.
 * Painting and close requests arrive through the loop, so events must be processed between trigger
 * and check. Two tests run the application's own loop instead, and return only if closing the form
 * ends it.
 */
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

// The form is a member, so each test starts with a new one that has never been shown. Settings
// that must precede the first show, such as the border style or the disabled state, can therefore
// be made in the test body.
class FormTest : public testing::WorkingFolderTest {
 protected:
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form.onActivate = [this] { log.push_back("activate"); };
    form.onPaint = [this] { log.push_back("paint"); };
  }

  // show() alone does not run the paint handler; that waits for the event loop. One round of
  // events is enough for the activation and the first painting to reach the log.
  void showAndSettle() {
    form.show();
    Application::processEvents();
  }

  Form form{"Form2"};
  std::vector<std::string> log;
};

// A title holding a company name in UTF-8 shows it as written, one of code
// page 1252 as before; either way the program reads back its own bytes.
TEST_F(FormTest, TitlesShowNamesInUtf8AndKeepTheirBytes) {
  const struct {
    std::string caption;
    // Always UTF-8, whatever the caption's encoding. In the second case 0xE9 would open a
    // three-byte UTF-8 sequence, but the 't' after it is no continuation byte, so the title has to
    // be read as code page 1252.
    const char* shown;
  } cases[] = {
      {"HEAVY Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9   Days=300", "HEAVY Soci\xC3\xA9t\xC3\xA9 G\xC3\xA9n\xC3\xA9   Days=300"},
      {"HEAVY Soci\xE9t\xE9   Days=300", "HEAVY Soci\xC3\xA9t\xC3\xA9   Days=300"},
  };
  for (const auto& c : cases) {
    form.setCaption(c.caption);
    EXPECT_EQ(form.widget()->windowTitle(), QString::fromUtf8(c.shown));
    EXPECT_EQ(form.caption(), c.caption);
  }
}

TEST_F(FormTest, ShowingActivatesThenPaints) {
  showAndSettle();
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "paint"}));
  EXPECT_EQ(Form::activeForm(), &form);
  EXPECT_EQ(form.widget()->objectName(), QStringLiteral("Form2"));
  form.close();
  EXPECT_FALSE(form.visible());
  // The message boxes take their owner from activeForm(), so a closed form must no longer be
  // returned there.
  EXPECT_EQ(Form::activeForm(), nullptr);
}

TEST_F(FormTest, ReturningToAHiddenWindowActivatesAndPaintsAgain) {
  showAndSettle();
  form.hide();
  Application::processEvents();
  EXPECT_EQ(Form::activeForm(), nullptr);
  showAndSettle();
  // Clearing the active form on hiding is what lets the second show count as a new activation.
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "paint", "activate", "paint"}));
}

TEST_F(FormTest, DisabledWindowTakesNoInputButKeepsItsLook) {
  // Set ahead of showAndSettle(), as the state has to be known before the first show.
  form.setEnabled(false);
  Label label(form, "Label5");
  showAndSettle();
  EXPECT_FALSE(form.enabled());
  EXPECT_EQ(Form::activeForm(), nullptr);
  EXPECT_TRUE(label.widget()->isEnabled());  // drawn in its own colours
  // No "activate" entry: a disabled window never becomes the active one, yet it is still painted.
  EXPECT_EQ(log, (std::vector<std::string>{"paint"}));
}

TEST_F(FormTest, PaintHandlerRunsOncePerInvalidationNotPerDrawing) {
  showAndSettle();
  log.clear();
  // Two requests made before the loop runs are merged, so the log gains one "paint", not two.
  form.invalidate();
  form.invalidate();
  Application::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"paint"}));

  // Drawing changes the image and shows it again without running the paint handler. If it did run
  // the handler, a handler that draws would trigger itself without end.
  form.canvas().brush.color = kRed;
  form.canvas().fillRect(0, 0, 5, 5);
  Application::processEvents();
  EXPECT_EQ(log.size(), 1u);
  EXPECT_EQ(form.canvas().pixel(4, 4), kRed);
}

TEST_F(FormTest, FailedPaintingIsNotRetriedByItsOwnErrorBox) {
  // This sets up a possible endless circle: activation asks for painting, painting fails, the
  // error box closes and activates the form, which asks for painting again. The expected log stops
  // after the second "activate", with one message recorded.
  form.onActivate = [this] {
    log.push_back("activate");
    form.invalidate();  // as a window that rescales on activation does
  };
  form.onPaint = [this] {
    log.push_back("paint");
    throw std::runtime_error("File not found");
  };
  showAndSettle();
  // A further round of events, so that a repaint still queued by the second activation would show
  // up in the log.
  Application::processEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"activate", "paint", "activate"}));
  EXPECT_EQ(messages(), (std::vector<std::string>{"File not found"}));

  form.invalidate();  // a later request tries again
  Application::processEvents();
  // The handler throws again, which adds one message to the first. The request was not swallowed
  // by the earlier failure.
  EXPECT_EQ(messages().size(), 2u);
}

TEST_F(FormTest, ChangedClientSizeResizesTheImageAndRepaints) {
  showAndSettle();
  log.clear();
  // The log was cleared after the first painting, so the single "paint" expected below comes from
  // the size change alone.
  form.setClientSize(200, 150);
  Application::processEvents();
  EXPECT_EQ(form.canvas().width(), 200);
  EXPECT_EQ(form.canvas().height(), 150);
  EXPECT_EQ(log, (std::vector<std::string>{"paint"}));
}

TEST_F(FormTest, BoundsKeepTheClientSizeTheProgramLaidOut) {
  // The client area is the outer size less this extent: 798 - 12 = 786 wide and 570 - 50 = 520
  // high.
  form.setFrameExtent(12, 50);
  form.setBorderStyle(BorderStyle::Single);
  form.setBounds(1, 1, 798, 570);
  EXPECT_EQ(form.clientWidth(), 786);
  EXPECT_EQ(form.clientHeight(), 520);

  // A menu bar goes above the client area, which keeps its size.
  MainMenu menu(form, "MainMenu1");
  MenuItem about(menu, "About1", "About");
  EXPECT_EQ(form.clientWidth(), 786);
  EXPECT_EQ(form.clientHeight(), 520);
  // The client widget moves down inside the window to make room for the bar, while its own size
  // stays at 786 x 520.
  EXPECT_GT(form.clientWidget()->y(), 0);

  showAndSettle();
  EXPECT_EQ(form.left(), 1);
  EXPECT_EQ(form.top(), 1);
  EXPECT_EQ(form.canvas().width(), 786);
  EXPECT_EQ(form.canvas().height(), 520);
}

TEST_F(FormTest, KeysArriveAsVirtualKeysAndCharacters) {
  std::vector<std::string> keys;
  // The key is passed by reference, so the handler can change it. Setting it to 0 consumes the
  // key, and onKeyPress is not called for it.
  form.onKeyDown = [&](int& key, ShiftState shift) {
    keys.push_back("down " + std::to_string(key) + (shift.shift ? " shift" : ""));
    if (key == 'Q') key = 0;  // taken: no character follows
  };
  // std::to_string takes the char as a number, so a typed 'a' is logged as "press 97".
  form.onKeyPress = [&](char& key) { keys.push_back("press " + std::to_string(key)); };
  showAndSettle();

  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> expected;
  };
  // Escape and Return give both a key and a character, arrows a key only. The A key is 65 as a
  // virtual key but types 'a', 97. With a modifier, QTest presses Shift itself first, hence the
  // "down 16" before "down 40". Q is consumed by the handler above.
  const Case cases[] = {
      {Qt::Key_Escape, Qt::NoModifier, {"down 27", "press 27"}},
      {Qt::Key_Return, Qt::NoModifier, {"down 13", "press 13"}},
      {Qt::Key_Down, Qt::NoModifier, {"down 40"}},
      {Qt::Key_Left, Qt::NoModifier, {"down 37"}},
      {Qt::Key_A, Qt::NoModifier, {"down 65", "press 97"}},
      {Qt::Key_Down, Qt::ShiftModifier, {"down 16 shift", "down 40 shift"}},
      {Qt::Key_Q, Qt::NoModifier, {"down 81"}},
  };
  for (const Case& c : cases) {
    // Names the failing case by its last expected entry, as the loop would otherwise not tell
    // which key went wrong.
    SCOPED_TRACE(c.expected.back());
    keys.clear();
    QTest::keyClick(form.widget(), c.key, c.modifiers);
    EXPECT_EQ(keys, c.expected);
  }
  keys.clear();
  // The virtual key stays 65 as for the small letter; only the character differs, 65 instead of
  // 97.
  QTest::keyClick(form.widget(), 'A');  // a capital letter typed
  EXPECT_EQ(keys, (std::vector<std::string>{"down 65", "press 65"}));
}

TEST_F(FormTest, MousePressGivesButtonShiftStateAndClientPosition) {
  struct Press {
    MouseButton button;
    ShiftState shift;
    int x, y;
  };
  std::vector<Press> presses;
  form.onMouseDown = [&](MouseButton button, ShiftState shift, int x, int y) {
    presses.push_back({button, shift, x, y});
  };
  MainMenu menu(form, "MainMenu1");  // client coordinates start below it
  MenuItem about(menu, "About1", "About");
  showAndSettle();

  // Sent to the client widget, so the points are client coordinates already. Each click is a press
  // and a release, and only the press may reach onMouseDown: two clicks, two entries.
  QTest::mouseClick(form.clientWidget(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 20));
  QTest::mouseClick(form.clientWidget(), Qt::RightButton, Qt::AltModifier, QPoint(30, 5));
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].button, MouseButton::Left);
  EXPECT_TRUE(presses[0].shift.ctrl);
  // The button going down counts as held in its own press event, so the shift state includes it.
  EXPECT_TRUE(presses[0].shift.left);
  EXPECT_FALSE(presses[0].shift.alt);
  EXPECT_EQ(presses[0].x, 10);
  EXPECT_EQ(presses[0].y, 20);
  EXPECT_EQ(presses[1].button, MouseButton::Right);
  EXPECT_TRUE(presses[1].shift.alt);
  EXPECT_FALSE(presses[1].shift.ctrl);
  EXPECT_EQ(presses[1].x, 30);
}

TEST_F(FormTest, ClosingTheMainFormEndsTheEventLoop) {
  bool shownInLoop = false;
  // Fires once run() has its loop going. The test never calls show(), so a visible form here
  // proves that run() showed it. Were close() not to end the loop, run() would not return.
  QTimer::singleShot(0, [&] {
    shownInLoop = form.visible();
    form.close();
  });
  EXPECT_EQ(testing::application().run(form), 0);
  EXPECT_TRUE(shownInLoop);
  EXPECT_FALSE(form.visible());
}

TEST_F(FormTest, ACloseRequestWithoutAHandlerClosesTheWindow) {
  showAndSettle();
  form.requestClose();
  Application::processEvents();
  EXPECT_FALSE(form.visible());
}

TEST_F(FormTest, ACloseRequestIsTheHandlersToDecideAndOnlyTheProgramCloses) {
  int requests = 0;
  form.onCloseRequest = [&] { ++requests; };
  showAndSettle();
  form.requestClose();
  Application::processEvents();
  EXPECT_EQ(requests, 1);
  EXPECT_TRUE(form.visible());  // the handler did not close it
  // close() goes past onCloseRequest, so the count stays at 1 and a handler may call close()
  // without being asked again.
  form.close();
  EXPECT_EQ(requests, 1);  // the program's own close asks nobody
  EXPECT_FALSE(form.visible());
}

TEST_F(FormTest, ACloseRequestDuringAHandlerRunsAfterIt) {
  // A request that a message box's event loop delivers in the middle of a
  // handler takes its turn after the handler, as a button press would.
  form.onCloseRequest = [&] { log.push_back("close request"); };
  showAndSettle();
  log.clear();
  // Stands for a running handler; processing events inside it plays the part of a message box's
  // loop.
  dispatch([&] {
    log.push_back("handler starts");
    form.requestClose();
    form.requestClose();  // a second press while the first waits adds nothing
    Application::processEvents();
    log.push_back("handler ends");
  });
  // No events are processed between the end of dispatch() and this check, so the waiting request
  // has to run as dispatch() finishes.
  EXPECT_EQ(log, (std::vector<std::string>{"handler starts", "handler ends", "close request"}));
  form.requestClose();
  Application::processEvents();
  EXPECT_EQ(log.back(), "close request");
  // Three entries from before and one new: once the first request has run, a later one is accepted
  // again.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(FormTest, ACloseRequestThatClosesTheMainFormEndsTheEventLoop) {
  // The usual way for a program to confirm closing: the request reaches the handler, which calls
  // close(), which ends the loop.
  form.onCloseRequest = [&] { form.close(); };
  QTimer::singleShot(0, [&] { form.requestClose(); });
  EXPECT_EQ(testing::application().run(form), 0);
  EXPECT_FALSE(form.visible());
}

TEST_F(FormTest, AFixedSizeWindowTakesBackItsSize) {
  form.setBorderStyle(BorderStyle::Single);
  form.setClientSize(300, 200);
  showAndSettle();
  // As a window system without a manager to keep the size hints does.
  form.widget()->windowHandle()->resize(150, 100);
  // The form learns of the foreign size through a resize event, so it can restore 300 x 200 only
  // after events are processed.
  Application::processEvents();
  EXPECT_EQ(form.clientWidth(), 300);
  EXPECT_EQ(form.clientHeight(), 200);
}

TEST_F(FormTest, ScreenSizeCanBeSetForTests) {
  EXPECT_EQ(screenWidth(), 800);
  EXPECT_EQ(screenHeight(), 600);
  setScreenSizeForTesting(1024, 768);
  EXPECT_EQ(screenWidth(), 1024);
  // Zero is not taken as a screen size: the width read afterwards must still be positive.
  setScreenSizeForTesting(0, 0);
  EXPECT_GT(screenWidth(), 0);
}

}  // namespace
}  // namespace plat
