// The application object and the message boxes; the screen is screen.h's.
//
// Every call from the layer into a program handler goes through dispatch()
// (runtime/messages.h): an error raised inside the handler ends it, is shown
// in the standard error box and the program goes on.
//
// Message boxes: while the application object exists, every message that no
// other sink takes is shown in a modal box over the active window. After a
// box closes (or another sink, a test's, answered the message) the activate
// handler of the window that was active runs once; the native activation
// that follows a real box does not run it a second time.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/screen.h"
#include "platform/runtime/messages.h"

class QGuiApplication;

namespace plat {

class Form;

class Application {
 public:
  // Creates the Qt application and makes message boxes the standard sink of
  // messages. Only one may exist at a time. When the window system can't be
  // reached (no display named, or one that refuses the connection), the
  // toolkit's own notes are dropped, `noDisplayLine` is printed on standard
  // error and the process ends with `noDisplayStatus`, where the toolkit
  // would abort; with an empty `noDisplayLine` the toolkit's way stands.
  Application(int& argc, char** argv, const std::string& noDisplayLine = {},
              int noDisplayStatus = 1);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Shows `mainForm` and runs the event loop until it is closed. Returns the
  // loop's exit code.
  int run(Form& mainForm);

  // Handles pending events (used by start-up painting and by tests).
  static void processEvents();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The toolkit's application object for pictures alone (picture.h), where
// no window is ever made: the toolkit's fonts and painting without its
// widgets, style or message boxes, so messages go to the sinks set up by
// the caller. Only one application object of either kind may exist at a
// time; made and used on one thread.
class PictureApplication {
 public:
  PictureApplication(int& argc, char** argv);
  ~PictureApplication();
  PictureApplication(const PictureApplication&) = delete;
  PictureApplication& operator=(const PictureApplication&) = delete;

 private:
  std::unique_ptr<QGuiApplication> app_;
};

// Keeps Qt's own warnings and notes off standard error (a command's standard
// error carries only the program's messages); its critical errors still show.
// May be called before the application object exists.
void silenceToolkitWarnings();

// From now on the toolkit loads no further plug-ins (image formats, icon
// engines, styles): for a picture painted offscreen and saved as PNG, which
// the toolkit reads and writes itself, loading them is start-up time spent
// for nothing. Call after the application object is made (its window-system
// plug-in is loaded by then), from the GUI thread.
void loadNoFurtherToolkitPlugins();

}  // namespace plat
