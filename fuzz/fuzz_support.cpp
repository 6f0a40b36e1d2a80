/*
 * Gives the fuzz targets a scratch folder on the real file system and the checks they run on what
 * a routine leaves there. EnterFreshFolder must come first: it sets the folder paths that reading,
 * writing and the fence check build on, and zeroes the message count. A target then writes its
 * input, runs the routine, and compares snapshots taken by ReadFolder. The text helpers work on
 * bytes alone and need no folder. Every broken rule ends in Check, which aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/runtime/messages.h"
#include "platform/runtime/file_system.h"
#include "platform/runtime/text_lines.h"

namespace fuzz {

namespace {

class CountingSink : public plat::MessageSink {
 public:
  bool receive(const plat::MessageRecord&) override {
    ++count;
    return true;
  }
  std::size_t count = 0;
};

CountingSink sink;
// Empty until the first EnterFreshFolder, which uses that to tell whether the one-time setup is
// still to do.
std::string fence;
std::string working;
std::string startFolder;  // where libFuzzer writes its findings

constexpr std::string_view kPartMarker = "\n===\n";
constexpr std::size_t kLongestName = 24;

// Names come in the order the system lists them, hidden files and folders included. A folder that
// can't be opened gives the same empty list as an empty one.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name(entry->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace

// The old folder is read in the initializer, before the change, so the destructor can go back to
// it.
FolderVisit::FolderVisit() : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(working);
}

FolderVisit::~FolderVisit() { std::filesystem::current_path(previous_); }

FolderVisit EnterFreshFolder() {
  if (fence.empty()) {
    startFolder = std::filesystem::current_path().string();
    // A folder in memory where there is one: the targets write and remove
    // files for every input.
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
    // mkdtemp overwrites the six X's in place, so the string must be writable and afterwards holds
    // the real path.
    std::string pattern = (base / "kvfuzz-XXXXXX").string();
    Check(::mkdtemp(pattern.data()) != nullptr, "cannot make the fence folder");
    fence = pattern;
    working = fence + "/work";
    std::filesystem::create_directory(working);
    plat::setMessageSink(&sink);
    // The fence goes when the run ends, also after a finding.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(fence, ignored);
    });
  }
  // Cleared before the folder is emptied, so a hook set for the last input is gone by then.
  plat::setFileFaultHook({});
  for (const std::string& name : Entries(working)) {
    std::error_code ignored;
    std::filesystem::remove_all(working + "/" + name, ignored);
  }
  // Zeroed for each input, so MessagesShown never counts an earlier input's messages.
  sink.count = 0;
  return FolderVisit();
}

const std::string& WorkingFolder() { return working; }

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(working + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out), "cannot write " + name);
}

// The map sorts by name, so two snapshots compare equal whatever order the folder was listed in.
// An empty file still gets its entry, with no bytes.
Files ReadFolder() {
  Files files;
  for (const std::string& name : Entries(working)) {
    std::ifstream in(working + "/" + name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    files[name] = all.str();
  }
  return files;
}

void Check(bool condition, const std::string& what) {
  if (condition) return;
  std::fprintf(stderr, "\n*** broken invariant: %s\n", what.c_str());
  // abort runs no destructors, so FolderVisit would not lead back; without this step libFuzzer
  // would write its finding relative to the working folder.
  if (!startFolder.empty()) std::filesystem::current_path(startFolder);
  std::abort();
}

void CheckNothingWrittenOutside() {
  const std::vector<std::string> names = Entries(fence);
  std::string found;
  for (const std::string& name : names) found += " " + name;
  // Also fails when the working folder itself is gone, since the list is then empty.
  Check(names.size() == 1 && names[0] == "work", "written outside the working folder:" + found);
}

void CheckWrittenFilesEndLines(const Files& before, const Files& after) {
  for (const auto& [name, bytes] : after) {
    const auto old = before.find(name);
    // Untouched files are passed over because fuzzed input may well lack a last line end; files
    // new in `after` are checked.
    if (old != before.end() && old->second == bytes) continue;
    // What the program writes ends with CR LF; a file it only cut back may
    // end with the LF or CR of a line the user's own editor ended.
    Check(bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r',
          name + " was left without a line end at its end");
  }
}

// With `count` 2, "a\n===\nb\n===\nc" gives "a" and "b\n===\nc"; with 3, "a\n===\nb" gives "a",
// "b" and "".
std::vector<std::string> SplitInput(const std::uint8_t* data, std::size_t size,
                                    std::size_t count) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (parts.size() + 1 < count) {
    const std::size_t marker = all.find(kPartMarker, from);
    if (marker == std::string_view::npos) break;
    parts.emplace_back(all.substr(from, marker - from));
    from = marker + kPartMarker.size();
  }
  if (from <= all.size()) parts.emplace_back(all.substr(from));
  parts.resize(count);
  return parts;
}

std::string ListedName(std::string_view text) {
  std::string name;
  for (const char c : text) {
    if (name.size() == kLongestName) break;
    if (c == '/' || c == '\0') continue;
    // Drops leading dots only: "../a.b" becomes "a.b".
    if (name.empty() && c == '.') continue;
    name += c;
  }
  return name.empty() ? "x" : name;
}

std::string_view VisiblePart(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\x1a'));
}

// A line end at the very end adds no empty line, but one in between does: "a\r\n\nb" gives "a", ""
// and "b".
std::vector<std::string> TextLines(std::string_view bytes, bool skipMark) {
  std::string_view text = VisiblePart(bytes);
  if (skipMark && text.starts_with(plat::kByteOrderMark)) {
    text.remove_prefix(plat::kByteOrderMark.size());
  }
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

std::size_t MessagesShown() { return sink.count; }

bool HasEarlyEndMark(std::string_view bytes) {
  const std::size_t mark = bytes.find('\x1a');
  if (mark == std::string_view::npos) return false;
  // Searching from the mark itself works because the set contains it: "a\x1a\r\n" is no early end,
  // "a\x1a b" is one.
  return bytes.find_first_not_of(std::string_view("\r\n \t\x1a"), mark) != std::string_view::npos;
}

void CheckStoredBytesKept(const std::string& name, std::string_view old, std::string_view now,
                          std::string_view aside, bool mayMerge) {
  if (now == old) return;
  const std::string_view visible = VisiblePart(old);
  // With no line end, find_last_of gives npos and the + 1 wraps to 0, so `whole` is empty and all
  // the visible text counts as torn. "a\r\nb" splits into "a\r\n" and "b".
  const std::string_view whole = visible.substr(0, visible.find_last_of("\r\n") + 1);
  // A torn last line that did not stay (ended by a line end) went aside; a
  // byte order mark at the start of the file is no part of it.
  std::string_view torn = visible.substr(whole.size());
  if (whole.empty() && torn.starts_with(plat::kByteOrderMark)) {
    torn.remove_prefix(plat::kByteOrderMark.size());
  }
  if (mayMerge) {
    // Appended or merged: each stored line stands in the new file, in the
    // same order, and so does a torn last line that did not go aside.
    std::vector<std::string> stored = TextLines(whole);
    if (!torn.empty() && aside.find(torn) == std::string_view::npos) stored.emplace_back(torn);
    // Walks both lists once, moving on in `stored` only at a match. Stored 1, 3 is found in 1, 2,
    // 3, but in 3, 1 the walk stops after the 1 and the check fails. A line stored twice must
    // appear twice.
    std::size_t next = 0;
    for (const std::string& line : TextLines(now)) {
      if (next < stored.size() && line == stored[next]) ++next;
    }
    Check(next == stored.size(), name + ": stored days changed");
  } else {
    Check(now.compare(0, whole.size(), whole) == 0, name + ": stored days changed");
    // Compares with `visible`, not `torn`, so the torn line counts as kept only in its old place.
    if (!torn.empty() && now.compare(0, visible.size(), visible) != 0) {
      Check(aside.find(torn) != std::string_view::npos,
            name + ": a torn last line was cut and not kept aside");
    }
  }
  if (HasEarlyEndMark(old)) {
    // The + 1 steps over the mark, so only the bytes after it must be in `aside`.
    Check(aside.find(old.substr(visible.size() + 1)) != std::string_view::npos,
          name + ": the bytes after an end-of-file mark were cut and not kept aside");
  }
}

void CheckRetiredInputAccountedFor(bool retired, bool stored, const std::string& what) {
  // Any message since EnterFreshFolder counts as a report, whatever it says.
  Check(!retired || stored || MessagesShown() > 0,
        what + " was retired although none of its lines was stored or reported");
}

}  // namespace fuzz
