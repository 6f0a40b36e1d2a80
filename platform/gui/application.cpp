#include "platform/gui/application.h"

#include <QApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"

namespace plat {

namespace {

// The form whose close ends the event loop.
Form* mainForm = nullptr;

// While the toolkit connects to the window system: its notes are held back
// (a failed connection sends several before its fatal one) and its fatal
// error, which would abort, ends the process with the caller's line.
struct ConnectionGuard {
  struct Note {
    QtMsgType type;
    QString text;
  };
  static inline std::vector<Note> notes;
  static inline std::string line;
  static inline int status = 1;
  QtMessageHandler previous = nullptr;

  ConnectionGuard(const std::string& noDisplayLine, int noDisplayStatus) {
    line = noDisplayLine;
    status = noDisplayStatus;
    notes.clear();
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& text) {
          if (type != QtFatalMsg) {
            notes.push_back({type, text});
            return;
          }
          std::fputs((line + "\n").c_str(), stderr);
          std::fflush(stderr);
          std::_Exit(status);
        });
  }
  // Connected: the notes held back go their usual way.
  ~ConnectionGuard() {
    qInstallMessageHandler(previous);
    for (const Note& note : notes) {
      if (previous != nullptr) {
        previous(note.type, QMessageLogContext(), note.text);
      } else {
        std::fputs((note.text.toStdString() + "\n").c_str(), stderr);
      }
    }
    notes.clear();
  }
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;
};

}  // namespace

struct Application::Impl {
  std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv, const std::string& noDisplayLine,
                         int noDisplayStatus)
    : impl_(std::make_unique<Impl>()) {
  if (noDisplayLine.empty()) {
    impl_->app = std::make_unique<QApplication>(argc, argv);
  } else {
    const ConnectionGuard guard(noDisplayLine, noDisplayStatus);
    impl_->app = std::make_unique<QApplication>(argc, argv);
  }
  // Only the main form's close ends the program; hiding every window (the
  // main window while the chart shows) must not.
  QApplication::setQuitOnLastWindowClosed(false);
  bridge::useMessageBoxes(true);
}

Application::~Application() {
  bridge::useMessageBoxes(false);
  mainForm = nullptr;
}

int Application::run(Form& form) {
  mainForm = &form;
  form.show();
  int code = QApplication::exec();
  mainForm = nullptr;
  return code;
}

PictureApplication::PictureApplication(int& argc, char** argv)
    : app_(std::make_unique<QGuiApplication>(argc, argv)) {}

PictureApplication::~PictureApplication() = default;

void Application::processEvents() {
  // Window-system events (activation, expose) may post further events; two
  // rounds deliver what one show or hide sets off.
  for (int round = 0; round < 2; ++round) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void bridge::formClosed(Form& form) {
  if (&form == mainForm) QCoreApplication::exit(0);
}

void silenceToolkitWarnings() {
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if ((type == QtCriticalMsg || type == QtFatalMsg) && previous != nullptr) {
          previous(type, context, text);
        }
      });
}

void loadNoFurtherToolkitPlugins() { QCoreApplication::setLibraryPaths({}); }

}  // namespace plat
