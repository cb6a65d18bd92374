// Scanners over NUL-terminated byte strings against a set of bytes.
//
// A set is a NUL-terminated string whose bytes are its members; the NUL that
// ends it is never a member, so no scanner ever matches the end of a string.
// Positions returned always lie in the scanned string, at worst on its NUL.
#ifndef QEV_SCAN_BYTE_SCAN_H
#define QEV_SCAN_BYTE_SCAN_H

namespace qev {

// The first byte at or after `at` that is not in `set`.
char* skipSet(char* at, const char* set);
// Non-zero when `c` is one of the bytes of `set`; NUL always gives 0.
int inSet(char c, const char* set);
// The first byte at or after `at` that is in `set`.
char* findFirstOf(char* at, const char* set);

// The common sets.
inline constexpr const char* kBlanks = " \t";

}  // namespace qev

#endif
