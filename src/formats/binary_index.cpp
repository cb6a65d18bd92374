#include "formats/binary_index.h"

#include "scan/byte_scan.h"
#include "scan/decimal.h"
#include "scan/sjis.h"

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
    line = key;
    line.push_back('=');
    line += tagFile;
    if (hasLocation) {
        const bool pointer = locationKind == kFilePointer;
        line += pointer ? " <" : " (";
        appendNumber(line, location, 7);
        line.push_back(pointer ? '>' : ')');
    }
    line += "\r\n";
}

}  // namespace qev
