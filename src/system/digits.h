// Decimal numbers written into a buffer, zero-padded: the running counts of
// the console and the locations of every text line are made here.
#ifndef QEV_SYSTEM_DIGITS_H
#define QEV_SYSTEM_DIGITS_H

#include <cstddef>
#include <cstdint>

namespace qev {

// The longest number putDigits writes: ten digits.
inline constexpr std::size_t kMaxNumberLength = 10;

// Writes `value` in decimal with at least `digits` digits (at most ten),
// zero-padded, at `out`; returns the end of what it wrote.
char* putDigits(char* out, std::uint32_t value, std::size_t digits);

}  // namespace qev

#endif
