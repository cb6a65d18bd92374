#include "formats/binary_index.h"

#include <algorithm>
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

void formatBinaryIndexLine(const char* key, const char* tagFile, bool hasLocation, std::uint16_t locationKind,
                           std::uint32_t location, std::string& line) {
    // Put together in place, in room for its longest form: this runs for
    // every line of a binary index.
    const std::size_t keyLength = std::strlen(key);
    const std::size_t nameLength = std::strlen(tagFile);
    line.resize(keyLength + 1 + nameLength + kMaxNumberLength + 3 + 2);
    char* out = line.data();
    out = std::copy_n(key, keyLength, out);
    *out++ = '=';
    out = std::copy_n(tagFile, nameLength, out);
    if (hasLocation) {
        const bool pointer = locationKind == kFilePointer;
        *out++ = ' ';
        *out++ = pointer ? '<' : '(';
        out = putDigits(out, location, 7);
        *out++ = pointer ? '>' : ')';
    }
    *out++ = '\r';
    *out++ = '\n';
    line.resize(static_cast<std::size_t>(out - line.data()));
}

std::size_t binaryIndexLineLength(std::size_t keyLength, std::size_t tagFileLength, bool hasLocation,
                                  std::uint32_t location) {
    std::size_t length = keyLength + 1 + tagFileLength + 2;
    if (hasLocation) {
        std::size_t digits = 1;
        for (std::uint32_t rest = location / 10; rest != 0; rest /= 10) ++digits;
        length += 3 + (digits < 7 ? 7 : digits);
    }
    return length;
}

}  // namespace qev
