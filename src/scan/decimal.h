// The strict decimal parser used for line numbers and file pointers.
#ifndef QEV_SCAN_DECIMAL_H
#define QEV_SCAN_DECIMAL_H

#include <cstdint>

namespace qev {

// Parses a string of the digits 0 to 9 only (leading zeros allowed; the empty
// string is 0). Returns false, leaving `value` alone, for any other byte, a
// sign or a blank included, and for a number above 4294967295.
bool parseDecimal(const char* text, std::uint32_t* value);

}  // namespace qev

#endif
