#include "platform/runtime/save_file.h"

#include "platform/runtime/errors.h"
#include "platform/runtime/file_system.h"

namespace plat {

SaveFile::~SaveFile() { discard(); }

void SaveFile::open(std::string_view name, const SaveOptions& options) {
  discard();
  target_.assign(name);
  exactNames_ = options.exactNames;
  scratch_ = options.scratchName;
  if (scratch_.empty()) scratch_ = (exactNames_ ? target_ : resolveName(target_)) + ".~new";
  // An unnamed file takes its name exactly as written, in one change of the
  // folder instead of two (making the scratch name and renaming it), which
  // a batch's threads would wait for in turn; it serves where the caller
  // vouches for the names' spelling.
  if (exactNames_) {
    file_.assign(target_);
    if (file_.rewriteUnnamed()) {
      unnamed_ = true;
      begun_ = true;
      return;
    }
  }
  unnamed_ = false;
  file_.assign(scratch_);
  if (exactNames_) {
    file_.rewriteOwnAsNamed();
  } else {
    file_.rewriteOwn();
  }
  begun_ = true;
}

void SaveFile::write(std::string_view text) { file_.write(text); }

void SaveFile::writeLine(std::string_view text) { file_.writeLine(text); }

void SaveFile::commit(const CommitOptions& options, const std::function<void()>& beforeNaming) {
  if (!begun_) throw InOutError(kFileNotOpen, target_);
  try {
    if (unnamed_) {
      commitUnnamed(options, beforeNaming);
    } else {
      commitNamed(options, beforeNaming);
    }
  } catch (...) {
    discard();
    throw;
  }
  if (options.flush && !options.replace) flushFolder();
}

void SaveFile::commitNamed(const CommitOptions& options,
                           const std::function<void()>& beforeNaming) {
  file_.close();
  if (options.flush && !flushToDisk(scratch_)) throw InOutError(kGeneralFailure, scratch_);
  if (beforeNaming) beforeNaming();
  if (options.replace) {
    if (!replaceFile(scratch_, target_)) throw InOutError(kAccessDenied, target_);
  } else if (exactNames_) {
    if (!renameToFreeName(scratch_, target_)) throw InOutError(kAccessDenied, scratch_);
  } else if (!renameFile(scratch_, target_)) {
    throw InOutError(fileExists(scratch_) ? kAccessDenied : kFileNotFound, scratch_);
  }
  begun_ = false;
}

void SaveFile::commitUnnamed(const CommitOptions& options,
                             const std::function<void()>& beforeNaming) {
  // A name is taken only where none stands, so a replacing file is named
  // by its scratch name first and then takes the target's place in one step.
  const std::string& first = options.replace ? scratch_ : target_;
  if (beforeNaming) beforeNaming();
  file_.closeNaming(first, options.flush);
  begun_ = false;
  if (!options.replace) return;
  if (!replaceFile(scratch_, target_)) {
    deleteFile(scratch_);
    throw InOutError(kAccessDenied, target_);
  }
}

void SaveFile::flushFolder() {
  if (!flushToDisk(std::string(folderPartOf(target_)))) throw InOutError(kGeneralFailure, target_);
}

void SaveFile::discard() noexcept {
  if (!begun_) return;
  begun_ = false;
  file_.closeQuietly();
  // An unnamed file is gone once closed; a scratch file is removed.
  if (!unnamed_) deleteFile(scratch_);
}

namespace {

// Saves what `write` writes as `name`, replacing it.
template <class Write>
void writeReplacing(std::string_view name, const Write& write) {
  SaveFile out;
  try {
    out.open(name);
    write(out);
    out.commit({.replace = true, .flush = true});
  } catch (const InOutError& error) {
    throw InOutError(error.code(), name);
  }
}

}  // namespace

void writeLinesReplacing(std::string_view name, const std::vector<std::string>& lines) {
  writeReplacing(name, [&lines](SaveFile& out) {
    for (const auto& line : lines) out.writeLine(line);
  });
}

void writeTextReplacing(std::string_view name, std::string_view text) {
  writeReplacing(name, [text](SaveFile& out) { out.write(text); });
}

}  // namespace plat
