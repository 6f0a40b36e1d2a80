// Errors raised by the platform layer inside an event handler.
//
// A handler never catches these itself: the event dispatch (gui/application.h)
// catches them once, shows what() in the standard error box and lets the
// program go on. Files keep whatever was written before the error.
#pragma once

#include <stdexcept>
#include <string>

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
class InOutError : public PlatformError {
 public:
  explicit InOutError(int code);
  int code() const { return code_; }

 private:
  int code_;
};

// The standard text of an input/output error code ("File not found", ...).
std::string inOutErrorText(int code);

// A text that does not convert to a number: "'x' is not a valid integer value".
class ConvertError : public PlatformError {
 public:
  using PlatformError::PlatformError;
};

// Maps an errno value from a failed system call to the matching InOutError.
InOutError inOutErrorFromErrno(int err);

}  // namespace plat
