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

// Makes `folder` the current folder. A command never makes its folder: a
// missing one (a mistyped --workdir) is the user's to correct, and leaves
// nothing behind. False with `error` naming the folder when it is missing,
// no folder, or can't be entered.
bool EnterExistingFolder(const std::string& folder, std::string& error);

// The window's folder: `folder` entered as EnterExistingFolder does, but a
// missing one is made (with the folders above it) when it is
// `defaultFolder`, the desktop entry's, or else when the user says Yes to a
// question that names it. A folder made here is filled with copies of the
// files in `sampleFolder` (the installed sample histories, daily price
// files, stock list, notes and manuals), each keeping its modification time,
// which dates a daily price file; so the short manual's first steps work
// there as after the installer. Only plain files are copied, never links or
// folders. A sample that can't be copied is left out: the folder works all
// the same. False when the folder is not entered: with `error` empty when
// the user said No, else saying why it can't be made or entered.
bool EnterWindowFolder(const std::string& folder, const std::string& defaultFolder,
                       const std::string& sampleFolder, std::string& error);

// The folder that the desktop entry starts the window in: "~/Kelvanto"
// under `home`.
std::string DesktopWorkingFolder(const std::string& home);

// Where an installed program keeps its sample files: the folder
// `fromProgramFolder` (relative, as "../share/kelvanto") from the folder of
// the running program; empty when there is none.
std::string InstalledSampleFolder(const std::string& fromProgramFolder);
