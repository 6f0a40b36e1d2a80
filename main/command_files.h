// The files that a command's FILE and STOCK arguments name: where each is
// found (from the start folder, else in the working folder), whether two of
// them are one file, and the name under which a list of the window shows it.
// A command looks each of thousands of FILEs up, so each look-up reads the
// disk once and the lists are read once per command. Called from the
// command's one thread alone.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "main/command.h"
#include "platform/runtime/file_system.h"

// `name` as an absolute path, taken from `folder` when relative; empty
// stays empty.
std::string AbsolutePath(const std::string& name, const std::string& folder);

// The path a FILE argument names: an absolute one as it is; a relative one
// in the start folder when it is there, else in the working folder.
std::string LocateFile(const std::string& name, const std::string& startFolder);

// The file that LocateFile finds, as its name stands on the disk, and its
// stamp in `stamp` when asked; empty when there is no such file. One look-up
// for each FILE of a batch of thousands, where LocateFile and the checks
// after it took several.
std::string LocateExistingFile(const std::string& name, const std::string& startFolder,
                               plat::FileStamp* stamp = nullptr);

// The working folder as a command finds it once: the command never leaves
// it, and asking the system for it for each of thousands of FILEs costs more
// than their import.
struct WorkingFolder {
  WorkingFolder();
  // Whether `folder` is this one: the same path as written, else the same
  // folder on the disk.
  bool holds(const std::filesystem::path& folder) const;
  const std::string text;
  const std::filesystem::path path;
};

// What a list of the window shows, looked up by name: a batch of thousands
// of files looks each one up, and a scan of the list for each would cost
// the square of their number.
class ListedFiles {
 public:
  explicit ListedFiles(std::vector<std::string> names);
  // The entry that names `wanted`: the same name exactly, else regardless of
  // letter case; empty when none does.
  std::string find(const std::string& wanted) const;

 private:
  std::vector<std::string> names_;
  std::unordered_set<std::string> exact_;
  std::unordered_map<std::string, std::string> byLowerCase_;
};

// The entry of `wanted` in `listed` (a list of the window's names): the same
// name exactly, else regardless of letter case; empty when none.
std::string FindListed(const std::vector<std::string>& listed, const std::string& wanted);

// The name under which a list of the window would show the file at `path`
// with `mask`: only a file of the working folder itself, matching the mask.
std::string ListedName(const std::string& path, const std::string& mask);

// For each FILE of `line`, whether an earlier FILE names the same file,
// found before any of them is worked on (an import removes its file).
std::vector<bool> GivenBefore(const CommandLine& line);

// The name under which the list with `mask` shows the `index`-th FILE of
// `line`, when `takes` accepts it; empty otherwise, and the sink then says
// why it is left alone: given before (`givenBefore` from GivenBefore),
// missing (gone while the command waited for the working folder, when
// `line.foundAtStart` says it was there before), outside the working
// folder, or `refused` (not a file the list takes). `listed` is the list,
// read once for the whole command: a batch of thousands would otherwise
// read the folder thousands of times.
std::string TakeListedFile(std::size_t index, const CommandLine& line,
                           const std::vector<bool>& givenBefore, const ListedFiles& listed,
                           const WorkingFolder& here,
                           const std::function<bool(const std::string&)>& takes,
                           const std::string& refused, PrintingSink& sink);
