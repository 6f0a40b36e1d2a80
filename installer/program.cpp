// The entry of Instalkvf, the installer: one window that copies the package
// lying beside the installer into a folder of the user's choice.
#include "installer/install_window.h"
#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"

int main(int argc, char** argv) {
  plat::Application app(argc, argv);
  plat::setApplicationTitle("Kelvanto");
  TInstalKvF window(plat::programFolder(), plat::joinPath(plat::homeFolder(), "Kelvanto"));
  return app.run(window);
}
