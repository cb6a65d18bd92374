#include "system/messages.h"

namespace qev {

const SjisText& exitMessageText(ExitCode code) {
    static const SjisText* const kMessages[] = {
        &text::kExitSuccess,
        &text::kUsage,
        &text::kExitNoMemory,
        &text::kExitSeekError,
        &text::kExitReadError,
        &text::kExitNoValidData,
        &text::kExitInvalidCommand,
        &text::kExitTooMuchIndexData,
        &text::kExitUndefinedError,
        &text::kExitWriteError,
        &text::kExitNotBinaryIndex,
        &text::kExitTooManyTagFiles,
        &text::kExitInvalidFormat,
        &text::kExitTagFileNotFound,
        &text::kExitInvalidLineNumber,
        &text::kExitBadBatchList,
        &text::kNone,  // 16 prints its own line with the TAG file name
        &text::kExitTooManyRecords,
        &text::kExitIncomplete,
    };
    if (code < sizeof kMessages / sizeof kMessages[0]) return *kMessages[code];
    return text::kNone;
}

}  // namespace qev
