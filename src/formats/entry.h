// The current entry that the list readers fill and the converter and the
// writers use.
#ifndef QEV_FORMATS_ENTRY_H
#define QEV_FORMATS_ENTRY_H

#include <cstdint>
#include <cstring>

namespace qev {

// The one current entry. Its strings point into the buffer that holds the
// current line or record and are valid until the next one is read.
struct Entry {
    char* tagFile = nullptr;       // the TAG file name, or LIST_JUMP
    char* keyText = nullptr;       // the comment of a TAG entry, the key (and rest) of an index entry
    const char* locationText = nullptr;  // the digits as written; empty when there is no location
    std::uint16_t locationKind = 0;  // 0 a line number, 1 a file pointer
    std::uint32_t location = 0;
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

}  // namespace qev

#endif
