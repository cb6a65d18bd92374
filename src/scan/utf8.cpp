#include "scan/utf8.h"

#include <cstring>

namespace qev {
namespace {

// The length of the UTF-8 sequence that `lead` begins, 0 when no sequence
// begins with it, and the range its second byte must lie in (RFC 3629: this
// range is what refuses overlong forms, surrogates and values past U+10FFFF).
std::size_t sequenceLength(unsigned char lead, unsigned char* low, unsigned char* high) {
    *low = 0x80;
    *high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0) *low = 0xA0;
        if (lead == 0xED) *high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0) *low = 0x90;
        if (lead == 0xF4) *high = 0x8F;
        return 4;
    }
    return 0;
}

}  // namespace

bool startsWithUtf8Bom(const unsigned char* bytes, std::size_t size) {
    return size >= kUtf8Bom.size() && std::memcmp(bytes, kUtf8Bom.data(), kUtf8Bom.size()) == 0;
}

bool looksLikeUtf8(const unsigned char* bytes, std::size_t size) {
    if (startsWithUtf8Bom(bytes, size)) return true;
    bool multiByte = false;
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        unsigned char low = 0;
        unsigned char high = 0;
        const std::size_t length = sequenceLength(lead, &low, &high);
        if (length == 0) return false;
        for (std::size_t k = 1; k < length && at + k < size; ++k) {
            const unsigned char c = bytes[at + k];
            if (c < low || c > high) return false;
            low = 0x80;
            high = 0xBF;
        }
        multiByte = true;
        at += length;
    }
    return multiByte;
}

}  // namespace qev
