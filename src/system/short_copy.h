// Copies of the few bytes of a name or a comment, in line: the lengths vary
// from entry to entry, and a call of the library's memcpy for a dozen bytes
// costs more than the copy.
#ifndef QEV_SYSTEM_SHORT_COPY_H
#define QEV_SYSTEM_SHORT_COPY_H

#include <cstddef>
#include <cstring>

namespace qev {

// Copies `length` bytes, at least Size and at most twice Size, as a piece of
// Size bytes at each end (the two may overlap), touching nothing past either
// end. The pieces are loaded before they are stored.
template <std::size_t Size>
inline void copyBothEnds(char* out, const char* from, std::size_t length) {
    unsigned char head[Size];
    unsigned char tail[Size];
    std::memcpy(head, from, Size);
    std::memcpy(tail, from + length - Size, Size);
    std::memcpy(out, head, Size);
    std::memcpy(out + length - Size, tail, Size);
}

// Copies the `length` bytes at `from` to `out`, which do not overlap.
__attribute__((always_inline)) inline void copyShort(char* out, const char* from, std::size_t length) {
    if (length >= 16) {
        if (length <= 32) copyBothEnds<16>(out, from, length);
        else std::memcpy(out, from, length);
    } else if (length >= 8) {
        copyBothEnds<8>(out, from, length);
    } else if (length >= 4) {
        copyBothEnds<4>(out, from, length);
    } else {
        for (std::size_t i = 0; i < length; ++i) out[i] = from[i];
    }
}

}  // namespace qev

#endif
