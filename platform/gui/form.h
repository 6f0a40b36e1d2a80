// A top-level window with its events.
//
// Positions and sizes of controls are client pixels; the main menu, when a
// form has one, sits above the client area, so client coordinates are those
// the program lays out. A form owns an image the size of its client area that
// its canvas draws on; the paint event runs the paint handler when the window
// needs repainting and then shows the image.
//
// Events run through dispatch() (runtime/messages.h). The activate handler runs
// when the form becomes the active window and again after a message box
// shown over it closes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gui/canvas.h"
#include "platform/gui/types.h"

class QMenuBar;
class QWidget;

namespace plat {

class Control;
class MainMenu;

enum class BorderStyle { None, Single, Sizeable };

class Form {
 public:
  // `name` is the program's name for the window ("Form1"), given to it as
  // its object name.
  explicit Form(const std::string& name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }

  // --- look
  void setCaption(const std::string& caption);
  std::string caption() const;
  // Window flags change only while the window is hidden; set them before the
  // first show.
  void setBorderStyle(BorderStyle style);
  // The caption buttons (system menu, minimise, maximise, close); shown by
  // default.
  void setBorderIcons(bool shown);
  void setColor(Color color);
  void setFont(const Font& font);  // default font of the form and its canvas
  const Font& font() const { return font_; }
  void setStayOnTop(bool onTop);
  // A splash window: the window system shows it as one (no frame, no
  // task-bar entry, nothing to close it by, centred over the others).
  void setSplash(bool splash);
  void setShowHints(bool show);
  bool showHints() const;

  // --- place and size
  // The client area's size.
  void setClientSize(int width, int height);
  int clientWidth() const;
  int clientHeight() const;
  // The outer frame's place and size. The client area is the outer size less
  // the frame of the original platform given by setFrameExtent (border,
  // caption and menu), so the client keeps the size the program laid out.
  void setBounds(int left, int top, int width, int height);
  void setFrameExtent(int extraWidth, int extraHeight);
  int left() const;
  int top() const;
  void centerOnScreen();
  // Full-screen without frame when true.
  void setFullScreen(bool fullScreen);

  // --- visibility and state
  void show();
  void hide();
  bool visible() const;
  // Shows and paints the window at once, outside the event loop (the splash).
  void repaintNow();
  // A disabled window takes no mouse or keyboard input and is never the
  // active window; its controls keep their look. Set before the first show.
  void setEnabled(bool enabled);
  bool enabled() const;
  // Closes the window; the main form's close ends the event loop.
  void close();
  // Asks the window to close as the window system does (its close button,
  // Alt+F4, the task bar): onCloseRequest decides when it is set.
  void requestClose();
  bool isActive() const;  // the form is the active window
  void activate();        // asks the window system to make it active

  // --- drawing
  Canvas& canvas();
  // Marks the whole window for repainting: the paint handler runs once the
  // event loop next runs (never inside Qt's own paint event, so a handler may
  // show a message box). It also runs after the window is shown (after its
  // activation) and after its client area changed size. Drawing on the canvas
  // only shows the image again.
  void invalidate();

  // --- events
  std::function<void()> onActivate;
  std::function<void()> onPaint;
  std::function<void(int& key, ShiftState shift)> onKeyDown;
  std::function<void(char& key)> onKeyPress;
  std::function<void(MouseButton button, ShiftState shift, int x, int y)> onMouseDown;
  // The pointer moved over the client area to (x, y), buttons held or not;
  // (-1, -1) when it left the client area.
  std::function<void(int x, int y)> onMouseMove;
  // The window system asks the window to close (its close button, Alt+F4,
  // the task bar's Close). Unset, the window closes. Set, the window stays
  // and the handler decides; it runs in its turn (runInTurn): a request that
  // comes while a handler waits in a message box runs after that handler.
  // Only the program's own close() closes such a window.
  std::function<void()> onCloseRequest;

  // The form whose activate handler ran last, or nullptr.
  static Form* activeForm();

  // --- for the layer
  QWidget* widget() const;        // the top-level window
  QWidget* clientWidget() const;  // parent of the controls
  // Places the menu bar above the client area, which keeps its size
  // (attachMenu is the menu's: menu.cpp).
  void attachMenu(MainMenu& menu);
  void attachMenuBar(QMenuBar* bar);
  void runActivate();  // runs onActivate through dispatch and records the form as active
  // A real message box opens over this form / a box (real or recorded) has
  // closed: runs the activate handler once, unless it is the handler that
  // showed the box, and lets the window system's reactivation pass unheard.
  void beginModalBox();
  void endModalBox(bool realBox);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string name_;
  Font font_;
};


}  // namespace plat
