/*
 * Works out, makes and enters the folder the program runs in, and takes its lock for a writer. A
 * folder made on the way in is filled with samples before it becomes current. Failures to make or
 * enter it reach the caller; those of single samples do not.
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
  std::error_code ec;
  // A listing error ends the loop through `ec`; a single file's error goes to `fileError` and
  // skips only that file.
  for (fs::directory_iterator entry(from, ec), end; !ec && entry != end; entry.increment(ec)) {
    std::error_code fileError;
    // is_regular_file follows links, so links must be ruled out first.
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
  if (lock.acquire(kLockWaitMilliseconds) != plat::FolderLock::Result::Busy) return true;
  plat::showMessage(kFolderInUseMessage);
  return false;
}

std::string ExpandHome(const std::string& folder, const std::string& home) {
  if (folder == "~") return home;
  // "~/data" gives "data" under `home`; "~data" stays as it is.
  if (folder.rfind("~/", 0) == 0) return plat::joinPath(home, folder.substr(2));
  return folder;
}

bool EnterWorkingFolder(const std::string& folder, const std::string& sampleFolder,
                        std::string& error) {
  std::error_code ec;
  const bool made = fs::create_directories(folder, ec);
  if (ec) {
    error = "can't make the working folder " + folder + ": " + ec.message();
    return false;
  }
  // `made` is false for a folder that already existed, which therefore gets no samples. Copying
  // comes before entering because a relative `sampleFolder` would otherwise resolve against the
  // new folder.
  if (made && !sampleFolder.empty()) CopySamples(sampleFolder, folder);
  fs::current_path(folder, ec);
  if (ec) {
    error = "can't enter the working folder " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

std::string InstalledSampleFolder(const std::string& fromProgramFolder) {
  const fs::path shared = (fs::path(plat::programFolder()) / fromProgramFolder).lexically_normal();
  std::error_code ec;
  return fs::is_directory(shared, ec) ? shared.string() : std::string();
}
