#include "installer/file_copy.h"

#include <array>
#include <string_view>

#include "platform/gui/application.h"
#include "platform/runtime/block_file.h"
#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/save_file.h"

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

  const std::string fresh = plat::resolveName(dest) + kFreshSuffix;
  plat::SaveFile out;
  out.open(dest, {.scratchName = fresh});
  // A copy cut short is no copy, and the user must hear of it: a full disk,
  // or a copy that can't take the old one's place, as the copy's fault.
  const auto asCopyFailure = [](const auto& step) {
    try {
      step();
    } catch (const plat::InOutError& error) {
      throw plat::InOutError(error.code());
    }
  };
  std::array<char, kCopyBlock> buffer;
  while (const std::size_t got = in.blockRead(buffer.data(), buffer.size())) {
    asCopyFailure([&] { out.write(std::string_view(buffer.data(), got)); });
  }
  in.close();
  // The copy keeps its source's modification time: the top-up dates a
  // sample daily price file by it, so the sample days stay what they are.
  asCopyFailure([&] {
    out.commit({.replace = true, .flush = true}, [&] {
      if (!plat::copyModificationTime(source, fresh)) throw plat::InOutError(plat::kAccessDenied);
    });
  });
  return true;
}
