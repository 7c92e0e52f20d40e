#include "platform/posix/errno_map.h"

#include <cerrno>

namespace trovane::posix {
namespace {

DosError Code(uint8_t code, uint8_t extended = 0) {
  DosError error;
  error.code = code;
  error.extended = extended;
  return error;
}

bool Writes(HostOperation operation) {
  return operation == HostOperation::kWrite ||
         operation == HostOperation::kTruncate ||
         operation == HostOperation::kCommit ||
         operation == HostOperation::kClose;
}

}  // namespace

DosError DiskCriticalError(int code) {
  DosError error;
  error.code = kDosFailOnInt24;
  error.critical = code;
  return error;
}

namespace {

DosError Translate(int error, HostOperation operation) {
  switch (error) {
    case ENOENT: return Code(kDosFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return Code(kDosPathNotFound);
    case EMFILE:
    case ENFILE: return Code(kDosTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
      // A lock that another process holds is refused with EACCES by some
      // systems (fcntl) and EAGAIN by others.
      if (operation == HostOperation::kLock) {
        return Code(kDosAccessDenied, kDosSharingViolation);
      }
      return Code(kDosAccessDenied);
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      // An open that would wait (O_NONBLOCK) for another program to give
      // the file up: a lease being broken, as Samba's oplocks hold one.
      if (operation == HostOperation::kLock ||
          operation == HostOperation::kOpen) {
        return Code(kDosAccessDenied, kDosSharingViolation);
      }
      return Code(kDosGeneralFailure);
    case ETXTBSY: return Code(kDosAccessDenied, kDosSharingViolation);
    case ENOSPC:
    case EDQUOT:
      // No room for a new directory entry; on anything that writes data
      // the disk failed to take it.
      if (operation == HostOperation::kCreate ||
          operation == HostOperation::kOpen) {
        return Code(kDosAccessDenied, kDosCannotMakeDirEntry);
      }
      if (Writes(operation)) return DiskCriticalError(kCriticalWriteFault);
      return Code(kDosAccessDenied);
    case EEXIST: return Code(kDosFileExists);
    case EROFS: return DiskCriticalError(kCriticalWriteProtected);
    case ENXIO:
    case ENODEV:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case ETIMEDOUT:
    case ESTALE:
    case ENOTCONN: return DiskCriticalError(kCriticalNotReady);
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return DiskCriticalError(kCriticalUnknownMedia);
#endif
    // A call interrupted again and again (see interrupted.h): the device
    // does not answer, as a disk that keeps failing.
    case EINTR:
    case EIO:
      if (Writes(operation)) return DiskCriticalError(kCriticalWriteFault);
      if (operation == HostOperation::kRead) {
        return DiskCriticalError(kCriticalReadFault);
      }
      return DiskCriticalError(kCriticalGeneralFailure);
    case EBADF: return Code(kDosInvalidHandle);
    case ENOMEM: return Code(kDosInsufficientMemory);
    case ESPIPE:
    case EOVERFLOW:
    case EINVAL:
      if (operation == HostOperation::kSeek) return Code(kDosSeekError);
      return Code(kDosInvalidFunction);
    default: return Code(kDosGeneralFailure);
  }
}

}  // namespace

DosError DosErrorFromErrno(int error, HostOperation operation) {
  DosError translated = Translate(error, operation);
  translated.host = static_cast<uint32_t>(error);
  return translated;
}

}  // namespace trovane::posix
