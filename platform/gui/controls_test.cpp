/*
 * Drives the form, menu and control classes through real Qt widgets, mostly with simulated mouse
 * and key events, and checks what the program's handlers see and in which order. A shared fixture
 * owns a form and a log; each test builds its controls on that form, hooks handlers that append to
 * the log or to a local list, and compares the result with the exact sequence expected. Tests that
 * depend on focus or input first show the form and let its events run, then clear whatever that
 * logged. The file tests work in a folder set up by the base fixture, and the list box tests add a
 * filled folder and a ready list on top.
 */
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextDocument>

#include <cstdio>

#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/form.h"
#include "platform/gui/menu.h"
#include "platform/gui/qt_bridge.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/testing/test_support.h"

namespace plat {
namespace {

// Test bodies declare their controls as locals, so these are destroyed before the form and the
// log, which belong to the fixture.
class ControlsTest : public testing::WorkingFolderTest {
 protected:
  // The base set-up runs first. The form gets its client size but stays hidden, so a test can
  // place its controls before anything is shown or focused.
  void SetUp() override {
    WorkingFolderTest::SetUp();
    form.setClientSize(400, 300);
  }

  // Activation and painting arrive as events, so the queue must run before focus or input means
  // anything. The assertion ends only this helper, not the calling test.
  void showAndSettle() {
    form.show();
    Application::processEvents();
    ASSERT_TRUE(form.isActive());
  }

  // Logs the enter and exit of a control under its name.
  void watchFocus(Control& control) {
    // The handler holds the control by reference and reads its name when it runs, so the control
    // must outlive its handlers. Any enter or exit handler set before is replaced.
    control.onEnter = [this, &control] { log.push_back("enter " + control.name()); };
    control.onExit = [this, &control] { log.push_back("exit " + control.name()); };
  }

  Form form{"Form1"};
  // Entries are kept in the order the handlers ran, so one comparison checks the order, the number
  // of calls and the absence of others.
  std::vector<std::string> log;
};

TEST_F(ControlsTest, ControlsAreQtWidgetsNamedAfterTheProgramsControls) {
  Button start(form, "ButStart");
  FileListBox files(form, "FLBox2");
  start.setBounds(79, 186, 64, 25);
  EXPECT_EQ(start.widget()->objectName(), QStringLiteral("ButStart"));
  // The parent is the client area, not the window itself. That area lies below the menu bar, so a
  // control's coordinates do not shift when a bar is attached.
  EXPECT_EQ(start.widget()->parentWidget(), form.clientWidget());
  EXPECT_EQ(start.left(), 79);
  EXPECT_EQ(start.width(), 64);
  EXPECT_NE(qobject_cast<QListWidget*>(files.widget()), nullptr);
  EXPECT_EQ(files.widget()->objectName(), QStringLiteral("FLBox2"));
}

// Setting the state by program counts as a click too, but only if it changes: false to false
// leaves the count at 0, false to true makes it 1, true again keeps it at 1, and the mouse then
// switches it off for 2.
TEST_F(ControlsTest, CheckBoxClickHandlerRunsOnlyWhenTheStateChanges) {
  CheckBox box(form, "CheckB70");
  box.setBounds(10, 10, 60, 17);
  int clicks = 0;
  box.onClick = [&] { ++clicks; };
  showAndSettle();

  box.setChecked(false);  // as it was
  EXPECT_EQ(clicks, 0);
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
  box.setChecked(true);
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(box.widget(), Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box.checked());
}

TEST_F(ControlsTest, MovingTheFocusRunsExitThenEnter) {
  Edit from(form, "Edit1");
  Edit to(form, "Edit2");
  from.setBounds(10, 10, 50, 24);
  to.setBounds(10, 40, 50, 24);
  watchFocus(from);
  watchFocus(to);
  showAndSettle();
  from.setFocus();
  // Showing the form and focusing the first edit may log entries of their own; only the move to
  // the second edit is to be compared.
  log.clear();

  to.setFocus();
  EXPECT_EQ(log, (std::vector<std::string>{"exit Edit1", "enter Edit2"}));
  EXPECT_TRUE(to.focused());
}

// The handler can rely on the memo's exit handler having run, so work done on leaving a field is
// finished before the click is handled. The button itself is not watched, which is why no enter
// entry appears.
TEST_F(ControlsTest, ButtonClickTakesTheFocusBeforeItsHandlerRuns) {
  Memo notes(form, "Memo1");
  Button exitButton(form, "ButExit");
  notes.setBounds(10, 10, 200, 100);
  exitButton.setBounds(10, 150, 64, 25);
  exitButton.setCaption("E&xit");
  watchFocus(notes);
  exitButton.onClick = [&] { log.push_back("click"); };
  showAndSettle();

  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "mouse" : "click()");
    // The pass before left the focus on the button, so it has to go back to the memo or no exit
    // would be logged the second time.
    notes.setFocus();
    log.clear();
    if (way == 0) {
      QTest::mouseClick(exitButton.widget(), Qt::LeftButton);
    } else {
      exitButton.click();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"exit Memo1", "click"}));
  }
  exitButton.setEnabled(false);
  // Cleared after disabling, so that only entries caused by the click itself could make the check
  // fail.
  log.clear();
  exitButton.click();
  EXPECT_TRUE(log.empty());
}

// Menu entries nest by their first argument: those built on the menu stand in the bar, those built
// on View stand in its popup.
TEST_F(ControlsTest, OpeningAMenuRunsItsHandlerAndDoesNotLeaveTheControl) {
  MainMenu menu(form, "MainMenu1");
  MenuItem view(menu, "View1", "View ...");
  MenuItem manual(view, "ShortManual1", "Short Manual");
  // A caption of a single dash makes the entry a separator, as the last check of this test
  // confirms.
  MenuItem line(view, "N1", "-");
  MenuItem about(menu, "About1", "About");
  view.onClick = [&] { log.push_back("view opened"); };
  manual.onClick = [&] { log.push_back("manual"); };
  about.onClick = [&] { log.push_back("about"); };
  Memo notes(form, "Memo1");
  notes.setBounds(10, 10, 200, 100);
  watchFocus(notes);
  showAndSettle();
  notes.setFocus();
  log.clear();

  QMenuBar* bar = menu.bar();
  // Entries of the bar are not widgets of their own, so the click goes to the bar at the middle of
  // the area the entry takes up.
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(view.action()).center());
  QWidget* popup = QApplication::activePopupWidget();
  ASSERT_NE(popup, nullptr);
  // Esc closes the menu and leaves the bar selected; Esc again returns.
  QTest::keyClick(popup, Qt::Key_Escape);
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // No exit or enter of the memo is logged, although the keys went to the menu in between. A
  // handler run on leaving a control must not be set off by a look into the menu.
  EXPECT_EQ(log, (std::vector<std::string>{"view opened"}));
  EXPECT_TRUE(notes.focused());

  log.clear();
  // Clicking the entry by program does not open its parent, so "view opened" is not logged again.
  // About has no entries below it, and a mouse click runs its handler directly.
  manual.click();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(about.action()).center());
  about.setEnabled(false);
  // A disabled entry ignores a click by program, so the log holds "about" once.
  about.click();
  EXPECT_EQ(log, (std::vector<std::string>{"manual", "about"}));
  EXPECT_EQ(line.action()->isSeparator(), true);
}

TEST_F(ControlsTest, EditGivesTypedCharactersToItsHandlerFirst) {
  Edit edit(form, "Edit2");
  edit.setBounds(10, 10, 80, 24);
  std::vector<int> seen;
  // The key is passed by reference: what the handler leaves in it is what the edit inserts, and 0
  // inserts nothing. The list records the key before the change, so it holds 'a' where the text
  // gets 'b'.
  edit.onKeyPress = [&](char& key) {
    seen.push_back(key);
    if (key == 'x') key = 0;    // dropped
    if (key == 'a') key = 'b';  // replaced
  };
  showAndSettle();
  edit.setFocus();

  QTest::keyClicks(edit.widget(), "1x2a");
  QTest::keyClick(edit.widget(), Qt::Key_Return);
  QTest::keyClick(edit.widget(), Qt::Key_Escape);
  QTest::keyClick(edit.widget(), Qt::Key_Tab);
  // Return and Escape reach the handler as 13 and 27 and add no text. Tab does not reach it.
  // Typing "1x2a" leaves "12b": x is dropped and a becomes b.
  EXPECT_EQ(seen, (std::vector<int>{'1', 'x', '2', 'a', 13, 27}));
  EXPECT_EQ(edit.text(), "12b");
}

TEST_F(ControlsTest, MemoSeesEscape) {
  Memo viewer(form, "Memo2");
  viewer.setBounds(10, 10, 200, 100);
  std::vector<int> seen;
  viewer.onKeyPress = [&](char& key) { seen.push_back(key); };
  showAndSettle();
  viewer.setFocus();
  // Without a shift modifier the key gives a small q. The handler leaves it alone, so it lands in
  // the text, while Escape is seen but adds nothing.
  QTest::keyClick(viewer.widget(), Qt::Key_Q);
  QTest::keyClick(viewer.widget(), Qt::Key_Escape);
  EXPECT_EQ(seen, (std::vector<int>{'q', 27}));
  EXPECT_EQ(viewer.lines(), (std::vector<std::string>{"q"}));
}

// A status line naming a file in UTF-8 shows the name as written, one of
// code page 1252 as before; either way the program reads back its bytes.
TEST_F(ControlsTest, LabelsShowNamesInUtf8AndKeepTheirBytes) {
  Label label(form, "Label3");
  const struct {
    std::string caption;
    const char* shown;
  } cases[] = {
      {"D o n e !  2 days added to M\xC3\xBCller.stk", "D o n e !  2 days added to M\xC3\xBCller.stk"},
      {"D o n e !  2 days added to M\xFCller.stk", "D o n e !  2 days added to M\xC3\xBCller.stk"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // In the second case the byte FC followed by a plain letter is not valid UTF-8, so the caption
    // is read as code page 1252 and shows the same name as the first.
    label.setCaption(c.caption);
    EXPECT_EQ(static_cast<QLabel*>(label.widget())->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(label.caption(), c.caption);
  }
}

TEST_F(ControlsTest, MousePressesOnALabelOrAMemoReachTheirHandlers) {
  Label label(form, "Label9");
  label.setBounds(10, 200, 120, 20);
  label.setAutoSize(false);
  label.setCaption("Click here.");
  Memo memo(form, "Memo1");
  memo.setBounds(10, 10, 200, 100);
  memo.setReadOnly(true);
  memo.setAlignment(Alignment::Center);
  memo.setText("first\r\nsecond");
  // Hides the fixture's log inside this test; the handlers below write to this one.
  std::vector<std::string> log;
  label.onMouseDown = [&](MouseButton button, ShiftState, int x, int y) {
    // The flag turns into "1" for the right button and "0" for others, so a right press at 4,5
    // logs "label 1 4,5". The position is relative to the label, not to the form.
    log.push_back("label " + std::to_string(button == MouseButton::Right) + " " +
                  std::to_string(x) + "," + std::to_string(y));
  };
  memo.onMouseDown = [&](MouseButton, ShiftState, int, int) { log.push_back("memo"); };
  showAndSettle();
  QTest::mouseClick(label.widget(), Qt::RightButton, {}, QPoint(4, 5));
  // A text edit is a scroll area whose viewport receives the mouse, so the press is sent there.
  // Keys go to the edit itself, as further down.
  QTest::mouseClick(static_cast<QPlainTextEdit*>(memo.widget())->viewport(), Qt::LeftButton);
  EXPECT_EQ(log, (std::vector<std::string>{"label 1 4,5", "memo"}));
  // Read-only: typing changes nothing; the lines stay centred.
  memo.setFocus();
  QTest::keyClick(memo.widget(), Qt::Key_Q);
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"first", "second"}));
  auto* editor = static_cast<QPlainTextEdit*>(memo.widget());
  EXPECT_EQ(editor->document()->defaultTextOption().alignment(), Qt::AlignHCenter);
}

TEST_F(ControlsTest, MemoLoadsByTheTextFileRulesAndSavesWithCrLf) {
  Memo memo(form, "Memo2");
  // The literal is split after \x1a because the following "a" is a hex digit and would be taken
  // into the escape.
  writeFile("notes.txt", std::string("one\r\ntwo\rthree\r\n\r\nlast\x1a" "after the end"));
  memo.loadFromFile("notes.txt");
  // CR LF and a lone CR both end a line, an empty line is kept, and the byte 1A ends the text, so
  // what follows it is not loaded. The last line counts without a line end.
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"one", "two", "three", "", "last"}));
  EXPECT_EQ(memo.topLine(), 0);

  memo.saveToFile("notes.txt");
  // Each line is written with CR LF, the last one included. The lone CR is normalised, and the 1A
  // with the text behind it is gone from the file.
  EXPECT_EQ(readFile("notes.txt"), "one\r\ntwo\r\nthree\r\n\r\nlast\r\n");

  // Names are found regardless of letter case, and the file keeps its name.
  memo.setLines({"new"});
  memo.saveToFile("NOTES.TXT");
  EXPECT_EQ(listFiles("", "*.*"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_EQ(readFile("notes.txt"), "new\r\n");

  struct Case {
    std::vector<std::string> lines;
    std::string file;
  };
  // No lines and one empty line must stay distinct: the first gives an empty file, the second a
  // single CR LF. Because each line is ended, {"a", "", ""} gives three line ends, and loading
  // restores exactly three lines.
  const Case cases[] = {{{}, ""}, {{""}, "\r\n"}, {{"a", "", ""}, "a\r\n\r\n\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    memo.setLines(c.lines);
    EXPECT_EQ(memo.lines(), c.lines);
    memo.saveToFile("round.txt");
    EXPECT_EQ(readFile("round.txt"), c.file);
    memo.loadFromFile("round.txt");
    EXPECT_EQ(memo.lines(), c.lines);
  }
}

TEST_F(ControlsTest, MemoTextUsesCrLfBetweenLines) {
  Memo memo(form, "Memo1");
  memo.setText("Memo2");
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"Memo2"}));
  memo.setText("a\r\nb\rc");
  // Line ends stand only between lines here, with none after the last, unlike in a saved file.
  EXPECT_EQ(memo.text(), "a\r\nb\r\nc");
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"a", "b", "c"}));
  // Bytes of the ANSI code page survive the widget unchanged.
  memo.setLines({"caf\xe9 \x80 \x81"});
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"caf\xe9 \x80 \x81"}));
}

TEST_F(ControlsTest, FailedMemoLoadOrSaveRaisesAndKeepsWhatWasThere) {
  Memo memo(form, "Memo1");
  memo.setLines({"kept"});
  EXPECT_THROW(memo.loadFromFile("missing.man"), InOutError);
  EXPECT_EQ(memo.lines(), (std::vector<std::string>{"kept"}));

  writeFile("Kelvanto.swl", "old notes\r\n");
  // Each pass makes one step of saving fail. Whichever it is, the old file must survive whole, so
  // its content may be replaced only once the new text is completely written.
  for (FileOp failing : {FileOp::Create, FileOp::Write, FileOp::Close, FileOp::Rename}) {
    SCOPED_TRACE(static_cast<int>(failing));
    setFileFaultHook([failing](FileOp op, const std::string&) {
      if (op == failing) throw InOutError(101);
    });
    try {
      memo.saveToFile("Kelvanto.swl");
      ADD_FAILURE() << "no error raised";
    } catch (const InOutError& error) {
      // A failed rename reaches the caller as code 5, not as the 101 thrown by the hook; the other
      // steps pass their code through.
      EXPECT_EQ(error.code(), failing == FileOp::Rename ? 5 : 101);
    }
    // The hook is removed before the checks, which use files themselves, and before the next pass.
    setFileFaultHook({});
    EXPECT_EQ(readFile("Kelvanto.swl"), "old notes\r\n");
    // The old file is the only one in the folder, so a failed save leaves no partly written file
    // behind.
    EXPECT_EQ(listFiles("", "*.*"), (std::vector<std::string>{"Kelvanto.swl"}));
  }
}

class FileListBoxTest : public ControlsTest {
 protected:
  // The base set-up has to come first, since the files are written into the folder it prepares.
  // The mask is left to each test, and setting it is what fills the list.
  void SetUp() override {
    ControlsTest::SetUp();
    for (const char* name : {"b.csv", "A.CSV", "c.txt", "d.csv.bak"}) writeFile(name, "x");
    list.setBounds(10, 10, 155, 200);
    list.setItemHeight(18);
    // Both handlers log the index as it stands when they run, which shows whether the highlight
    // moved before or after the call.
    list.onClick = [this] { log.push_back("click " + std::to_string(list.itemIndex())); };
    list.onMouseDown = [this](MouseButton button, ShiftState, int, int) {
      log.push_back(std::string(button == MouseButton::Left ? "left" : "other") + " down " +
                    std::to_string(list.itemIndex()));
    };
  }

  QWidget* viewport() const {
    return static_cast<QListWidget*>(list.widget())->viewport();
  }
  // Gives the middle of a row in viewport coordinates, so clicks at this point must be sent to the
  // viewport. The row must exist.
  QPoint entry(int row) const {
    auto* widget = static_cast<QListWidget*>(list.widget());
    return widget->visualItemRect(widget->item(row)).center();
  }

  // As a member of the derived fixture, the list is built after the form it stands on and
  // destroyed before it.
  FileListBox list{form, "FLBox2"};
};

TEST_F(FileListBoxTest, EnterReachesTheHandlerAndTheArrowsMoveTheHighlight) {
  list.setMask("*.csv");
  std::vector<int> typed;
  list.onKeyPress = [&](char& key) {
    typed.push_back(key);
    key = 0;
  };
  showAndSettle();
  list.setItemIndex(0);
  QTest::keyClick(list.widget(), Qt::Key_Down);
  QTest::keyClick(list.widget(), Qt::Key_Return);
  EXPECT_EQ(list.itemIndex(), 1);
  // The arrow key is not offered to the key handler; only Return is, as 13. The one click entry
  // comes from the arrow, since setting the index by program logs nothing.
  EXPECT_EQ(typed, (std::vector<int>{13}));
  EXPECT_EQ(log, (std::vector<std::string>{"click 1"}));
}

TEST_F(FileListBoxTest, ListsTheFolderByMaskRegardlessOfCase) {
  EXPECT_EQ(list.count(), 0);  // "*.#" matches nothing
  list.setMask("*.csv");
  // The mask has to match the whole name, so d.csv.bak is left out, while A.CSV matches in spite
  // of its capitals.
  EXPECT_EQ(list.items(), (std::vector<std::string>{"A.CSV", "b.csv"}));
  EXPECT_EQ(list.itemIndex(), -1);
  EXPECT_EQ(list.fileName(), "");

  writeFile("a2.csv", "x");
  std::remove("b.csv");
  EXPECT_EQ(list.count(), 2);  // not before it is read again
  list.update();
  EXPECT_EQ(list.items(), (std::vector<std::string>{"A.CSV", "a2.csv"}));

  list.setItemIndex(1);
  EXPECT_EQ(list.itemIndex(), 1);
  EXPECT_EQ(list.fileName(), joinPath(currentFolder(), "a2.csv"));
  // With two entries, index 2 is past the end. This clears the highlight instead of keeping the
  // old one or stopping at the last entry, and the file name becomes empty with it.
  list.setItemIndex(2);
  EXPECT_EQ(list.itemIndex(), -1);
  EXPECT_EQ(list.fileName(), "");
  EXPECT_TRUE(log.empty());  // setting the index by program clicks nothing
}

// A name in UTF-8, as this system's file names are, shows as the desktop
// shows it; a name of code page 1252 bytes as before; either is opened by
// its own bytes.
TEST_F(FileListBoxTest, NamesShowInUtf8AndAreOpenedByTheirOwnBytes) {
  writeFile("Nestl\xC3\xA9.stk", "x");
  writeFile("M\xE9ta.stk", "x");
  list.setMask("*.stk");
  auto* widget = static_cast<QListWidget*>(list.widget());
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.items(), (std::vector<std::string>{"M\xE9ta.stk", "Nestl\xC3\xA9.stk"}));
  // The byte E9 alone is not valid UTF-8 and is shown by its code page 1252 meaning. The items
  // still hold the raw bytes, which is what opening the file needs.
  EXPECT_EQ(widget->item(0)->text(), QString::fromUtf8("M\xC3\xA9ta.stk"));
  EXPECT_EQ(widget->item(1)->text(), QString::fromUtf8("Nestl\xC3\xA9.stk"));
  list.setItemIndex(1);
  EXPECT_EQ(list.fileName(), joinPath(currentFolder(), "Nestl\xC3\xA9.stk"));
  EXPECT_TRUE(fileExists(list.fileName()));
}

TEST_F(FileListBoxTest, LeftPressMovesTheHighlightBeforeTheHandlerOtherButtonsDoNot) {
  list.setMask("*.*");
  ASSERT_EQ(list.count(), 4);
  showAndSettle();

  QTest::mouseClick(viewport(), Qt::LeftButton, {}, entry(2));
  QTest::mouseClick(viewport(), Qt::RightButton, {}, entry(0));
  QTest::mouseClick(viewport(), Qt::MiddleButton, {}, entry(3));
  // The left press finds the highlight already on row 2, and the click follows the press handler.
  // The right and middle presses on rows 0 and 3 still report 2 and cause no click.
  EXPECT_EQ(log, (std::vector<std::string>{"left down 2", "click 2", "other down 2",
                                           "other down 2"}));
  EXPECT_EQ(list.itemIndex(), 2);

  log.clear();
  QTest::keyClick(list.widget(), Qt::Key_Down);
  // Row 2 moves to row 3 by the keyboard, which counts as a click but not as a mouse press.
  EXPECT_EQ(log, (std::vector<std::string>{"click 3"}));
}

// The list keeps one current entry, shown highlighted, whatever a press
// handler does with the highlight (the stock list moves it down after each
// chart), and the mask set again changes nothing.
TEST_F(FileListBoxTest, OneCurrentEntryShownHighlightedWhateverThePressHandlerDoes) {
  list.setMask("*.*");
  showAndSettle();
  auto* widget = static_cast<QListWidget*>(list.widget());
  // Reads the selection from the widget itself, so that it can be compared with the index the list
  // reports; the two could drift apart.
  const auto highlighted = [widget] {
    std::vector<int> rows;
    for (QListWidgetItem* item : widget->selectedItems()) rows.push_back(widget->row(item));
    return rows;
  };
  list.onClick = nullptr;
  list.onMouseDown = [this](MouseButton, ShiftState, int, int) {
    if (list.itemIndex() >= 0) list.setItemIndex(list.itemIndex() + 1);
  };
  struct Step {
    const char* what;
    Qt::MouseButton button;
    int row;      // the entry pressed
    int current;  // the highlighted entry after the press
  };
  // Each step starts from the result of the one before, beginning at row 1 of four. A left press
  // first moves to the pressed row, then the handler adds one: row 1 gives 2. A right press only
  // adds one: 2 gives 3, and 3 gives 4, which is past the end and clears the highlight. With
  // nothing highlighted the handler does nothing, so -1 stays.
  const Step steps[] = {
      {"the highlighted entry", Qt::LeftButton, 1, 2},
      {"a right press", Qt::RightButton, 0, 3},
      {"a right press past the end", Qt::RightButton, 0, -1},
      {"a right press with nothing highlighted", Qt::RightButton, 1, -1},
      {"another entry", Qt::LeftButton, 0, 1},
      {"the highlighted entry again", Qt::LeftButton, 1, 2},
  };
  list.setItemIndex(1);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    QTest::mouseClick(viewport(), step.button, {}, entry(step.row));
    EXPECT_EQ(list.itemIndex(), step.current);
    EXPECT_EQ(highlighted(), step.current < 0 ? std::vector<int>{} : std::vector<int>{step.current});
    if (step.current >= 0) {
      EXPECT_EQ(widget->currentRow(), step.current);
    }
  }

  list.setMask("*.*");
  EXPECT_EQ(list.itemIndex(), 2);
  list.setItemIndex(list.itemIndex() - 1);  // up one, as Detail and the range boxes do
  EXPECT_EQ(list.itemIndex(), 1);
  EXPECT_EQ(highlighted(), std::vector<int>{1});
  // A different mask, unlike the same one set again, clears the highlight.
  list.setMask("*.csv");
  EXPECT_EQ(list.itemIndex(), -1);
}

TEST_F(ControlsTest, LabelsFitTheirCaptionUnlessOfFixedSize) {
  const std::string longer = "a much longer caption than before";
  Label fitting(form, "Label1");
  Label fixed(form, "Label2");
  Label right(form, "Label4");
  fitting.setBounds(10, 10, 49, 16);
  fitting.setCaption(longer);
  // Made fixed only after its caption, as a window's set-up may do.
  fixed.setBounds(10, 40, 22, 16);
  fixed.setCaption(longer);
  // The caption was set while the label still fitted itself to it, yet the width must end up as
  // the 22 given in its bounds.
  fixed.setAutoSize(false);
  right.setBounds(100, 70, 26, 16);
  right.setCaption(longer);
  right.setAlignment(Alignment::Right);
  showAndSettle();

  EXPECT_GT(fitting.width(), 49);
  EXPECT_EQ(fitting.left(), 10);
  EXPECT_EQ(fixed.width(), 22);
  EXPECT_EQ(fixed.height(), 16);
  // A right-aligned label keeps its right edge: 100 plus 26 is 126 before and after it grows.
  EXPECT_EQ(right.left() + right.width(), 126);  // grows to the left

  const int wide = fitting.width();
  fitting.setCaption("short");
  EXPECT_LT(fitting.width(), wide);
  fitting.setCaption("");
  EXPECT_GT(fitting.width(), 0);  // the width of a blank
}

TEST_F(ControlsTest, HintsShowAsToolTipsWhenTheFormShowsHints) {
  Button button(form, "ButStart");
  button.setHint("Start Kelvanto");
  EXPECT_EQ(button.hint(), "Start Kelvanto");
  EXPECT_TRUE(button.widget()->toolTip().isEmpty());
  // The form goes through the widgets on its client area and copies each stored hint to the tool
  // tip, so a hint set earlier appears without being set again.
  form.setShowHints(true);
  EXPECT_EQ(button.widget()->toolTip(), QStringLiteral("Start Kelvanto"));
}

TEST_F(ControlsTest, TabOrderSkipsControlsThatAreNoTabStops) {
  Button first(form, "ButStart");
  Edit second(form, "Edit1");
  CheckBox skipped(form, "CheckB70");
  Edit third(form, "Edit2");
  skipped.setTabStop(false);
  EXPECT_FALSE(skipped.tabStop());
  EXPECT_TRUE(third.tabStop());
  // The order differs from the order of creation, so the checks cannot pass by the default order.
  // The skipped box stands between third and second, and Tab has to step over it.
  setTabOrder({&first, &third, &skipped, &second});
  showAndSettle();
  first.setFocus();
  QTest::keyClick(first.widget(), Qt::Key_Tab);
  EXPECT_TRUE(third.focused());
  QTest::keyClick(third.widget(), Qt::Key_Tab);
  EXPECT_TRUE(second.focused());
}

TEST_F(ControlsTest, ProgramFontsMapToInstalledFreeFaces) {
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {{"Arial", "Liberation Sans"},
                        {"MS Sans Serif", "Liberation Sans"},
                        {"Times New Roman", "Liberation Serif"},
                        {"Courier New", "Liberation Mono"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFont font = bridge::toQFont(Font{c.name, 16, true, false, kBlack});
    EXPECT_EQ(font.pixelSize(), 16);
    EXPECT_TRUE(font.bold());
    // QFontInfo tells which face was really matched, not which was asked for, so these checks need
    // the free fonts to be installed on the machine.
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(c.family));
  }
  QFontInfo calligraphic(bridge::toQFont(Font{"Calligrapher", 72, true, false, kRed}));
  // Installed as "Z003 [urw]" when fonts-urw-base35 offers it twice.
  EXPECT_TRUE(calligraphic.family().startsWith(QStringLiteral("Z003")) || calligraphic.italic());
  // The installer's titles: URW's Palatino-like face stands in for Book Antiqua.
  QFontInfo antiqua(bridge::toQFont(Font{"Book Antiqua", 24, true, false, kBlack}));
  EXPECT_TRUE(antiqua.family().startsWith(QStringLiteral("P052")));
}

}  // namespace
}  // namespace plat
