// The entry of Kelvanto. The commands that work on files alone (--import,
// --topup, --check, --repair, --help, --version) run here, without loading
// the toolkit's libraries: a whole market's batch starts in a few
// milliseconds. The window and --chart are handed over to Kelvanto-window,
// beside this program (or where the installed layout puts it), with the same
// command line.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "main/command_line.h"
#include "main/startup.h"
#include "main/working_folder.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"

namespace {

constexpr const char* kWindowProgram = "Kelvanto-window";

// Replaces this process by Kelvanto-window with the same arguments; returns
// only when that fails, with the exit status after saying why.
int HandOverToWindowProgram(char** argv) {
  const std::string here = plat::programFolder();
  std::string path = plat::joinPath(here, kWindowProgram);
  if (::access(path.c_str(), X_OK) != 0) {
    path = plat::joinPath(plat::joinPath(here, KELVANTO_WINDOW_FROM_PROGRAM), kWindowProgram);
  }
  ::execv(path.c_str(), argv);
  std::cerr << "Kelvanto: can't start " << path << ": " << std::strerror(errno) << '\n';
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ReadProgramCommandLine(argc, argv);
  if (const std::optional<int> status = AnswerAtOnce(line, std::cout, std::cerr)) return *status;
  if (line.action == CommandAction::Window || line.action == CommandAction::Chart) {
    return HandOverToWindowProgram(argv);
  }

  plat::setApplicationTitle(kApplicationTitle);
  if (!line.workingFolder.empty()) {
    std::string error;
    if (!EnterExistingFolder(line.workingFolder, error)) {
      std::cerr << "Kelvanto: " << error << '\n';
      return kExitUsage;
    }
  }
  return RunCommand(line, std::cout, std::cerr);
}
