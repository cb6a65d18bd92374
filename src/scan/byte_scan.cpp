#include "scan/byte_scan.h"

#include <cstring>

namespace qev {

// The library's span functions scan many bytes at a time; the NUL that ends
// the string never counts as a member of the set, as the scanners want.

int inSet(char c, const char* set) {
    if (c == '\0') return 0;
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

char* skipSet(char* at, const char* set) {
    // A set of two bytes (blank and tab, the common one) is tested in line:
    // its runs are short, the padding of an index key at most.
    if (set[0] != '\0' && set[1] != '\0' && set[2] == '\0') {
        const char first = set[0];
        const char second = set[1];
        while (*at == first || *at == second) ++at;
        return at;
    }
    // Most scans begin on a byte outside the set: no call for them.
    if (*at == '\0' || std::strchr(set, *at) == nullptr) return at;
    return at + std::strspn(at, set);
}

char* findFirstOf(char* at, const char* set) { return at + std::strcspn(at, set); }

}  // namespace qev
