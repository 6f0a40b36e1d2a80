// The working folder: entering the one the user named, and its lock, which
// every writer of stock files holds (an import or top-up clicked in the
// window, and each command of the command line for its whole run), so that
// two Kelvanto processes never append to the same files at once.
#pragma once

#include <cstdint>
#include <string>

#include "platform/runtime/folder_lock.h"

// How long a writer waits for the folder's lock before giving up.
inline constexpr std::uint32_t kLockWaitMilliseconds = 10000;

// Shown by the window when the lock stayed taken.
inline constexpr const char* kFolderInUseMessage =
    "The working folder is in use by another Kelvanto (an import or top-up started "
    "from the command line).\rNothing was changed. Please try again in a moment.";

// Takes `lock`, waiting up to kLockWaitMilliseconds. When another Kelvanto
// keeps it, shows kFolderInUseMessage and returns false: the caller writes
// nothing. A folder that can't hold the lock file (read-only) lets the
// caller go on to meet its own file errors.
bool LockWorkingFolder(plat::FolderLock& lock);

// `folder` with a leading "~" (alone or before a "/") replaced by `home`.
std::string ExpandHome(const std::string& folder, const std::string& home);

// Makes `folder` when missing (with the folders above it) and makes it the
// current folder. A folder made here also gets copies of the manuals found
// in `manualFolder`, so that the first-run message's advice to read the
// short manual can be followed. False with `error` set when it can't be
// made or entered.
bool EnterWorkingFolder(const std::string& folder, const std::string& manualFolder,
                        std::string& error);

// Where an installed program keeps the manuals: share/kelvanto beside the
// folder of the program (bin).
std::string InstalledManualFolder();
