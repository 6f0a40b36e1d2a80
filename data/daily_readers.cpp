#include "data/daily_readers.h"

#include <filesystem>
#include <system_error>

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"

std::string DailyFileNotFoundMessage(const State& s) {
  return "The file " + s.CurrentFileName + " not found!";
}

bool OpenDailyFile(State& s, const std::string& name) {
  try {
    s.InFile.assign(name);
    s.InFile.reset();
  } catch (const plat::PlatformError&) {
    plat::showMessage(DailyFileNotFoundMessage(s));
    return false;
  }
  return true;
}

FileEnd MarkFileEnd(std::string_view name) {
  FileEnd end;
  end.path = plat::resolveName(name);
  std::error_code error;
  // A link is no file of ours: the reader makes the file anew in its place.
  const std::filesystem::file_status status = std::filesystem::symlink_status(end.path, error);
  end.existed = !error && std::filesystem::exists(status) && !std::filesystem::is_symlink(status);
  if (end.existed && std::filesystem::is_regular_file(status)) {
    end.size = std::filesystem::file_size(end.path, error);
    if (error) throw plat::inOutErrorFromErrno(error.value(), name);
  }
  return end;
}

void RestoreFileEnd(const FileEnd& end) noexcept {
  std::error_code ignored;
  if (end.existed) {
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(end.path, ignored))) {
      std::filesystem::resize_file(end.path, end.size, ignored);
    }
  } else {
    plat::deleteFile(end.path);
  }
}

void OpenForAppending(plat::TextFile& file, std::string_view name) {
  file.assign(name);
  file.appendOrCreateOwn();
}
