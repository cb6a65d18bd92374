// The result of every step that can fail: 0 for success, else the code that
// ends the run and becomes the exit status.
#ifndef QEV_SYSTEM_EXIT_CODE_H
#define QEV_SYSTEM_EXIT_CODE_H

#include <cstdint>

namespace qev {

using ExitCode = std::uint16_t;

enum : ExitCode {
    kSuccess = 0,
    kUsage = 1,
    kNoMemory = 2,
    kSeekError = 3,
    kReadError = 4,
    kNoValidData = 5,
    kInvalidCommand = 6,
    kTooMuchIndexData = 7,
    kUndefinedError = 8,
    kWriteError = 9,
    kNotBinaryIndex = 10,
    kTooManyTagFiles = 11,
    kInvalidFormat = 12,
    kTagFileNotFound = 13,
    kInvalidLineNumber = 14,
    kBadBatchList = 15,
    kInvalidTagFileName = 16,
    kTooManyRecords = 17,
    // A strict run (-S) that refused a line or left an entry unconverted.
    kIncomplete = 18,
    // A file could not be opened; its message has been printed and the run
    // ends with this status and no exit message.
    kOpenFailed = 255,
};

}  // namespace qev

#endif
