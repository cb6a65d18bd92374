// The strict decimal parser used for line numbers and file pointers, and
// the zero-padded numbers that lists and the work file name are written with.
#ifndef QEV_SCAN_DECIMAL_H
#define QEV_SCAN_DECIMAL_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qev {

// Parses a string of the digits 0 to 9 only (leading zeros allowed; the empty
// string is 0). Gives nothing for any other byte, a sign or a blank
// included, and for a number above 4294967295.
std::optional<std::uint32_t> parseDecimal(const char* text);

// Appends `value` in decimal with at least `digits` digits, zero-padded.
void appendNumber(std::string& out, std::uint32_t value, std::size_t digits);

}  // namespace qev

#endif
