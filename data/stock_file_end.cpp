#include "data/stock_file_end.h"

#include <optional>

#include "data/damaged_files.h"
#include "data/stock_line_read.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_names.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"
#include "platform/runtime/text_file.h"
#include "platform/runtime/text_scan.h"

namespace {

// Whether the last line of the file reads as a whole stock line.
bool LastLineIsWhole(State& state, const std::string& name) {
  plat::TextFile& in = state.InFile;
  in.assign(name);
  in.reset();
  bool whole = false;
  try {
    while (!in.eof()) {
      try {
        ReadStockLineWholeHead(state);
        whole = true;
      } catch (const plat::InOutError& error) {
        if (error.code() != plat::kInvalidNumericInput) throw;
        whole = false;
      }
    }
  } catch (...) {
    in.closeQuietly();
    throw;
  }
  in.close();
  return whole;
}

}  // namespace

void RepairStockFileEnd(State& state, const std::string& name) {
  const std::optional<plat::UnendedLine> last = plat::findUnendedLastLine(name);
  if (!last) return;
  if (LastLineIsWhole(state, name)) {
    plat::TextFile out;
    out.assign(name);
    out.append();
    ShowMovedAside(out);
    out.writeLine();
    out.close();
    return;
  }
  // The line is kept where the user can find it before it leaves the file,
  // beside the file as it is spelt on the disk, whatever spelling found it.
  const std::string onDisk = plat::resolveName(name);
  const std::string aside = plat::asideNameOf(onDisk);
  plat::keepBytesAside(name, last->start, last->end, aside);
  if (!plat::truncateFile(name, last->start)) {
    throw plat::InOutError(plat::fileExists(name) ? plat::kAccessDenied : plat::kFileNotFound, name);
  }
  plat::showMessage("The last line of " + std::string(plat::fileNameOf(onDisk)) +
                    " was not a whole stock line and has been moved to " + std::string(plat::fileNameOf(aside)) +
                    ":\r" + last->text);
}

void TidyStockFileEnd(State& state, const std::string& name) {
  plat::TextFile out;
  out.assign(name);
  out.append();
  ShowMovedAside(out);
  out.close();
  RepairStockFileEnd(state, name);
}
