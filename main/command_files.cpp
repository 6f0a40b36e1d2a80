/*
 * Maps the file names typed on a command line to files on the disk and to the names that the
 * program's lists hold. A relative name is tried in the start folder before the current one.
 * GivenBefore compares the arguments with each other in one pass; TakeListedFile then uses its
 * result, a ListedFiles index and a WorkingFolder, made beforehand by the caller, to accept or
 * refuse one argument at a time.
 */
#include "main/command_files.h"

#include <optional>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

std::string AbsolutePath(const std::string& name, const std::string& folder) {
  if (name.empty() || fs::path(name).is_absolute()) return name;
  // Works on the text alone, without the disk: "../a.csv" taken from "/home/data" gives
  // "/home/a.csv".
  return (fs::path(folder) / name).lexically_normal().string();
}

std::string LocateFile(const std::string& name, const std::string& startFolder) {
  if (fs::path(name).is_absolute()) return name;
  const std::string started = AbsolutePath(name, startFolder);
  if (plat::fileExists(started)) return started;
  return plat::joinPath(plat::currentFolder(), name);
}

std::string LocateExistingFile(const std::string& name, const std::string& startFolder,
                               plat::FileStamp* stamp) {
  if (fs::path(name).is_absolute()) return plat::existingFileName(name, stamp).value_or("");
  const std::string started = AbsolutePath(name, startFolder);
  if (std::optional<std::string> found = plat::existingFileName(started, stamp)) return *found;
  return plat::existingFileName(plat::joinPath(plat::currentFolder(), name), stamp).value_or("");
}

// path is built from text, so text must stay declared before path in the struct: members are set
// in the order of their declaration.
WorkingFolder::WorkingFolder() : text(plat::currentFolder()), path(text) {}

bool WorkingFolder::holds(const fs::path& folder) const {
  // The comparison of text costs no disk access and settles the usual case; a folder that can't be
  // looked up counts as another one.
  if (folder == path) return true;
  std::error_code ec;
  return fs::equivalent(folder, path, ec) && !ec;
}

ListedFiles::ListedFiles(std::vector<std::string> names) : names_(std::move(names)) {
  for (const std::string& name : names_) {
    exact_.insert(name);
    byLowerCase_.emplace(plat::lowerCased(name), name);  // the first in the list wins
  }
}

std::string ListedFiles::find(const std::string& wanted) const {
  // With "bhp.stk" and "BHP.stk" listed in that order, "BHP.stk" finds itself, while "Bhp.stk"
  // finds "bhp.stk".
  if (exact_.count(wanted) != 0) return wanted;
  const auto found = byLowerCase_.find(plat::lowerCased(wanted));
  return found == byLowerCase_.end() ? std::string() : found->second;
}

std::string FindListed(const std::vector<std::string>& listed, const std::string& wanted) {
  return ListedFiles(listed).find(wanted);
}

std::string ListedName(const std::string& path, const std::string& mask) {
  std::error_code ec;
  const fs::path onDisk(plat::resolveName(path));
  if (!fs::equivalent(onDisk.parent_path(), fs::current_path(), ec) || ec) return {};
  return FindListed(plat::listFiles("", mask), onDisk.filename().string());
}

namespace {

// The file each FILE of `line` names, as one text for every way of typing
// it.
std::vector<std::string> FileIdentities(const CommandLine& line) {
  std::vector<std::string> identities;
  for (const std::string& file : line.files) {
    // A file that is there is known by its device and number, whatever the
    // path to it (a link, "..", a second name); one that is not by its path
    // made plain.
    plat::FileStamp stamp;
    if (!LocateExistingFile(file, line.startFolder, &stamp).empty()) {
      identities.push_back(std::to_string(stamp.device) + ":" + std::to_string(stamp.inode));
      continue;
    }
    const std::string path = plat::resolveName(LocateFile(file, line.startFolder));
    std::error_code ec;
    // The word "path" in front keeps such an identity from equalling a device and number pair.
    identities.push_back("path " + fs::weakly_canonical(path, ec).string());
  }
  return identities;
}

}  // namespace

std::vector<bool> GivenBefore(const CommandLine& line) {
  std::unordered_set<std::string> seen;
  std::vector<bool> before;
  for (const std::string& identity : FileIdentities(line)) {
    // insert() reports false for an identity already in the set, so the files A, B, A give false,
    // false, true.
    before.push_back(!seen.insert(identity).second);
  }
  return before;
}

std::string TakeListedFile(std::size_t index, const CommandLine& line,
                           const std::vector<bool>& givenBefore, const ListedFiles& listed,
                           const WorkingFolder& here,
                           const std::function<bool(const std::string&)>& takes,
                           const std::string& refused, PrintingSink& sink) {
  if (givenBefore[index]) {
    sink.say("given more than once; it is taken once.");
    return {};
  }
  const std::string found = LocateExistingFile(line.files[index], line.startFolder);
  if (found.empty()) {
    // foundAtStart may be empty, so its size is tested before it is indexed.
    const bool wentWhileWaiting = index < line.foundAtStart.size() && line.foundAtStart[index];
    sink.say(wentWhileWaiting ? "no such file any more; it went while this command waited for "
                                "the working folder."
                              : "no such file.");
    return {};
  }
  const fs::path onDisk(found);
  // A bare file name has an empty parent, which names no folder on the disk; "." stands for the
  // current one.
  const fs::path parent = onDisk.parent_path().empty() ? fs::path(".") : onDisk.parent_path();
  if (!here.holds(parent)) {
    sink.say("not in the working folder " + here.text +
             "; only the files of that folder are taken.");
    return {};
  }
  // The list's spelling is what is returned, and it may differ in letter case from the name on the
  // disk.
  const std::string name = listed.find(onDisk.filename().string());
  if (name.empty() || !takes(name)) {
    sink.say(refused);
    return {};
  }
  return name;
}
