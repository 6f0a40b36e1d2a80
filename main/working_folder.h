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
// current folder. A folder made here is filled with copies of the files in
// `sampleFolder` (the installed sample histories, daily price files, stock
// list, notes and manuals), each keeping its modification time, which dates
// a daily price file; so the short manual's first steps work there as after
// the installer. Only plain files are copied, never links or folders. A
// sample that can't be copied is left out: the folder works all the same.
// False with `error` set when the folder can't be made or entered.
bool EnterWorkingFolder(const std::string& folder, const std::string& sampleFolder,
                        std::string& error);

// Where an installed program keeps its sample files: the folder
// `fromProgramFolder` (relative, as "../share/kelvanto") from the folder of
// the running program; empty when there is none.
std::string InstalledSampleFolder(const std::string& fromProgramFolder);
