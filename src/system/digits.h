// Decimal numbers written into a buffer, zero-padded: the running counts of
// the console and the locations of every text line are made here.
#ifndef QEV_SYSTEM_DIGITS_H
#define QEV_SYSTEM_DIGITS_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qev {

// The longest number putDigits writes: ten digits.
inline constexpr std::size_t kMaxNumberLength = 10;

// The decimal digits of 0 to 99, two by two.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline std::size_t decimalDigits(std::uint32_t value) {
    std::size_t n = 1;
    while (value >= 100) {
        value /= 100;
        n += 2;
    }
    return value >= 10 ? n + 1 : n;
}

// Writes `value` in decimal with at least `digits` digits (at most ten),
// zero-padded, at `out`; returns the end of what it wrote. In line: it runs
// for every running count and every location written.
__attribute__((always_inline)) inline char* putDigits(char* out, std::uint32_t value, std::size_t digits) {
    // The powers of ten below 2^32: a number below 10^digits fills exactly
    // `digits` places, the common case, found without counting its digits.
    if (digits == 7 && value < 10000000) {
        // The location of a text line: seven places, one and three pairs.
        const std::uint32_t high = value / 1000000;
        const std::uint32_t low = value % 1000000;
        out[0] = static_cast<char>('0' + high);
        std::memcpy(out + 1, kDigitPairs + 2 * static_cast<std::size_t>(low / 10000), 2);
        std::memcpy(out + 3, kDigitPairs + 2 * static_cast<std::size_t>(low / 100 % 100), 2);
        std::memcpy(out + 5, kDigitPairs + 2 * static_cast<std::size_t>(low % 100), 2);
        return out + 7;
    }
    constexpr std::uint32_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    std::size_t width = digits < kMaxNumberLength ? digits : kMaxNumberLength;
    if (width < kMaxNumberLength && value >= kPowers[width]) width = decimalDigits(value);
    char* const end = out + width;
    char* p = end;
    // Right to left, two digits at a time; the places left are zeros.
    for (; width >= 2; width -= 2) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * static_cast<std::size_t>(value % 100), 2);
        value /= 100;
    }
    if (width == 1) *--p = static_cast<char>('0' + value % 10);
    return end;
}

// The seven digits of a `value` below 10^7, zero-padded, at `out`, made side
// by side in one 64-bit word: the two halves of four digits, their pairs,
// and the digits of each pair. Writes eight bytes, the last of which is no
// digit and must be written over; returns the end of the seven digits.
inline char* putSevenDigitsOver(char* out, std::uint32_t value) {
    // The word's bytes go out lowest first only on a little-endian machine.
    if constexpr (std::endian::native != std::endian::little) return putDigits(out, value, 7);
    const std::uint64_t high = value / 10000;
    std::uint64_t merged = high | (static_cast<std::uint64_t>(value - high * 10000) << 32);
    std::uint64_t tens = ((merged * 10486) >> 20) & 0x0000007F0000007FULL;
    merged = tens | ((merged - tens * 100) << 16);
    tens = ((merged * 103) >> 10) & 0x000F000F000F000FULL;
    merged = tens | ((merged - tens * 10) << 8);
    // The digits of the eight places in the order they are written, the
    // first (always 0) dropped.
    merged = (merged + 0x3030303030303030ULL) >> 8;
    std::memcpy(out, &merged, sizeof merged);
    return out + 7;
}

}  // namespace qev

#endif
