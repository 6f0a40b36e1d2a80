#include "platform/gui/application.h"

#include <QApplication>
#include <QGuiApplication>

#include "platform/gui/form.h"
#include "platform/gui/qt_bridge.h"

namespace plat {

namespace {

// The form whose close ends the event loop.
Form* mainForm = nullptr;

}  // namespace

struct Application::Impl {
  std::unique_ptr<QApplication> app;
};

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
  impl_->app = std::make_unique<QApplication>(argc, argv);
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

}  // namespace plat
