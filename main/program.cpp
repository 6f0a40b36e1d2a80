// The entry of the chart program: the splash, the main window and the chart
// window, then the event loop until the main window is closed.
#include <memory>

#include "chart/chart_window.h"
#include "main/main_window.h"
#include "main/splash_window.h"
#include "main/startup.h"
#include "main/state.h"
#include "platform/gui/application.h"

int main(int argc, char** argv) {
  plat::Application app(argc, argv);
  State state;

  // The splash is drawn before any event is handled and stays until the
  // main window's start-up hides it.
  TSplashform splash;
  state.Splashform = &splash;
  splash.show();
  splash.repaintNow();

  plat::Application::setTitle(kApplicationTitle);

  TForm1 form1(state);
  plat::dispatch([&] { form1.FormCreate(); });

  // The chart window stays hidden until a stock is chosen.
  TForm2 form2(state);

  return app.run(form1);
}
