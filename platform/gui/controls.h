// The controls a form holds: label, button, check box, edit box, memo, file
// list box, bevel and shape. Each is a Qt widget of its kind, carrying the
// program's control name as its object name, so that screen readers and UI
// automation see the real widgets.
//
// Events run through dispatch() (runtime/messages.h):
// - onEnter / onExit when the control gains or loses the input focus (opening
//   a menu or switching to another application is no exit);
// - a button click first moves the focus to the button, so the old control's
//   exit handler runs before the click handler;
// - a check box's click handler runs whenever its state changes, also when
//   code changes it, and not when code sets the state it already has.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/types.h"

class QWidget;

namespace plat {

class Form;

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }

  void setBounds(int left, int top, int width, int height);
  int left() const;
  int top() const;
  int width() const;
  int height() const;
  void setVisible(bool visible);
  bool visible() const;  // as set, whether or not the form is shown
  void setEnabled(bool enabled);
  bool enabled() const;
  void setFont(const Font& font);
  const Font& font() const { return font_; }
  void setHint(const std::string& hint);
  std::string hint() const;
  void setTabStop(bool tabStop);
  bool tabStop() const;
  void setFocus();
  bool focused() const;
  // Background colour; kBtnFace for the parent's.
  void setColor(Color color);
  Color color() const { return color_; }
  // Brings the control in front of its siblings.
  void bringToFront();

  std::function<void()> onEnter;
  std::function<void()> onExit;

  QWidget* widget() const { return widget_; }

 protected:
  // Takes `widget` as a child of the form's client area.
  Control(Form& form, const std::string& name, QWidget* widget);
  void applyFont();
  // Text colour from the font, background from color_.
  void applyPalette();
  // Whether the control paints its background itself.
  virtual bool fillsBackground() const { return color_ != kBtnFace; }
  // Runs after the caption or font changed (labels size themselves).
  virtual void adjustBounds() {}
  // Passes each typed character to `handler` first (Edit and Memo): a key
  // set to 0 is dropped, a key changed is typed in its place.
  void routeKeyPresses(std::function<void(char& key)>& handler);

  Form& form_;
  std::string name_;
  QWidget* widget_;
  Font font_;
  Color color_ = kBtnFace;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Label : public Control {
 public:
  Label(Form& form, const std::string& name);
  // The caption is shown as UTF-8 where it is (a file's name in a status
  // line), else as code page 1252; caption() gives back its own bytes.
  void setCaption(const std::string& caption);
  std::string caption() const;
  void setAlignment(Alignment alignment);
  void setTransparent(bool transparent);
  // A label that is not of fixed size (the default) fits its size to its
  // caption, keeping its left edge (right edge when right-aligned, centre when
  // centred). It does so when it is shown and at each later change of its
  // caption, font or alignment, so the order of the settings before the
  // first show does not matter.
  void setAutoSize(bool autoSize);

  // A mouse press on the label (any button).
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseDown;

 protected:
  bool fillsBackground() const override { return !transparent_; }
  void adjustBounds() override;

 private:
  Alignment alignment_ = Alignment::Left;
  bool transparent_ = false;
  bool autoSize_ = true;
  std::string caption_;
};

class Button : public Control {
 public:
  // The caption may hold an accelerator: "&Start".
  Button(Form& form, const std::string& name);
  void setCaption(const std::string& caption);
  std::string caption() const;
  // Presses the button as a click would: focus first, then the handler.
  void click();
  std::function<void()> onClick;
};

class CheckBox : public Control {
 public:
  CheckBox(Form& form, const std::string& name);
  void setCaption(const std::string& caption);
  std::string caption() const;
  void setChecked(bool checked);
  bool checked() const;
  std::function<void()> onClick;
};

class Edit : public Control {
 public:
  Edit(Form& form, const std::string& name);
  void setText(const std::string& text);
  std::string text() const;
  // Runs for each character typed (13 Enter, 27 Esc included); setting the
  // key to 0 drops it.
  std::function<void(char& key)> onKeyPress;
};

class Memo : public Control {
 public:
  Memo(Form& form, const std::string& name);
  void setText(const std::string& text);  // lines separated by "\r\n"
  std::string text() const;
  std::vector<std::string> lines() const;
  void setLines(const std::vector<std::string>& lines);
  void setWordWrap(bool wrap);
  void setVerticalScrollBar(bool shown);
  // A read-only memo shows its text and takes no typing.
  void setReadOnly(bool readOnly);
  // How every line lies between the memo's edges.
  void setAlignment(Alignment alignment);
  // Replaces the text with the file's lines (read by the text-file rules).
  // Raises InOutError when the file can't be read; the text then stays.
  void loadFromFile(const std::string& fileName);
  // Writes the lines with CR LF to a new file beside the target and then
  // replaces the target with it (writeLinesReplacing), so a failed write
  // leaves the old file as it was. Raises InOutError on failure.
  void saveToFile(const std::string& fileName);
  // The number of the first line shown, for tests and views.
  int topLine() const;
  std::function<void(char& key)> onKeyPress;
  // A mouse press on the text (any button).
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseDown;
};

class FileListBox : public Control {
 public:
  FileListBox(Form& form, const std::string& name);
  // The folder listed (empty: the working folder) and the mask ("*.csv").
  void setDirectory(const std::string& folder);
  const std::string& directory() const { return directory_; }
  // Re-reads the folder when the mask changes; the mask in force again
  // leaves the list and its highlight alone.
  void setMask(const std::string& mask);
  const std::string& mask() const { return mask_; }
  void setItemHeight(int pixels);
  // Re-reads the folder now.
  void update();
  std::vector<std::string> items() const;
  int count() const;
  // The highlighted entry, -1 for none. The list has one current entry and
  // it is the highlighted one, whether set here, by a press or by the keys.
  // Setting an index outside the list removes the highlight.
  int itemIndex() const;
  void setItemIndex(int index);
  // The folder joined with the highlighted entry; empty when none is.
  std::string fileName() const;

  // A click on an entry (or moving the highlight with the keys).
  std::function<void()> onClick;
  // A character typed with the list focused (Enter as kCharEnter); the
  // arrow keys move the highlight and type nothing.
  std::function<void(char& key)> onKeyPress;
  // A mouse press: a left press first moves the highlight to the entry under
  // the pointer; other buttons leave it.
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseDown;

 private:
  std::string directory_;
  std::string mask_ = "*.#";
  int itemHeight_ = 0;
};

class Bevel : public Control {
 public:
  Bevel(Form& form, const std::string& name);  // a raised frame
};

class Shape : public Control {
 public:
  enum class Kind { Rectangle, Ellipse };
  Shape(Form& form, const std::string& name);
  void setKind(Kind kind);
  void setBrushColor(Color color);
  void setPenColor(Color color);
};

// Sets the tab order of controls on one form, in the order given.
void setTabOrder(std::initializer_list<Control*> controls);

}  // namespace plat
