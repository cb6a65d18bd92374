// The current entry that the list readers fill and the converter and the
// writers use.
#ifndef QEV_FORMATS_ENTRY_H
#define QEV_FORMATS_ENTRY_H

#include <cstdint>
#include <cstring>

#include "system/exit_code.h"

namespace qev {

// The one current entry. Its strings point into the buffer that holds the
// current line or record and are valid until the next one is read.
struct Entry {
    char* tagFile = nullptr;       // the TAG file name, or LIST_JUMP
    char* keyText = nullptr;       // the comment of a TAG entry, the key (and rest) of an index entry
    const char* locationText = nullptr;  // the digits as written; empty when there is no location
    std::uint16_t locationKind = 0;  // 0 a line number, 1 a file pointer
    std::uint32_t location = 0;
    // Set by a reader that found where tagFile and keyText end as it cut the
    // line: their lengths, with no CR in either. A writer then measures
    // nothing. False for every other entry.
    bool lengthsKnown = false;
    // Set with lengthsKnown, and by a reader that found where tagFile ends
    // alone: its length, with no CR in it.
    bool nameLengthKnown = false;
    std::uint32_t tagFileLength = 0;
    std::uint32_t keyTextLength = 0;
};

// The name of the entries that jump to another list; it never has a
// TagFileTable entry (its records carry fileNumber 0).
inline constexpr char kListJump[] = "LIST_JUMP";
// True when `name` is kListJump; most names differ in the first byte and
// are told apart without a call.
inline bool namesListJump(const char* name) {
    return name[0] == kListJump[0] && std::strcmp(name, kListJump) == 0;
}

inline constexpr std::uint16_t kLineNumber = 0;
inline constexpr std::uint16_t kFilePointer = 1;

// What reading one line or record of a list gives.
enum class EntryStatus {
    Entry,    // the entry is filled; its strings are valid until the next read
    Refused,  // a line or a record the list's rules refuse; `refusal` says why
    End,      // the end of the list
    Failed,   // the reading ends with `code`
    // A comment or an empty line, which yields nothing: given by the line
    // parsers, and by a reader only when it reads tolerantly.
    Skipped,
};

// Why a line or a record is refused.
enum class Refusal : std::uint8_t {
    None,
    NoEquals,      // an index line with no "=" after its key, or nothing after it
    BadLocation,   // a location that does not parse
    BrokenLine,    // a line of a UTF-8 list that is not UTF-8 or does not convert to Shift-JIS
    NoTableEntry,  // read tolerantly: a TAG record whose fileNumber names no TagFileTable entry
};

struct EntryRead {
    EntryStatus status = EntryStatus::End;
    ExitCode code = kSuccess;  // of Failed
    Refusal refusal = Refusal::None;  // of Refused
    bool operator==(const EntryRead&) const = default;
};

inline EntryRead refused(Refusal why) { return {.status = EntryStatus::Refused, .refusal = why}; }

// The code whose message a refusal is reported with; a broken line has a
// message of its own and no code (0).
inline ExitCode refusalCode(Refusal why) {
    switch (why) {
    case Refusal::NoEquals: return kInvalidCommand;
    case Refusal::BadLocation: return kInvalidLineNumber;
    case Refusal::NoTableEntry: return kBadBatchList;
    case Refusal::None:
    case Refusal::BrokenLine: break;
    }
    return kSuccess;
}

}  // namespace qev

#endif
