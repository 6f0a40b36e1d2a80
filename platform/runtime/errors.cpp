/*
 * Builds the input/output exceptions and the one-line texts they show. A code and a file name
 * become a text, mostly through errorText, and the private constructor stores it as what() beside
 * the code and the name. Failed system calls enter through inOutErrorFromErrno, which picks the
 * code from errno. withNote and naming return a new error and leave the one they are called on
 * unchanged.
 */
#include "platform/runtime/errors.h"

#include <cerrno>

#include "platform/runtime/file_names.h"

namespace plat {

namespace {

// The folder says little in a message box and the file's name is in the
// program's own words; the name alone is shown.
std::string_view shownName(std::string_view fileName) { return fileNameOf(fileName); }

std::string errorText(int code, std::string_view fileName) {
  std::string text = inOutErrorText(code);
  if (fileName.empty()) return text;
  // Code 5 with "/w/BRK.stk" gives "File access denied: BRK.stk"; code 106 reads on as a phrase,
  // so that badNumber can add its own colon and the token.
  text += code == kInvalidNumericInput ? " in " : ": ";
  text += shownName(fileName);
  return text;
}

}  // namespace

InOutError::InOutError(int code, std::string_view fileName)
    : InOutError(code, fileName, errorText(code, fileName)) {}

// The name is kept with its folder, although the text shows it without.
InOutError::InOutError(int code, std::string_view fileName, std::string text)
    : PlatformError(text), code_(code), fileName_(fileName) {}

InOutError InOutError::badNumber(std::string_view fileName, std::string_view token) {
  std::string text = errorText(kInvalidNumericInput, fileName);
  if (token.empty()) {
    text += ": a number is missing";
  } else {
    text += ": '";
    text += token;
    text += "'";
  }
  InOutError error(kInvalidNumericInput, fileName, std::move(text));
  // The constructors take no such flag, so it is set afterwards; withNote has to carry it over in
  // the same way.
  error.numberMissing_ = token.empty();
  return error;
}

InOutError InOutError::folder(std::string_view fileName) {
  return InOutError(kAccessDenied, fileName, std::string(shownName(fileName)) + " is a folder");
}

InOutError InOutError::withNote(std::string_view note) const {
  // what() already holds the file's name and any token, so the note is appended to it instead of
  // building the text anew from the code.
  InOutError error(code_, fileName_, what() + std::string(note));
  error.numberMissing_ = numberMissing_;
  return error;
}

InOutError InOutError::naming(std::string_view fileName) const {
  // The first name given stays, so callers further out may call this again without hiding the file
  // that failed.
  if (!fileName_.empty() || fileName.empty()) return *this;
  return InOutError(code_, fileName);
}

std::string inOutErrorText(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case 106: return "Invalid numeric input";
    default: return "I/O error " + std::to_string(code);
  }
}

// Several errno values share one code. Codes without a text of their own in inOutErrorText show
// their number: EBUSY for "BRK.stk" reads "I/O error 32: BRK.stk".
InOutError inOutErrorFromErrno(int err, std::string_view fileName) {
  switch (err) {
    case ENOENT: return InOutError(kFileNotFound, fileName);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return InOutError(kPathNotFound, fileName);
    case EMFILE:
    case ENFILE: return InOutError(kTooManyOpenFiles, fileName);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return InOutError(kAccessDenied, fileName);
    case EBADF: return InOutError(kInvalidHandle, fileName);
    case ENOMEM: return InOutError(kNotEnoughMemory, fileName);
    case EBUSY: return InOutError(kSharingViolation, fileName);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return InOutError(kDiskFull, fileName);
    default: return InOutError(kGeneralFailure, fileName);
  }
}

}  // namespace plat
