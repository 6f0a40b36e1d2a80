/*
 * Closes both shared files quietly; an exception escaping here would end the program.
 */
#include "data/shared_files.h"

void CloseSharedFiles(State& s) noexcept {
  s.InFile.closeQuietly();
  s.OutFile.closeQuietly();
}
