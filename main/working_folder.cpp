/*
 * Settles which folder the program works in and makes it the current one of the process. The
 * window may make a missing folder and fill it with samples before it joins the path the commands
 * take, which only enter a folder that exists. A false result comes with a text in error, or with
 * an empty one when the user declined.
 */
#include "main/working_folder.h"

#include <filesystem>
#include <system_error>

#include "platform/runtime/file_system.h"
#include "platform/runtime/messages.h"

namespace fs = std::filesystem;

namespace {

// Copies every plain file of `from` into `to`, with its modification time.
// A copy that fails half-way is taken away again.
void CopySamples(const fs::path& from, const fs::path& to) {
  // An error of the walk itself ends the copying quietly, while fileError belongs to one file, so
  // a file that fails doesn't stop the others.
  std::error_code ec;
  for (fs::directory_iterator entry(from, ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code fileError;
    // is_regular_file follows links, so a link to a file has to be ruled out on its own.
    if (entry->is_symlink(fileError) || !entry->is_regular_file(fileError)) continue;
    const fs::path copy = to / entry->path().filename();
    fs::copy_file(entry->path(), copy, fs::copy_options::skip_existing, fileError);
    if (fileError) {
      fs::remove(copy, fileError);
      continue;
    }
    const fs::file_time_type changed = fs::last_write_time(entry->path(), fileError);
    if (!fileError) fs::last_write_time(copy, changed, fileError);
  }
}

}  // namespace

bool LockWorkingFolder(plat::FolderLock& lock) {
  // Only Busy turns the run away; with any other result it goes on.
  if (lock.acquire(kLockWaitMilliseconds) != plat::FolderLock::Result::Busy) return true;
  plat::showMessage(kFolderInUseMessage);
  return false;
}

std::string ExpandHome(const std::string& folder, const std::string& home) {
  if (folder == "~") return home;
  // With the home /home/u, "~/prices" becomes /home/u/prices. Forms such as "~name" stay as they
  // are.
  if (folder.rfind("~/", 0) == 0) return plat::joinPath(home, folder.substr(2));
  return folder;
}

bool EnterExistingFolder(const std::string& folder, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::status(folder, ec);
  if (!fs::exists(status)) {
    error = "the working folder " + folder + " doesn't exist; a command never makes one.";
    return false;
  }
  if (!fs::is_directory(status)) {
    error = "the working folder " + folder + " is no folder.";
    return false;
  }
  // Relative file names, such as those of the lists, are looked up here from now on.
  fs::current_path(folder, ec);
  if (ec) {
    error = "can't enter the working folder " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

bool EnterWindowFolder(const std::string& folder, const std::string& defaultFolder,
                       const std::string& sampleFolder, std::string& error) {
  std::error_code ec;
  // A link to a folder counts as the folder; a dangling one is not made.
  if (!fs::exists(fs::symlink_status(folder, ec))) {
    // The default folder is made without a question. Both paths are normalised first, so that
    // /home/u/./Kelvanto still counts as /home/u/Kelvanto.
    const bool asked = fs::path(folder).lexically_normal() !=
                       fs::path(defaultFolder).lexically_normal();
    if (asked && !plat::askYesNo("The working folder " + folder +
                                 " doesn't exist.\rMake it and start Kelvanto there?")) {
      // The caller takes an empty error for the user's No and shows no message.
      error.clear();
      return false;
    }
    fs::create_directories(folder, ec);
    if (ec) {
      error = "can't make the working folder " + folder + ": " + ec.message();
      return false;
    }
    if (!sampleFolder.empty()) CopySamples(sampleFolder, folder);
  }
  return EnterExistingFolder(folder, error);
}

std::string DesktopWorkingFolder(const std::string& home) {
  return plat::joinPath(home, "Kelvanto");
}

std::string InstalledSampleFolder(const std::string& fromProgramFolder) {
  // A relative path is resolved from the program's folder, not the current one: /opt/k/bin with
  // ../share gives /opt/k/share. If that is no folder, the empty result makes EnterWindowFolder
  // copy nothing.
  const fs::path shared = (fs::path(plat::programFolder()) / fromProgramFolder).lexically_normal();
  std::error_code ec;
  return fs::is_directory(shared, ec) ? shared.string() : std::string();
}
