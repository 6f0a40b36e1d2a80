// The entry of Kelvanto-window, the part of the chart program that has the
// toolkit; Kelvanto hands the window and --chart over to it with the same
// command line. Without a command: the splash, the main window and the chart
// window, then the event loop until the main window is closed. With --chart:
// the toolkit offscreen, the chart painted into a picture, and the command's
// exit status. The commands on files alone run here as in Kelvanto, so this
// program also stands alone: the install package carries it as the program.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "chart/chart_window.h"
#include "main/chart_command.h"
#include "main/command_line.h"
#include "main/main_window.h"
#include "main/splash_window.h"
#include "main/startup.h"
#include "state/state.h"
#include "main/working_folder.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"

namespace {

// Said instead of the toolkit's abort when the window has no screen to open
// on (a terminal without a graphical session, a remote shell).
constexpr const char* kNoDisplayLine =
    "Kelvanto: the window needs a graphical display, and none was found; the commands "
    "(--import, --topup, --check, --repair, --chart) work without one: see Kelvanto --help.";

int RunWindow(plat::Application& app) {
  State state;

  // The splash is drawn before any event is handled and stays until the
  // main window's start-up hides it.
  TSplashform splash;
  state.Splashform = &splash;
  splash.show();
  splash.repaintNow();

  TForm1 form1(state);
  plat::dispatch([&] { form1.FormCreate(); });

  // The chart window stays hidden until a stock is chosen.
  TForm2 form2(state);

  return app.run(form1);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadProgramCommandLine(argc, argv);
  if (const std::optional<int> status = AnswerAtOnce(line, std::cout, std::cerr)) return *status;

  const bool window = line.action == CommandAction::Window;
  // Only the window and a chart's painting need the toolkit; the other
  // commands work on files alone and start without it (no platform
  // plug-in, no fonts).
  std::optional<plat::Application> app;
  std::optional<plat::PictureApplication> pictures;
  if (window) {
    app.emplace(argc, argv, kNoDisplayLine, kExitUsage);
  } else if (line.action == CommandAction::Chart) {
    // A chart is painted into an image that is never shown on a screen:
    // no window, widget or message box, and nothing but the toolkit itself.
    // No event loop runs either: the toolkit's own event dispatcher is
    // cheaper to start than the GLib main context it would otherwise make.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_NO_GLIB", "1", 1);
    plat::silenceToolkitWarnings();
    pictures.emplace(argc, argv);
    plat::loadNoFurtherToolkitPlugins();
  }
  plat::setApplicationTitle(kApplicationTitle);

  if (!line.workingFolder.empty()) {
    std::string error;
    const char* home = std::getenv("HOME");
    const bool entered =
        window ? EnterWindowFolder(line.workingFolder,
                                   DesktopWorkingFolder(home != nullptr ? home : ""),
                                   InstalledSampleFolder(KELVANTO_SHARE_FROM_PROGRAM), error)
               : EnterExistingFolder(line.workingFolder, error);
    if (!entered) {
      // A folder the user chose not to make needs no further word.
      if (error.empty()) return kExitUsage;
      if (window) plat::showErrorBox(error);
      std::cerr << "Kelvanto: " << error << '\n';
      return kExitUsage;
    }
  }
  if (!window) {
    const int status = RunCommand(line, std::cout, std::cerr, PaintChartCommand);
    // The pictures are saved and the lock let go: taking the toolkit down
    // (its fonts, plug-in and libraries) would only cost the command time.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
  }
  return RunWindow(*app);
}
