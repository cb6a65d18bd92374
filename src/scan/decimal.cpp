#include "scan/decimal.h"

namespace qev {

bool parseDecimal(const char* text, std::uint32_t* value) {
    std::uint64_t total = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        total = total * 10 + static_cast<std::uint64_t>(*p - '0');
        if (total > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<std::uint32_t>(total);
    return true;
}

void appendNumber(std::string& out, std::uint32_t value, std::size_t digits) {
    char text[16];
    char* const end = text + sizeof text;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (static_cast<std::size_t>(end - p) < digits && p > text) *--p = '0';
    if (static_cast<std::size_t>(end - p) < digits) out.append(digits - static_cast<std::size_t>(end - p), '0');
    out.append(p, end);
}

}  // namespace qev
