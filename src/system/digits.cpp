#include "system/digits.h"

#include <cstring>

namespace qev {
namespace {

// The decimal digits of 0 to 99, two by two.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

std::size_t decimalDigits(std::uint32_t value) {
    std::size_t n = 1;
    while (value >= 100) {
        value /= 100;
        n += 2;
    }
    return value >= 10 ? n + 1 : n;
}

}  // namespace

char* putDigits(char* out, std::uint32_t value, std::size_t digits) {
    const std::size_t n = decimalDigits(value);
    if (digits > kMaxNumberLength) digits = kMaxNumberLength;
    char* const end = out + (n < digits ? digits : n);
    char* p = end;
    // Right to left, two digits at a time, then the zeros before them.
    while (value >= 100) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * value, 2);
    } else {
        *--p = static_cast<char>('0' + value);
    }
    while (p > out) *--p = '0';
    return end;
}

}  // namespace qev
