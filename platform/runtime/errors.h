// Errors raised by the platform layer inside an event handler.
//
// A handler never catches these itself: the event dispatch (messages.h)
// catches them once, shows what() in the standard error box and lets the
// program go on. Files keep whatever was written before the error.
//
// Errors are values: any thread may make, raise and catch them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace plat {

// Base of every error the layer raises; what() is the text of the error box.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The run-time library's input/output error codes.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kDiskFull = 101;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;
inline constexpr int kInvalidNumericInput = 106;

// An input/output error with the run-time library's error code:
//   2 file not found, 3 path not found, 5 file access denied, 100 read beyond
//   end of file, 101 disk full, 103 file not open, 104 not open for input,
//   105 not open for output, 106 invalid numeric input; any other code reads
//   "I/O error N".
//
// what() is the standard text of the code, followed by the file's name
// (without its folder) when the error names one, so that the user knows which
// file failed: "File not found: Kelvantos.man", "Invalid numeric input in
// BRK.stk: 'abc'", "Invalid numeric input in BRK.stk: a number is missing".
class InOutError : public PlatformError {
 public:
  // `fileName` may be empty: the text is then the code's text alone.
  explicit InOutError(int code, std::string_view fileName = {});

  // Error 106 for the text `token` read from `fileName`; an empty token means
  // the line ended where a number was due.
  static InOutError badNumber(std::string_view fileName, std::string_view token);
  // Error 5 for a folder that stands where a file was to be opened or made:
  // "AAA.stk is a folder".
  static InOutError folder(std::string_view fileName);

  int code() const { return code_; }
  // True for error 106 raised where the line ended before a number was due
  // (badNumber with an empty token), not for a token that is no number.
  bool numberMissing() const { return numberMissing_; }
  // The file named, as it was given; empty when none is.
  const std::string& fileName() const { return fileName_; }

  // This error naming `fileName`, or this error unchanged when it already
  // names a file. Lets the layer name the file of an error raised below it.
  InOutError naming(std::string_view fileName) const;

  // This error with `note` added to its text, for a caller that can tell
  // what the error stopped ("; the chart was not drawn").
  InOutError withNote(std::string_view note) const;

 private:
  InOutError(int code, std::string_view fileName, std::string text);

  int code_;
  std::string fileName_;
  bool numberMissing_ = false;
};

// The standard text of an input/output error code ("File not found", ...).
std::string inOutErrorText(int code);

// A text that does not convert to a number: "'x' is not a valid integer value".
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// Maps an errno value from a failed system call to the matching InOutError,
// naming `fileName` when one is given.
InOutError inOutErrorFromErrno(int err, std::string_view fileName = {});

}  // namespace plat
