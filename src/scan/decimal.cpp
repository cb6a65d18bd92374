/*
 * Reads digit strings into 32-bit numbers, nine digits unchecked and the rest checked, and appends
 * numbers with leading zeros, through a stack buffer when the width fits.
 */
#include "scan/decimal.h"

#include "system/digits.h"

namespace qev {

std::optional<std::uint32_t> parseDecimal(const char* text) {
    std::uint64_t total = 0;
    const char* p = text;
    // Nine digits stay below 2^32: the total is checked only past them.
    for (int place = 0; place < 9; ++place, ++p) {
        // Unsigned subtraction wraps for bytes below '0', so one comparison stops at the NUL and
        // other non-digits alike: '/' gives 4294967295.
        const unsigned digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0');
        if (digit > 9) {
            if (*p != '\0') return std::nullopt;
            return static_cast<std::uint32_t>(total);
        }
        total = total * 10 + digit;
    }
    for (; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
        total = total * 10 + static_cast<std::uint64_t>(*p - '0');
        // Tested after each digit, so the 64-bit total never passes 42949672959.
        if (total > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(total);
}

void appendNumber(std::string& out, std::uint32_t value, std::size_t digits) {
    // A width beyond the stack buffer is padded straight into the string.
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
