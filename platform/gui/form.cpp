#include "platform/gui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/gui/qt_bridge.h"
#include "platform/gui/screen.h"
#include "platform/runtime/messages.h"

namespace plat {

namespace {

Form* lastActivated = nullptr;

// When the window system does not activate a newly shown window (another
// program holds the focus), it is painted anyway after this delay.
constexpr int kActivationWaitMs = 250;
// How long the splash waits for the window system to map it before drawing.
constexpr int kExposeWaitMs = 300;

struct FormCore;

// The top-level window: activation, keys, close.
class FormWindow : public QWidget {
 public:
  explicit FormWindow(FormCore& core) : core_(core) {}

 protected:
  bool event(QEvent* event) override;
  // Watches the menu bar: entries added or changed may change its height.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  FormCore& core_;
};

// The client area: the form's image, mouse presses, parent of the controls.
class ClientWidget : public QWidget {
 public:
  ClientWidget(FormCore& core, QWidget* parent) : QWidget(parent), core_(core) {
    setMouseTracking(true);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  FormCore& core_;
};

struct FormCore {
  explicit FormCore(Form& owner)
      : form(owner),
        window(new FormWindow(*this)),
        client(new ClientWidget(*this, window)),
        canvas(&image, [this] { client->update(); }) {}

  ~FormCore() {
    dying = true;
    delete window;
  }

  int menuHeight(int width) const {
    if (bar.isNull()) return 0;
    int height = bar->heightForWidth(width);
    return height > 0 ? height : bar->sizeHint().height();
  }

  // Places the menu bar and the client area inside the window.
  void layout() {
    int barHeight = menuHeight(window->width());
    if (!bar.isNull()) bar->setGeometry(0, 0, window->width(), barHeight);
    client->setGeometry(0, barHeight, window->width(), std::max(0, window->height() - barHeight));
    syncImage();
  }

  void setClientSize(int width, int height) {
    int barHeight = menuHeight(width);
    QSize outer(width, height + barHeight);
    if (fixedSize && !fullScreen) {
      window->setFixedSize(outer);
    } else {
      window->setMinimumSize(0, 0);
      window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      window->resize(outer);
    }
    layout();
  }

  // The image always matches the client area; a new size starts blank in the
  // form's colour and calls for the paint handler.
  //
  // On a high-density screen the image has as many pixels as the screen
  // shows for the client area (twice as many each way at a scale of 2), so
  // texts are drawn sharp; the program still draws in client pixels.
  void syncImage() {
    const qreal ratio = client->devicePixelRatioF();
    const QSize pixels = (QSizeF(client->size()) * ratio).toSize();
    if (image.size() == pixels && image.devicePixelRatio() == ratio) return;
    image = QImage(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(bridge::toQColor(color));
    invalidate();
  }

  void invalidate() {
    invalid = true;
    schedulePaint();
  }

  void schedulePaint() {
    if (paintQueued) return;
    paintQueued = true;
    QMetaObject::invokeMethod(
        client,
        [this] {
          paintQueued = false;
          paintIfNeeded();
        },
        Qt::QueuedConnection);
  }

  void paintIfNeeded() {
    if (dying || !invalid || !window->isVisible() || awaitingActivation) return;
    invalid = false;
    if (form.onPaint) {
      bool failed = false;
      dispatch([&] {
        try {
          form.onPaint();
        } catch (...) {
          failed = true;
          throw;
        }
      });
      // The activation after the error box may have asked for painting
      // again; that would fail the same way, box after box, without end.
      if (failed) invalid = false;
    }
    client->update();
  }

  // A newly shown window paints after its activation handler has run, as the
  // original platform activated a window before painting it.
  void shown() {
    invalid = true;
    awaitingActivation = enabled;
    swallowActivation = false;
    lostToOtherProgram = false;
    QTimer::singleShot(kActivationWaitMs, client, [this] { activationDone(); });
  }

  // A hidden window is no longer the active one, and no reactivation is due.
  void hidden() {
    swallowActivation = false;
    lostToOtherProgram = false;
    if (lastActivated == &form) lastActivated = nullptr;
  }

  void activationDone() {
    if (!awaitingActivation) return;
    awaitingActivation = false;
    schedulePaint();
  }

  void applyWindowFlags() {
    Qt::WindowFlags flags = splash ? Qt::SplashScreen : Qt::Window;
    if (borderStyle == BorderStyle::None) {
      flags |= Qt::FramelessWindowHint;
    } else if (!borderIcons) {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    } else if (borderStyle == BorderStyle::Single) {
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    }
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (!enabled) flags |= Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus;
    bool wasVisible = window->isVisible();
    window->setWindowFlags(flags);
    if (wasVisible) window->show();
  }

  Form& form;
  // The state comes before the widgets: their construction already sends
  // events that read it.
  Color color = kBtnFace;
  BorderStyle borderStyle = BorderStyle::Sizeable;
  bool borderIcons = true;
  bool stayOnTop = false;
  bool splash = false;
  bool enabled = true;
  bool fixedSize = false;
  bool fullScreen = false;
  bool showHints = false;
  bool closingByProgram = false;  // close() is running
  bool closeRequested = false;    // a window system's close request waits its turn
  int frameWidth = 0;
  int frameHeight = 0;

  bool dying = false;
  bool invalid = true;
  bool paintQueued = false;
  bool awaitingActivation = false;
  int boxesOpen = 0;               // real message boxes open over this form
  bool swallowActivation = false;  // the reactivation after a closed box is due
  bool lostToOtherProgram = false;
  int activating = 0;              // the activate handler is running

  FormWindow* window;
  ClientWidget* client;
  QPointer<QMenuBar> bar;
  QImage image;
  Canvas canvas;
};

bool FormWindow::event(QEvent* event) {
  bool handled = QWidget::event(event);
  if (core_.dying) return handled;
  switch (event->type()) {
    case QEvent::WindowActivate:
      core_.activationDone();
      if (!core_.enabled) {
        // Some window systems (Qt's offscreen one) activate even a window
        // that takes no input; for the program it never becomes active.
      } else if (core_.boxesOpen > 0 || core_.swallowActivation) {
        // The window system hands the activation back after a message box;
        // the box has run (or will run) the handler itself.
        core_.swallowActivation = false;
      } else if (core_.lostToOtherProgram) {
        // Coming back from another program is no activation of the window
        // within this one.
        core_.lostToOtherProgram = false;
      } else {
        core_.form.runActivate();
      }
      break;
    case QEvent::Hide:
      // Hidden by the program (hide or close), not minimised by the user.
      if (!event->spontaneous()) core_.hidden();
      break;
    case QEvent::WindowDeactivate:
      if (isVisible() && core_.boxesOpen == 0) {
        core_.lostToOtherProgram = QApplication::activeWindow() == nullptr;
      }
      break;
    default:
      break;
  }
  return handled;
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!core_.dying && watched == core_.bar.data()) {
    switch (event->type()) {
      case QEvent::ActionAdded:
      case QEvent::ActionRemoved:
      case QEvent::ActionChanged:
      case QEvent::FontChange:
        // The bar takes the change in first, so that its new height is
        // known; the client area then keeps its size and the window grows or
        // shrinks.
        watched->event(event);
        core_.setClientSize(core_.client->width(), core_.client->height());
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormWindow::keyPressEvent(QKeyEvent* event) {
  Form& form = core_.form;
  if (!form.onKeyDown && !form.onKeyPress) {
    QWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  int key = bridge::virtualKey(event->key());
  if (key != 0 && form.onKeyDown) {
    ShiftState shift = bridge::shiftState(event->modifiers(), QApplication::mouseButtons());
    dispatch([&] { form.onKeyDown(key, shift); });
    if (key == 0) return;  // the handler took the key
  }
  if (!form.onKeyPress || event->text().isEmpty() || event->key() == Qt::Key_Delete) return;
  int code = bridge::toAnsiChar(event->text().front());
  if (code < 0) return;
  char character = static_cast<char>(code);
  dispatch([&] { form.onKeyPress(character); });
}

void FormWindow::closeEvent(QCloseEvent* event) {
  Form& form = core_.form;
  if (core_.dying || core_.closingByProgram || !form.onCloseRequest) {
    event->accept();
    if (!core_.dying) bridge::formClosed(form);
    return;
  }
  // The window system asked: the program's handler decides, as an event of
  // its own after this one (a close started inside a close event would be
  // lost) and in its turn.
  event->ignore();
  if (core_.closeRequested) return;  // the one already waiting answers this one too
  core_.closeRequested = true;
  QPointer<FormWindow> self(this);
  QMetaObject::invokeMethod(
      this,
      [self] {
        runInTurn([self] {
          if (self.isNull() || self->core_.dying) return;
          self->core_.closeRequested = false;
          if (self->core_.form.onCloseRequest) self->core_.form.onCloseRequest();
        });
      },
      Qt::QueuedConnection);
}

void FormWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A window system without a manager to keep the size hints (or one that
  // ignores them) may still resize a fixed window; it takes its size back.
  if (core_.fixedSize && !core_.fullScreen && minimumSize() == maximumSize() &&
      size() != minimumSize()) {
    QPointer<FormWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
          if (!self.isNull() && !self->core_.dying && self->minimumSize() == self->maximumSize()) {
            self->resize(self->minimumSize());
          }
        },
        Qt::QueuedConnection);
  }
  core_.layout();
}

void ClientWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, core_.image);
}

void ClientWidget::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  Form& form = core_.form;
  // A press passed up from a control that ignored it is not a press on the
  // form itself.
  if (!form.onMouseDown || childAt(at) != nullptr) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  MouseButton button = bridge::mouseButton(event->button());
  ShiftState shift = bridge::shiftState(event->modifiers(), event->buttons());
  dispatch([&] { form.onMouseDown(button, shift, at.x(), at.y()); });
}

void ClientWidget::mouseMoveEvent(QMouseEvent* event) {
  Form& form = core_.form;
  if (!form.onMouseMove) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  const QPoint at = event->position().toPoint();
  dispatch([&] { form.onMouseMove(at.x(), at.y()); });
}

void ClientWidget::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  Form& form = core_.form;
  if (form.onMouseMove) dispatch([&] { form.onMouseMove(-1, -1); });
}

void ClientWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  core_.syncImage();
}

}  // namespace

struct Form::Impl : FormCore {
  using FormCore::FormCore;
  // The title as the program set it: what the window shows may be its
  // UTF-8 reading.
  std::string caption;
};

Form::Form(const std::string& name) : impl_(std::make_unique<Impl>(*this)), name_(name) {
  impl_->window->setObjectName(QString::fromStdString(name));
  impl_->client->setObjectName(QString::fromStdString(name + "Client"));
  impl_->client->setAutoFillBackground(false);
  impl_->window->setAttribute(Qt::WA_QuitOnClose, false);
  setFont(font_);
  impl_->setClientSize(320, 240);
}

Form::~Form() {
  if (lastActivated == this) lastActivated = nullptr;
}

void Form::setCaption(const std::string& caption) {
  impl_->caption = caption;
  impl_->window->setWindowTitle(bridge::toShownQString(caption));
}

std::string Form::caption() const { return impl_->caption; }

void Form::setBorderStyle(BorderStyle style) {
  impl_->borderStyle = style;
  impl_->fixedSize = style != BorderStyle::Sizeable;
  impl_->applyWindowFlags();
  impl_->setClientSize(clientWidth(), clientHeight());
}

void Form::setBorderIcons(bool shown) {
  impl_->borderIcons = shown;
  impl_->applyWindowFlags();
}

void Form::setColor(Color color) {
  impl_->color = color;
  canvas().brush.color = color;
  QPalette palette = impl_->client->palette();
  palette.setColor(QPalette::Window, bridge::toQColor(color));
  impl_->client->setPalette(palette);
  impl_->image.fill(bridge::toQColor(color));
  impl_->client->update();
  invalidate();
}

void Form::setFont(const Font& font) {
  font_ = font;
  impl_->window->setFont(bridge::toQFont(font));
  canvas().font = font;
}

void Form::setSplash(bool splash) {
  impl_->splash = splash;
  impl_->applyWindowFlags();
}

void Form::setStayOnTop(bool onTop) {
  impl_->stayOnTop = onTop;
  impl_->applyWindowFlags();
}

void Form::setShowHints(bool show) {
  impl_->showHints = show;
  for (QWidget* child : impl_->client->findChildren<QWidget*>()) {
    QVariant hint = child->property("kvHint");
    if (hint.isValid()) child->setToolTip(show ? hint.toString() : QString());
  }
}

bool Form::showHints() const { return impl_->showHints; }

void Form::setClientSize(int width, int height) {
  impl_->setClientSize(std::max(0, width), std::max(0, height));
}

int Form::clientWidth() const { return impl_->client->width(); }

int Form::clientHeight() const { return impl_->client->height(); }

void Form::setBounds(int left, int top, int width, int height) {
  impl_->window->move(left, top);
  setClientSize(width - impl_->frameWidth, height - impl_->frameHeight);
}

void Form::setFrameExtent(int extraWidth, int extraHeight) {
  impl_->frameWidth = extraWidth;
  impl_->frameHeight = extraHeight;
}

int Form::left() const { return impl_->window->x(); }

int Form::top() const { return impl_->window->y(); }

void Form::centerOnScreen() {
  int outerWidth = clientWidth() + impl_->frameWidth;
  int outerHeight = clientHeight() + impl_->frameHeight;
  impl_->window->move((screenWidth() - outerWidth) / 2, (screenHeight() - outerHeight) / 2);
}

void Form::setFullScreen(bool fullScreen) {
  impl_->fullScreen = fullScreen;
  impl_->setClientSize(clientWidth(), clientHeight());
  Qt::WindowStates state = impl_->window->windowState();
  state.setFlag(Qt::WindowFullScreen, fullScreen);
  impl_->window->setWindowState(state);
}

void Form::show() {
  bool wasHidden = !impl_->window->isVisible();
  if (wasHidden) impl_->shown();
  impl_->window->show();
  if (!impl_->enabled) return;  // takes no input, so never becomes active
  impl_->window->activateWindow();
  // A window system that still counts the hidden window as focused (Qt's
  // offscreen platform) sends no new activation for it; activate it here.
  if (wasHidden && QGuiApplication::focusWindow() == impl_->window->windowHandle() &&
      QGuiApplication::focusWindow() != nullptr && !impl_->window->isActiveWindow()) {
    QApplication::setActiveWindow(impl_->window);
  }
}

void Form::hide() { impl_->window->hide(); }

bool Form::visible() const { return impl_->window->isVisible(); }

void Form::repaintNow() {
  if (!visible()) show();
  QWindow* handle = impl_->window->windowHandle();
  QElapsedTimer waited;
  waited.start();
  do {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } while (handle != nullptr && !handle->isExposed() && waited.elapsed() < kExposeWaitMs);
  if (impl_->invalid) {
    impl_->invalid = false;
    dispatch(onPaint);
  }
  impl_->window->repaint();
}

// Not QWidget::setEnabled: that would draw every control in its disabled
// colours, where the original only stopped the window's input.
void Form::setEnabled(bool enabled) {
  impl_->enabled = enabled;
  impl_->window->setAttribute(Qt::WA_ShowWithoutActivating, !enabled);
  impl_->applyWindowFlags();
}

bool Form::enabled() const { return impl_->enabled; }

void Form::close() {
  impl_->closingByProgram = true;
  impl_->window->close();
  impl_->closingByProgram = false;
}

void Form::requestClose() {
  // The same path as the window system's request: a close that the program
  // did not start.
  impl_->window->close();
}

bool Form::isActive() const { return impl_->window->isActiveWindow(); }

void Form::activate() {
  impl_->window->raise();
  impl_->window->activateWindow();
}

Canvas& Form::canvas() { return impl_->canvas; }

void Form::invalidate() { impl_->invalidate(); }

Form* Form::activeForm() { return lastActivated; }

QWidget* Form::widget() const { return impl_->window; }

QWidget* Form::clientWidget() const { return impl_->client; }

void Form::attachMenuBar(QMenuBar* bar) {
  int width = clientWidth();
  int height = clientHeight();
  if (impl_->bar.data() != bar) {
    impl_->bar = bar;
    bar->installEventFilter(impl_->window);
  }
  bar->setParent(impl_->window);
  bar->setNativeMenuBar(false);
  bar->show();
  impl_->setClientSize(width, height);
}

void Form::runActivate() {
  lastActivated = this;
  ++impl_->activating;
  dispatch(onActivate);
  --impl_->activating;
}

void Form::beginModalBox() { ++impl_->boxesOpen; }

void Form::endModalBox(bool realBox) {
  if (realBox) {
    --impl_->boxesOpen;
    // When the window is not active again yet, the window system's
    // reactivation is still to come; it must not run the handler twice.
    if (visible() && !isActive()) impl_->swallowActivation = true;
  }
  // A box shown by the activate handler itself (its error, above all) must
  // not start that handler again: it would show the box again without end.
  if (impl_->activating > 0) return;
  runActivate();
}

}  // namespace plat
