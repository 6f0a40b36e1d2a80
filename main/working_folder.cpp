#include "main/working_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/gui/application.h"
#include "platform/runtime/file_system.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kManuals[] = {"Kelvanto.man", "Kelvantos.man"};

}  // namespace

bool LockWorkingFolder(plat::FolderLock& lock) {
  if (lock.acquire(kLockWaitMilliseconds) != plat::FolderLock::Result::Busy) return true;
  plat::showMessage(kFolderInUseMessage);
  return false;
}

std::string ExpandHome(const std::string& folder, const std::string& home) {
  if (folder == "~") return home;
  if (folder.rfind("~/", 0) == 0) return plat::joinPath(home, folder.substr(2));
  return folder;
}

bool EnterWorkingFolder(const std::string& folder, const std::string& manualFolder,
                        std::string& error) {
  std::error_code ec;
  const bool made = fs::create_directories(folder, ec);
  if (ec) {
    error = "can't make the working folder " + folder + ": " + ec.message();
    return false;
  }
  if (made && !manualFolder.empty()) {
    // Best effort: a folder without manuals works all the same.
    for (const char* manual : kManuals) {
      fs::copy_file(fs::path(manualFolder) / manual, fs::path(folder) / manual, ec);
    }
  }
  fs::current_path(folder, ec);
  if (ec) {
    error = "can't enter the working folder " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

std::string InstalledManualFolder() {
  const fs::path shared = fs::path(plat::programFolder()).parent_path() / "share" / "kelvanto";
  std::error_code ec;
  return fs::is_directory(shared, ec) ? shared.string() : std::string();
}
