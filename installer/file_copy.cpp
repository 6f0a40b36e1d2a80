#include "installer/file_copy.h"

#include <array>

#include "platform/gui/application.h"
#include "platform/runtime/block_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace {

constexpr std::size_t kCopyBlock = 2048;

// Suffix of the unfinished copy beside its destination.
constexpr const char* kFreshSuffix = ".~new";

}  // namespace

bool CopyFileBlocks(const std::string& source, const std::string& dest) {
  plat::BlockFile in;
  in.assign(source);
  try {
    in.reset();
  } catch (const plat::InOutError&) {
    plat::showMessage("The File " + source + " not founf.");
    return false;
  }

  const std::string target = plat::resolveName(dest);
  const std::string fresh = target + kFreshSuffix;
  plat::BlockFile out;
  out.assign(fresh);
  out.rewrite();
  try {
    std::array<char, kCopyBlock> buffer;
    while (const std::size_t got = in.blockRead(buffer.data(), buffer.size())) {
      // A full disk stores less than it was given; a copy cut short is no
      // copy, and the user must hear of it.
      if (out.blockWrite(buffer.data(), got) < got) throw plat::InOutError(plat::kDiskFull);
    }
    out.close();
  } catch (...) {
    out.closeQuietly();
    plat::deleteFile(fresh);
    throw;
  }
  in.close();
  // The copy keeps its source's modification time: the top-up dates a
  // sample daily price file by it, so the sample days stay what they are.
  if (!plat::copyModificationTime(source, fresh) || !plat::replaceFile(fresh, target)) {
    plat::deleteFile(fresh);
    throw plat::InOutError(plat::kAccessDenied);
  }
  return true;
}
