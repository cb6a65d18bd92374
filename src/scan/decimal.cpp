/*
 * Converts between decimal text and 32-bit numbers, reading into a wider total and padding with
 * zeros on the left when writing.
 */
#include "scan/decimal.h"

#include "system/digits.h"

namespace qev {

bool parseDecimal(const char* text, std::uint32_t* value) {
    std::uint64_t total = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        total = total * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so the 64-bit total cannot overflow however long the text is.
        if (total > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<std::uint32_t>(total);
    return true;
}

void appendNumber(std::string& out, std::uint32_t value, std::size_t digits) {
    if (digits > kMaxNumberLength) {
        const std::string text = std::to_string(value);
        if (text.size() < digits) out.append(digits - text.size(), '0');
        out += text;
        return;
    }
    char text[kMaxNumberLength];
    out.append(text, putDigits(text, value, digits));
}

}  // namespace qev
