// File and folder services: existence, rename, delete, modification time,
// folder listings by mask, the program's own folder, and the fault seam that
// lets tests make any file operation fail.
//
// Names may be given with or without a folder; a name without one is in the
// current working folder. Lookups match letter case loosely, like the original
// platform: an exact match wins, otherwise the first name in the folder that
// equals it regardless of case.
//
// Threads: every function here may be called from several threads at once
// (the names known of each folder are kept under one lock), except
// setFileFaultHook, which runs only while no other file operation does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/file_names.h"
#include "platform/runtime/folder_index.h"

namespace plat {

bool fileExists(std::string_view name);
// Whether `name` (found regardless of letter case) is a plain file: not a
// folder, and not a symbolic link, which is never followed here.
bool isPlainFile(std::string_view name);
// Whether `name` (found regardless of letter case) is a symbolic link,
// dangling or not.
bool isSymbolicLink(std::string_view name);
bool directoryExists(std::string_view name);

// What stands under `name` (found regardless of letter case), a link not
// followed: what isPlainFile and isSymbolicLink tell, in one look-up, which
// is two calls to the system where nothing stands.
enum class EntryKind { None, PlainFile, Folder, Link, Other };
EntryKind entryKind(std::string_view name);

// Whether anything (a file, a folder, a link, dangling or not) stands under
// `name` exactly as written, not looked up in other letter cases; also true
// when the system can't tell (the name can't be taken then either). The
// folder is not read, so a caller that knows no other spelling stands there
// can ask while other threads change the folder. May be called from several
// threads at once.
bool nameTaken(std::string_view name);

// Like the original services these report failure by their result and raise
// nothing. A fault injected through the seam also makes them return false.
// A rename never replaces an existing file (in any letter case); changing
// only the letter case of a file's own name is allowed.
bool renameFile(std::string_view oldName, std::string_view newName);
bool deleteFile(std::string_view name);

// Cuts the file to its first `size` bytes (a failed append taken back, a
// torn last line removed); a file already that short is left as it is.
// Reports failure by its result; the seam sees it as a write.
bool truncateFile(std::string_view name, std::uint64_t size);

// Moves `from` to `to`, replacing an existing `to` (found regardless of
// letter case) in one step, so that `to` is always either the old or the new
// file. Reports failure by its result, like renameFile.
bool replaceFile(std::string_view from, std::string_view to);

// Renames `from` to `to`, both as named (not looked up in other letter
// cases), only when nothing stands under the name `to`: for names that the
// caller knows stand in no other spelling. Reports failure by its result,
// like renameFile.
bool renameToFreeName(std::string_view from, std::string_view to);

// The size of a file in bytes, or nothing when it does not exist.
std::optional<std::uintmax_t> fileSize(std::string_view name);

// Writes what the system still holds of a file (or of a folder's list of
// names) out to the disk, so that it survives a power cut. Reports failure
// by its result.
bool flushToDisk(std::string_view name);

// Writes out what the system still holds of every file on the disk that
// holds `folder` (empty: the working folder), in one step: cheaper than
// flushing thousands of changed files one by one. Reports failure by its
// result.
bool flushFileSystemToDisk(std::string_view folder);

// Writes out what the system still holds of each of the files `names` and
// of the folders that hold them, so that they survive a power cut, waiting
// for these files' writes only and not for what other programs wrote to the
// same disk. One step for the fault seam (a flush of the first file's
// folder). A file that is no longer there is passed over. Reports failure
// by its result.
bool flushFilesToDisk(const std::vector<std::string>& names);

// A file for flushOpenFilesToDisk to write out: its name, and a descriptor
// of it that the caller holds open (-1 when it holds none), which spares
// opening and looking it up again by name. The flush leaves the descriptor
// open.
struct FileToFlush {
  std::string_view name;  // the caller's, kept while the flush runs
  int fd = -1;
};
// flushFilesToDisk of `files`, each through its descriptor where it has one
// (a writer of thousands of files that holds them open still).
bool flushOpenFilesToDisk(const std::vector<FileToFlush>& files);

// How many files this process may hold open at once.
std::size_t openFilesAllowed();

// The last-modification time of a file, or nothing when it does not exist.
std::optional<std::time_t> fileModificationTime(std::string_view name);

// Gives `to` the last-modification time of `from`, to the nanosecond, so a
// copy keeps the day it was made for (a daily price file is dated by it).
// Reports failure by its result; the seam sees it as a write to `to`.
bool copyModificationTime(std::string_view from, std::string_view to);

// What tells whether a file's content may have changed since it was read:
// the file itself (device and inode, so that a file put in its place
// counts), its size and its last-modification time to the nanosecond.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of a file, or nothing when it does not exist (or is a folder).
std::optional<FileStamp> fileStamp(std::string_view name);

// The stamp of the plain file that stands under `name` exactly as written
// (not looked up in other letter cases; a link is never followed and gives
// nothing), or nothing when none does. For a caller that must tell whether
// the file there is still the one it made.
std::optional<FileStamp> plainFileStampAsNamed(std::string_view name);

// Removes what stands under `name` exactly as written, not looked up in
// other letter cases, through the fault seam: for a file whose exact name
// the caller has just checked, never another spelling of it. Reports
// failure by its result, like deleteFile.
bool deleteFileAsNamed(std::string_view name);

// The name under which the file (not a folder) `name` exists on disk, as
// resolveName finds it, and its stamp in `stamp` when one is asked for;
// nothing when there is no such file. One look-up where the exact name
// exists: fileExists, resolveName and fileStamp in one.
std::optional<std::string> existingFileName(std::string_view name, FileStamp* stamp = nullptr);

// True when `name` matches the list mask ("*.csv", "C*.txt", "*.*") regardless
// of letter case. '*' stands for any run of characters, '?' for one. A mask
// ending in ".*" also takes names without an extension, so "*.*" takes every
// name. The mask "*.#" matches no ordinary file name (only one that really
// ends in ".#").
bool matchesMask(std::string_view name, std::string_view mask);

// The names (without folder) of the regular files in `folder` that match
// `mask`, sorted regardless of letter case. Hidden files (names beginning with
// ".") are left out. An empty folder means the current working folder.
std::vector<std::string> listFiles(std::string_view folder, std::string_view mask);

// Every name in `folder` (empty: the current working folder), of any kind,
// hidden ones too, unsorted; nothing when the folder can't be read through.
// One read of the folder, for a caller that looks thousands of names up.
// May be called from several threads at once.
std::optional<std::vector<std::string>> listAllNames(std::string_view folder);

// `folder` and `name` joined with the platform's separator, unless the folder
// already ends with one. An empty folder gives `name`.
std::string joinPath(std::string_view folder, std::string_view name);

// `name` with the extension of its file name (from its last dot, never one
// in the folder part) replaced by `extension`, or with `extension` added when
// the file name has none.
std::string changeFileExtension(std::string_view name, std::string_view extension);

// The current working folder, without a trailing separator.
std::string currentFolder();
// The folder that holds the running program, without a trailing separator.
std::string programFolder();
// The user's home folder, without a trailing separator.
std::string homeFolder();

// Creates one folder; its parent must exist already. Reports failure by its
// result, like renameFile (also when the folder exists).
bool createDirectory(std::string_view name);
// Lets whoever may read the file also run it, as a copied program needs.
// Reports failure by its result.
bool makeExecutable(std::string_view name);

// --- fault seam

enum class FileOp {
  OpenRead, Create, Append, Write, Close, Rename, Delete, MakeFolder, Flush
};

// Called before every open, physical write (a truncation included), close,
// rename, delete, folder creation and flush to disk with the operation and the path on
// disk. A hook that wants the operation to fail
// throws InOutError (for example InOutError(101) for a full disk).
using FileFaultHook = std::function<void(FileOp op, const std::string& path)>;

// Installs a hook (an empty one removes it). Tests only.
void setFileFaultHook(FileFaultHook hook);

// Runs the installed hook, if any. Used by the layer's own file code; may be
// called from several threads (the hook then must bear that too), while
// setFileFaultHook may not run beside any file operation.
void checkFileFault(FileOp op, const std::string& path);

// Whether the layer may make unnamed files where the system offers them;
// false makes it work as on a file system that has none. Tests only (see
// testing::WithoutUnnamedFiles); may be called from several threads.
void setUnnamedFilesAllowed(bool allowed);
bool unnamedFilesAllowed();

}  // namespace plat
