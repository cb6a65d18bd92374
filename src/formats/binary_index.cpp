#include "formats/binary_index.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "scan/byte_scan.h"
#include "scan/decimal.h"
#include "scan/sjis.h"
#include "system/digits.h"

namespace qev {

std::uint16_t indexKeyHash(const char* key) {
    std::uint16_t v = 1;
    for (const auto* p = reinterpret_cast<const unsigned char*>(key); *p != 0 && *p != ' ' && *p != '\t'; ++p)
        v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v * *p) ^ *p);
    return static_cast<std::uint16_t>(v & kHashMask);
}

char* cutIndexKey(char* text) {
    char* key = skipSet(text, kBlanks);
    *findFirstOf(key, kBlanks) = '\0';
    toUpperSjis(key);
    return key;
}

IndexKeySpan findIndexKey(const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t start = 0;
    while (bytes[start] == ' ' || bytes[start] == '\t') ++start;
    // The word ends at a blank, a tab, the CR that ends the text or its NUL,
    // all of them at most a blank.
    auto endsWord = [](unsigned char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == 0); };
    std::size_t end = start;
    while (!endsWord(bytes[end])) ++end;
    return {start, end - start};
}

namespace {

// Each byte of a key as the key holds it once upper-cased, and 0 for a lead
// byte, whose next byte stays as it is.
constexpr std::array<unsigned char, 256> kKeyByte = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        const bool lower = byte >= 'a' && byte <= 'z';
        table[c] = isLeadByte(byte) ? 0 : static_cast<unsigned char>(lower ? byte & ~0x20 : byte);
    }
    return table;
}();

}  // namespace

std::uint16_t copyIndexKey(const char* text, IndexKeySpan span, char* out) {
    const auto* in = reinterpret_cast<const unsigned char*>(text) + span.start;
    auto* to = reinterpret_cast<unsigned char*>(out);
    std::uint16_t v = 1;
    for (std::size_t i = 0; i < span.length; ++i) {
        unsigned char c = kKeyByte[in[i]];
        if (c == 0) {
            // A lead byte and the byte after it; a lead byte that ends the
            // key stays as it is.
            c = in[i];
            if (i + 1 < span.length) {
                to[i] = c;
                v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v * c) ^ c);
                c = in[++i];
            }
        }
        to[i] = c;
        v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v * c) ^ c);
    }
    to[span.length] = '\0';
    return static_cast<std::uint16_t>(v & kHashMask);
}

char* putBinaryIndexLineTail(char* out, const char* tagFile, std::size_t tagFileLength, bool hasLocation,
                             std::uint16_t locationKind, std::uint32_t location) {
    *out++ = '=';
    out = std::copy_n(tagFile, tagFileLength, out);
    if (hasLocation) {
        const bool pointer = locationKind == kFilePointer;
        *out++ = ' ';
        *out++ = pointer ? '<' : '(';
        out = putDigits(out, location, 7);
        *out++ = pointer ? '>' : ')';
    }
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

std::size_t binaryIndexLineLength(std::size_t keyLength, std::size_t tagFileLength, bool hasLocation,
                                  std::uint32_t location) {
    std::size_t length = keyLength + 1 + tagFileLength + 2;
    if (hasLocation) length += 3 + std::max<std::size_t>(decimalDigits(location), 7);
    return length;
}

std::size_t binaryIndexLineRoom(std::size_t keyLength, std::size_t tagFileLength) {
    return keyLength + 1 + tagFileLength + 3 + kMaxNumberLength + 2;
}

}  // namespace qev
