/*
 * Upper-cases Shift-JIS text in place, switching on a compile-time table's class for the byte that
 * starts each character, so that a trail byte is never looked up.
 */
#include "scan/sjis.h"

#include <array>

namespace qev {
namespace {

enum ByteClass : unsigned char { Plain, Lower, Lead, End };

// What each byte is to the upper-casing, looked up instead of tested.
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0) table[c] = End;
        else if (isLeadByte(byte)) table[c] = Lead;
        else if (byte >= 'a' && byte <= 'z') table[c] = Lower;
        else table[c] = Plain;
    }
    return table;
}();

}  // namespace

void toUpperSjis(char* text) {
    auto* p = reinterpret_cast<unsigned char*>(text);
    for (;;) {
        switch (kByteClass[*p]) {
        case Plain: ++p; break;
        case Lower: *p = static_cast<unsigned char>(*p & ~0x20); ++p; break;
        case Lead:
            // A lead byte cut off by the end of the string: a step of two would pass the NUL and
            // read on beyond it.
            if (p[1] == 0) return;
            p += 2;
            break;
        default: return;
        }
    }
}

}  // namespace qev
