#include "platform/gui/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextOption>

#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace plat {

namespace {

// Watches one control's widget: focus changes become enter and exit, typed
// characters go to the key-press handler first.
class ControlHooks : public QObject {
 public:
  // The widget is the parent, so the hooks are deleted with it at the latest.
  ControlHooks(Control& control, QWidget* widget) : QObject(widget), control_(control) {}

  // Points at the control's own handler member instead of copying it, so a handler assigned later
  // is found. Null for controls that do not route their keys.
  std::function<void(char& key)>* keyHandler = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool typed(QObject* watched, QKeyEvent* event);

  Control& control_;
  // True while a replaced character is being sent, so that it is not offered to the handler a
  // second time.
  bool retyping_ = false;
};

// Opening a menu or another window takes the focus only for a while: the
// control keeps it as far as the program is concerned.
bool passingFocus(Qt::FocusReason reason) {
  return reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason ||
         reason == Qt::MenuBarFocusReason;
}

// Focus events are passed on to the widget in any case. A key press is held back only when typed()
// says it has been dealt with.
bool ControlHooks::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::FocusIn:
      if (!passingFocus(static_cast<QFocusEvent*>(event)->reason())) dispatch(control_.onEnter);
      break;
    case QEvent::FocusOut:
      if (!passingFocus(static_cast<QFocusEvent*>(event)->reason())) dispatch(control_.onExit);
      break;
    case QEvent::KeyPress:
      if (keyHandler != nullptr && *keyHandler && !retyping_) {
        return typed(watched, static_cast<QKeyEvent*>(event));
      }
      break;
    default:
      break;
  }
  return false;
}

// Offers the character to the handler, which may change it in place; true means the widget must
// not see the original event. Left alone, the key takes its normal way. Set to 0, it is dropped.
// Changed from ',' to '.', the ',' is swallowed and a new event with '.' is sent instead.
bool ControlHooks::typed(QObject* watched, QKeyEvent* event) {
  // Tab moves the focus and Delete is an editing key; neither is typed.
  int qtKey = event->key();
  if (qtKey == Qt::Key_Tab || qtKey == Qt::Key_Backtab || qtKey == Qt::Key_Delete) return false;
  // Arrow and function keys carry no text and go straight to the widget.
  if (event->text().isEmpty()) return false;
  int code = bridge::toAnsiChar(event->text().front());
  // A negative code leaves no char to offer, so the widget handles such a key without the handler.
  if (code < 0) return false;
  char key = static_cast<char>(code);
  const char original = key;
  std::function<void(char&)>& handler = *keyHandler;
  dispatch([&] { handler(key); });
  if (key == original) return false;
  if (key != 0) {
    // The new event carries the text but no real key code, so the widget takes it as a character
    // and not as the command of the original key.
    QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, event->modifiers(),
                       bridge::toQString(std::string(1, key)));
    retyping_ = true;
    QCoreApplication::sendEvent(watched, &replaced);
    retyping_ = false;
  }
  return true;
}

ShiftState mouseShift(const QMouseEvent* event) {
  return bridge::shiftState(event->modifiers(), event->buttons());
}

using MouseDownHandler = std::function<void(MouseButton, ShiftState, int, int)>;

// Hands the mouse presses on one widget to a control's handler; the widget
// still sees them afterwards.
class MousePressHook : public QObject {
 public:
  // The watched widget owns the hook, which is why callers can drop the pointer. The handler is
  // held by reference and looked at on each press, so it may be assigned after construction.
  MousePressHook(QWidget* watched, MouseDownHandler& handler)
      : QObject(watched), handler_(handler) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Qt reports the second press of a double click as its own event type and not as a press, so
    // both types are needed to catch each press.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && handler_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = mouse->position().toPoint();
      const MouseButton button = bridge::mouseButton(mouse->button());
      const ShiftState shift = mouseShift(mouse);
      dispatch([&] { handler_(button, shift, at.x(), at.y()); });
    }
    return false;
  }

 private:
  MouseDownHandler& handler_;
};

}  // namespace

// --- Control

struct Control::Impl {
  // Becomes null when Qt deletes the widget, which is how the destructor learns that the plain
  // pointer widget_ no longer points to anything.
  QPointer<QWidget> widget;
  QPointer<ControlHooks> hooks;
  std::string hint;
};

Control::Control(Form& form, const std::string& name, QWidget* widget)
    : form_(form), name_(name), widget_(widget), font_(form.font()), impl_(std::make_unique<Impl>()) {
  // Reparenting gives the widget to the form and also hides it, hence the show() at the end. The
  // form's font is only stored here; applyFont() puts it on the widget.
  widget_->setParent(form.clientWidget());
  widget_->setObjectName(QString::fromStdString(name));
  impl_->widget = widget_;
  impl_->hooks = new ControlHooks(*this, widget_);
  widget_->installEventFilter(impl_->hooks);
  widget_->show();
}

Control::~Control() {
  if (impl_->widget.isNull()) return;  // the form went first and took it along
  // No handler may run while the widget goes (it may hold the focus).
  if (!impl_->hooks.isNull()) {
    widget_->removeEventFilter(impl_->hooks);
    delete impl_->hooks.data();
  }
  QObject::disconnect(widget_, nullptr, nullptr, nullptr);
  // Deleting a child also takes it off its parent's list, so the form will not delete it again.
  delete widget_;
}

void Control::setBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

int Control::left() const { return widget_->x(); }
int Control::top() const { return widget_->y(); }
int Control::width() const { return widget_->width(); }
int Control::height() const { return widget_->height(); }

void Control::setVisible(bool visible) { widget_->setVisible(visible); }

// Reports the control's own setting. isVisible() would be false for a visible control whose form
// is not on the screen yet.
bool Control::visible() const { return !widget_->isHidden(); }

void Control::setEnabled(bool enabled) { widget_->setEnabled(enabled); }

// Also false while a parent is disabled, even after setEnabled(true).
bool Control::enabled() const { return widget_->isEnabled(); }

void Control::setFont(const Font& font) {
  font_ = font;
  applyFont();
}

// The text colour is part of the font, so the palette has to follow it. Bounds come last because
// they are measured with the font just set.
void Control::applyFont() {
  widget_->setFont(bridge::toQFont(font_));
  applyPalette();
  adjustBounds();
}

void Control::applyPalette() {
  QPalette palette;  // empty: every role not set here comes from the parent
  QColor text = bridge::toQColor(font_.color);
  // The disabled group is left out, so a disabled control keeps the inherited look of disabled
  // text.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, text);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Text, text);
  }
  // kBtnFace stands for "no colour of its own": nothing is set and the parent's background colours
  // apply. Other colours go into both roles, since plain widgets are filled with Window and text
  // fields with Base.
  if (color_ != kBtnFace) {
    QColor background = bridge::toQColor(color_);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
  }
  widget_->setPalette(palette);
  widget_->setAutoFillBackground(fillsBackground());
}

void Control::setHint(const std::string& hint) {
  impl_->hint = hint;
  QString text = bridge::toQString(hint);
  // The property holds the text even while hints are switched off and the tool tip is therefore
  // empty.
  widget_->setProperty("kvHint", text);
  widget_->setToolTip(form_.showHints() ? text : QString());
}

std::string Control::hint() const { return impl_->hint; }

void Control::setTabStop(bool tabStop) {
  // Without a tab stop the control can still be focused by a click; tabStop() tests just the Tab
  // bit that differs.
  widget_->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool Control::tabStop() const { return (widget_->focusPolicy() & Qt::TabFocus) != 0; }

// This reason is not one of those passingFocus() filters out, so a focus change made by the
// program runs onExit and onEnter as well.
void Control::setFocus() { widget_->setFocus(Qt::OtherFocusReason); }

bool Control::focused() const { return widget_->hasFocus(); }

void Control::setColor(Color color) {
  color_ = color;
  applyPalette();
}

void Control::bringToFront() { widget_->raise(); }

// Keeps the address, so the handler must stay in place as long as keys can arrive. The hooks exist
// once the Control constructor has run, so derived constructors may call this.
void Control::routeKeyPresses(std::function<void(char& key)>& handler) {
  impl_->hooks->keyHandler = &handler;
}

// --- Label

namespace {

// A label that tells its owner when it is first shown, the moment its
// settings are complete and it may fit itself to its caption.
class LabelWidget : public QLabel {
 public:
  explicit LabelWidget(std::function<void()> shown) : shown_(std::move(shown)) {}

 protected:
  // Runs on each show, not just the first, so a caption changed while the label was hidden is
  // fitted when it returns. The widget already counts as visible here, which adjustBounds()
  // requires.
  void showEvent(QShowEvent* event) override {
    QLabel::showEvent(event);
    shown_();
  }

 private:
  std::function<void()> shown_;
};

}  // namespace

Label::Label(Form& form, const std::string& name)
    : Control(form, name, new LabelWidget([this] { adjustBounds(); })) {
  auto* label = static_cast<QLabel*>(widget_);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  new MousePressHook(label, onMouseDown);
  applyPalette();
  adjustBounds();
}

void Label::setCaption(const std::string& caption) {
  caption_ = caption;
  static_cast<QLabel*>(widget_)->setText(bridge::toShownQString(caption));
  adjustBounds();
}

std::string Label::caption() const { return caption_; }

// The alignment also decides which edge stays put when the label is resized to its caption.
void Label::setAlignment(Alignment alignment) {
  alignment_ = alignment;
  Qt::Alignment horizontal = alignment == Alignment::Right    ? Qt::AlignRight
                             : alignment == Alignment::Center ? Qt::AlignHCenter
                                                              : Qt::AlignLeft;
  static_cast<QLabel*>(widget_)->setAlignment(horizontal | Qt::AlignTop);
  adjustBounds();
}

void Label::setTransparent(bool transparent) {
  transparent_ = transparent;
  applyPalette();
}

void Label::setAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  adjustBounds();
}

void Label::adjustBounds() {
  // Sizing waits until the label is on the screen, so that a label set up
  // as fixed size after its caption keeps the size it was given.
  if (!autoSize_ || !widget_->isVisible()) return;
  QString text = static_cast<QLabel*>(widget_)->text();
  // An empty caption keeps the size of one blank, as the original did.
  if (text.isEmpty()) text = QStringLiteral(" ");
  // Without the single-line flag, line ends in the caption count, so a caption of several lines
  // gets its full height.
  QSize size = QFontMetrics(widget_->font()).size(0, text);
  QRect old = widget_->geometry();
  int left = old.left();
  // The aligned edge or centre stays where it was. With left 100, width 50 and a text 30 wide,
  // right alignment gives 149 + 1 - 30 = 120 and centring gives 100 + 20 / 2 = 110. The + 1 is
  // needed because QRect::right() is the last pixel inside.
  if (alignment_ == Alignment::Right) left = old.right() + 1 - size.width();
  if (alignment_ == Alignment::Center) left = old.left() + (old.width() - size.width()) / 2;
  widget_->setGeometry(left, old.top(), size.width(), size.height());
}

// --- Button

Button::Button(Form& form, const std::string& name) : Control(form, name, new QPushButton) {
  // The default policy of a push button depends on the style; this one takes the focus by Tab and
  // by click everywhere.
  widget_->setFocusPolicy(Qt::StrongFocus);
  // onClick is read when the click comes, so it can be set or exchanged later. With the widget as
  // context, the connection ends with it.
  QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked, widget_,
                   [this] { dispatch(onClick); });
}

void Button::setCaption(const std::string& caption) {
  static_cast<QPushButton*>(widget_)->setText(bridge::toQString(caption));
}

std::string Button::caption() const {
  return bridge::fromQString(static_cast<QPushButton*>(widget_)->text());
}

// Acts like a click of the user: a disabled or unseen button does nothing. The focus moves first,
// so in an active window the control being left gets its onExit before onClick runs.
void Button::click() {
  if (!widget_->isEnabled() || !widget_->isVisible()) return;
  widget_->setFocus(Qt::MouseFocusReason);
  static_cast<QPushButton*>(widget_)->click();
}

// --- CheckBox

CheckBox::CheckBox(Form& form, const std::string& name) : Control(form, name, new QCheckBox) {
  // toggled, not clicked: a change made by the program counts too, and
  // setting the state the box already has is no change.
  QObject::connect(static_cast<QCheckBox*>(widget_), &QCheckBox::toggled, widget_,
                   [this] { dispatch(onClick); });
}

void CheckBox::setCaption(const std::string& caption) {
  static_cast<QCheckBox*>(widget_)->setText(bridge::toQString(caption));
}

std::string CheckBox::caption() const {
  return bridge::fromQString(static_cast<QCheckBox*>(widget_)->text());
}

void CheckBox::setChecked(bool checked) { static_cast<QCheckBox*>(widget_)->setChecked(checked); }

bool CheckBox::checked() const { return static_cast<QCheckBox*>(widget_)->isChecked(); }

// --- Edit

Edit::Edit(Form& form, const std::string& name) : Control(form, name, new QLineEdit) {
  routeKeyPresses(onKeyPress);
}

void Edit::setText(const std::string& text) {
  static_cast<QLineEdit*>(widget_)->setText(bridge::toQString(text));
}

std::string Edit::text() const {
  return bridge::fromQString(static_cast<QLineEdit*>(widget_)->text());
}

// --- Memo

namespace {

QPlainTextEdit* editor(QWidget* widget) { return static_cast<QPlainTextEdit*>(widget); }

}  // namespace

Memo::Memo(Form& form, const std::string& name) : Control(form, name, new QPlainTextEdit) {
  QPlainTextEdit* memo = editor(widget_);
  // Tab leaves the memo instead of being inserted, in line with typed(), which does not offer Tab
  // to the handler.
  memo->setTabChangesFocus(true);
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  routeKeyPresses(onKeyPress);
  // The text lies on the viewport, which takes the presses.
  new MousePressHook(memo->viewport(), onMouseDown);
}

// Brings all line ends to '\n': "a\r\nb\rc" becomes "a\nb\nc". A '\r' followed by '\n' is skipped
// as a pair, or it would count as two line ends.
void Memo::setText(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      plain += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      plain += text[i];
    }
  }
  editor(widget_)->setPlainText(bridge::toQString(plain));
}

// Gives every line end back as "\r\n", so a text set with lone '\r' or '\n' does not return
// unchanged.
std::string Memo::text() const {
  std::string plain = bridge::fromQString(editor(widget_)->toPlainText());
  std::string text;
  text.reserve(plain.size());
  for (char c : plain) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

// Blocks are split at line ends, not where the display wraps. "a\n" has the blocks "a" and "" and
// gives one line; "a\n\n" gives "a" and an empty line. An empty memo has one empty block and gives
// no lines.
std::vector<std::string> Memo::lines() const {
  std::vector<std::string> lines;
  for (QTextBlock block = editor(widget_)->document()->begin(); block.isValid();
       block = block.next()) {
    lines.push_back(bridge::fromQString(block.text()));
  }
  // The empty line after a final line end is where the caret can go, not a
  // line of the text.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void Memo::setLines(const std::vector<std::string>& lines) {
  std::string plain;
  // Ending the last line too lets lines() return the same list: it removes one empty block at the
  // end, which would otherwise be a real empty last line.
  for (const std::string& line : lines) {
    plain += line;
    plain += '\n';
  }
  editor(widget_)->setPlainText(bridge::toQString(plain));
}

void Memo::setWordWrap(bool wrap) {
  editor(widget_)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void Memo::setVerticalScrollBar(bool shown) {
  editor(widget_)->setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
}

void Memo::setReadOnly(bool readOnly) { editor(widget_)->setReadOnly(readOnly); }

void Memo::setAlignment(Alignment alignment) {
  QTextDocument* document = editor(widget_)->document();
  // The present option is changed and put back, so its other settings, such as the wrapping,
  // survive.
  QTextOption option = document->defaultTextOption();
  option.setAlignment(alignment == Alignment::Right    ? Qt::AlignRight
                      : alignment == Alignment::Center ? Qt::AlignHCenter
                                                       : Qt::AlignLeft);
  document->setDefaultTextOption(option);
}

void Memo::loadFromFile(const std::string& fileName) {
  setLines(readAllLines(fileName));
  QPlainTextEdit* memo = editor(widget_);
  memo->moveCursor(QTextCursor::Start);
  memo->verticalScrollBar()->setValue(0);
}

// Since lines() drops one empty last block, a text with and without a final line end is written
// the same way.
void Memo::saveToFile(const std::string& fileName) { writeLinesReplacing(fileName, lines()); }

// Counts from 0 in lines of the text: the position is the top left corner of the viewport, and all
// rows of a wrapped line give the same number.
int Memo::topLine() const {
  return editor(widget_)->cursorForPosition(QPoint(0, 0)).blockNumber();
}

// --- FileListBox

namespace {

// Rows of a fixed height, as the original list boxes had.
class ItemHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Zero leaves the rows at the height the style and font ask for.
  int height = 0;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (height > 0) size.setHeight(height);
    return size;
  }
};

// A list whose mouse presses reach the program: a left press moves the
// highlight first, other buttons leave it where it is. The list keeps one
// current entry, which is the highlighted one: Qt's own press handling would
// select a highlighted entry again on the release, after the program has
// moved the highlight (down after a chart), and leave the current entry
// apart from the highlight. So the mouse is handled here: a press makes the
// entry under it current and highlighted, a release on the same entry is a
// click.
class FileListWidget : public QListWidget {
 public:
  explicit FileListWidget(FileListBox& owner) : owner_(owner) {}

 protected:
  // The focus moves first, then the highlight, and onMouseDown comes last, so the handler already
  // finds the pressed entry in itemIndex(). A left press below the last entry leaves the highlight
  // alone and cannot become a click.
  void mousePressEvent(QMouseEvent* event) override {
    event->accept();
    const QPoint at = event->position().toPoint();
    pressedRow_ = -1;
    if (event->button() == Qt::LeftButton) {
      setFocus(Qt::MouseFocusReason);
      const QModelIndex index = indexAt(at);
      if (index.isValid()) {
        pressedRow_ = index.row();
        owner_.setItemIndex(pressedRow_);
      }
    }
    if (!owner_.onMouseDown) return;
    MouseButton button = bridge::mouseButton(event->button());
    ShiftState shift = mouseShift(event);
    dispatch([&] { owner_.onMouseDown(button, shift, at.x(), at.y()); });
  }

  // The second press counts like the first, so a double click on an entry gives onClick twice,
  // once per release.
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton || pressedRow_ < 0) return;
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool click = index.isValid() && index.row() == pressedRow_;
    // Cleared before the handler runs, so the press is over even if onClick changes the list.
    pressedRow_ = -1;
    if (click) dispatch(owner_.onClick);
  }

  // Swallowed so that Qt does not drag the highlight along while a button is held.
  void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }

  // The list handles the key first; onClick follows if the highlight landed on another entry. At
  // the last row, Down changes nothing and stays silent.
  void keyPressEvent(QKeyEvent* event) override {
    int before = owner_.itemIndex();
    QListWidget::keyPressEvent(event);
    int after = owner_.itemIndex();
    if (after != before && after >= 0) dispatch(owner_.onClick);
  }

 private:
  FileListBox& owner_;
  // The row of a left press still waiting for its release, or -1.
  int pressedRow_ = -1;
};

QListWidget* list(QWidget* widget) { return static_cast<QListWidget*>(widget); }

}  // namespace

FileListBox::FileListBox(Form& form, const std::string& name)
    : Control(form, name, new FileListWidget(*this)) {
  QListWidget* box = list(widget_);
  box->setSelectionMode(QAbstractItemView::SingleSelection);
  box->setUniformItemSizes(true);
  box->setItemDelegate(new ItemHeightDelegate(box));
  routeKeyPresses(onKeyPress);
}

// Unlike setMask(), this reads the folder again even when it is the same one, which also drops the
// highlight.
void FileListBox::setDirectory(const std::string& folder) {
  directory_ = folder;
  update();
}

void FileListBox::setMask(const std::string& mask) {
  // Setting the mask in force keeps the list and its highlight as they are.
  if (mask == mask_) return;
  mask_ = mask;
  update();
}

void FileListBox::setItemHeight(int pixels) {
  itemHeight_ = pixels;
  QListWidget* box = list(widget_);
  static_cast<ItemHeightDelegate*>(box->itemDelegate())->height = pixels;
  // The view remembers its row layout, so a new height shows only after laying out again.
  box->doItemsLayout();
}

namespace {

// The file name an entry of a file list stands for, as the folder spells it.
std::string itemName(const QListWidgetItem* item) {
  const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

void FileListBox::update() {
  QListWidget* box = list(widget_);
  box->clear();
  // The list shows each name as the desktop does (UTF-8 where it is) and
  // keeps its bytes for the program.
  for (const std::string& name : listFiles(directory_, mask_)) {
    auto* item = new QListWidgetItem(bridge::toShownQString(name));
    item->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    box->addItem(item);
  }
  box->setCurrentRow(-1);
}

std::vector<std::string> FileListBox::items() const {
  std::vector<std::string> names;
  QListWidget* box = list(widget_);
  for (int row = 0; row < box->count(); ++row) {
    names.push_back(itemName(box->item(row)));
  }
  return names;
}

int FileListBox::count() const { return list(widget_)->count(); }

// Qt can have a current entry that is not selected. That counts as no highlight, so both are
// checked.
int FileListBox::itemIndex() const {
  QListWidgetItem* item = list(widget_)->currentItem();
  return (item != nullptr && item->isSelected()) ? list(widget_)->currentRow() : -1;
}

// An index outside the list, such as -1, removes the highlight. The program's own changes do not
// run onClick.
void FileListBox::setItemIndex(int index) {
  QListWidget* box = list(widget_);
  if (index < 0 || index >= box->count()) {
    box->setCurrentRow(-1);
    box->clearSelection();
  } else {
    // Makes the row current and selected in one step, as itemIndex() expects.
    box->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  }
}

std::string FileListBox::fileName() const {
  int index = itemIndex();
  if (index < 0) return {};
  std::string folder = directory_.empty() ? currentFolder() : directory_;
  return joinPath(folder, itemName(list(widget_)->item(index)));
}

// --- Bevel

Bevel::Bevel(Form& form, const std::string& name) : Control(form, name, new QFrame) {
  auto* frame = static_cast<QFrame*>(widget_);
  frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
  frame->setLineWidth(1);
  // Clicks go through to whatever lies beneath, so a frame drawn around other controls does not
  // block them.
  frame->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// --- Shape

namespace {

// Paints from its three fields, which do not trigger a repaint by themselves; the setters of Shape
// call update() after changing one.
class ShapeWidget : public QWidget {
 public:
  Shape::Kind kind = Shape::Kind::Rectangle;
  Color brush = kWhite;
  Color pen = kBlack;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // Smoothing helps the curve; a rectangle has straight edges and does without it.
    painter.setRenderHint(QPainter::Antialiasing, kind == Shape::Kind::Ellipse);
    painter.setPen(QPen(bridge::toQColor(pen), 1));
    painter.setBrush(bridge::toQColor(brush));
    // The pen is one pixel wide and centred on the outline, so the outline lies half a pixel
    // inside. At width 10 it runs from 0.5 to 9.5 and the line covers 0 to 10; at the very edge,
    // half of it would be cut off.
    QRectF inside(0.5, 0.5, width() - 1.0, height() - 1.0);
    if (kind == Shape::Kind::Ellipse) {
      painter.drawEllipse(inside);
    } else {
      painter.drawRect(inside);
    }
  }
};

ShapeWidget* shape(QWidget* widget) { return static_cast<ShapeWidget*>(widget); }

}  // namespace

Shape::Shape(Form& form, const std::string& name) : Control(form, name, new ShapeWidget) {
  widget_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setKind(Kind kind) {
  shape(widget_)->kind = kind;
  widget_->update();
}

void Shape::setBrushColor(Color color) {
  shape(widget_)->brush = color;
  widget_->update();
}

void Shape::setPenColor(Color color) {
  shape(widget_)->pen = color;
  widget_->update();
}

void setTabOrder(std::initializer_list<Control*> controls) {
  Control* previous = nullptr;
  for (Control* control : controls) {
    if (previous != nullptr) QWidget::setTabOrder(previous->widget(), control->widget());
    previous = control;
  }
}

}  // namespace plat
