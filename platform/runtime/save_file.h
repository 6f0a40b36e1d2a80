// Writing a file whole before it takes its name: the one way the program
// saves a file, so that the name always stands for a whole file (the old one
// or the new one) whatever cuts the run short, a power cut included when the
// commit flushes.
//
// The file is written under a scratch name beside its target, or, where the
// names are taken exactly as written and the file system makes them, as an
// unnamed file that a kill leaves no trace of; which of the two is this
// file's own choice. Every operation passes the fault seam of file_system.h.
//
// A SaveFile serves one thread at a time; files of different SaveFiles may
// be saved from several threads at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/text_file.h"

namespace plat {

struct SaveOptions {
  // The name that the file is written under until commit, for a caller whose
  // clean-up after a kill knows it; empty: the target's name + ".~new".
  std::string scratchName;
  // The target and the scratch name are taken exactly as written, neither
  // looked up in other letter cases nor noted for the look-up: for a caller
  // that has made sure neither stands in another spelling (a batch whose
  // other threads change the folder meanwhile).
  bool exactNames = false;
};

struct CommitOptions {
  // The file may take the place of one that stands under its name, in one
  // step; else a file standing there (in any letter case, unless exactNames)
  // makes the commit fail with File access denied and stays as it was.
  bool replace = false;
  // The file's bytes are on the disk before it takes its name, and a name
  // it newly takes (replacing nothing) is flushed with its folder's list of
  // names. A batch that flushes once for all its files passes false.
  bool flush = true;
};

class SaveFile {
 public:
  SaveFile() = default;
  // Discards a file that was not committed, without raising.
  ~SaveFile();
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // Begins the file that is to take the name `name`; a file begun before and
  // not committed is discarded first. Raises InOutError (3 when the folder
  // does not exist), naming the scratch file; nothing is left then.
  void open(std::string_view name, const SaveOptions& options = {});
  // Buffered; raises InOutError as TextFile::write does.
  void write(std::string_view text);
  // Writes text followed by CR LF.
  void writeLine(std::string_view text = {});
  // Writes out what is buffered and gives the file its name (see
  // CommitOptions). Raises InOutError: a failed write or flush names the
  // scratch file, a name that can't be taken File access denied; the file
  // is gone then and what stood under the name stays as it was.
  // `beforeNaming` runs once the file is whole (and flushed), just before it
  // takes its name: where a caller notes what a kill from then on leaves to
  // undo. An error it raises fails the commit.
  void commit(const CommitOptions& options, const std::function<void()>& beforeNaming = {});
  // Closes and removes the file begun, without raising. Does nothing when
  // none is begun.
  void discard() noexcept;

  // The name the file takes at commit, as open got it.
  const std::string& name() const { return target_; }

 private:
  void commitNamed(const CommitOptions& options, const std::function<void()>& beforeNaming);
  void commitUnnamed(const CommitOptions& options, const std::function<void()>& beforeNaming);
  void flushFolder();

  TextFile file_;
  std::string target_;
  std::string scratch_;
  bool exactNames_ = false;
  bool unnamed_ = false;
  bool begun_ = false;  // a scratch file stands to be removed, or an unnamed one is open
};

// Saves `lines`, each ended with CR LF, as the file `name` (found in any
// letter case), replacing it whole and flushed, so that a failed write
// (disk full, no permission) leaves the old file as it was. Raises
// InOutError naming `name`, the file the user knows.
void writeLinesReplacing(std::string_view name, const std::vector<std::string>& lines);

// The same for `text` written as it stands, byte for byte (a copy of a file
// kept before it is rewritten).
void writeTextReplacing(std::string_view name, std::string_view text);

}  // namespace plat
