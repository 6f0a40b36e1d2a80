#include "platform/runtime/errors.h"

#include <cerrno>

namespace plat {

InOutError::InOutError(int code) : PlatformError(inOutErrorText(code)), code_(code) {}

std::string inOutErrorText(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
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

InOutError inOutErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return InOutError(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return InOutError(kPathNotFound);
    case EMFILE:
    case ENFILE: return InOutError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST: return InOutError(kAccessDenied);
    case EBADF: return InOutError(kInvalidHandle);
    case ENOMEM: return InOutError(kNotEnoughMemory);
    case EBUSY: return InOutError(kSharingViolation);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return InOutError(kDiskFull);
    default: return InOutError(kGeneralFailure);
  }
}

}  // namespace plat
