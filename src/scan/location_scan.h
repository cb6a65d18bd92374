// The part of a text list line after the file name: a line number in
// parentheses, a file pointer in angle brackets, a bare number after a blank,
// a ":" that ends the name, or nothing. TAG list lines and index lines share
// these rules; they differ only in the CR, which ends the name of a TAG line
// but belongs to the name of an index line without a location.
#ifndef QEV_SCAN_LOCATION_SCAN_H
#define QEV_SCAN_LOCATION_SCAN_H

#include <cstdint>
#include <optional>

namespace qev {

struct LocationScan {
    char* digits = nullptr;     // where the location's digits start; "" when there is none
    char* delimiter = nullptr;  // the byte that ends them
    std::uint16_t locationKind = 0;
    bool endedAtColon = false;  // the name ended at a ":" (no location, text after it)
    bool unclosed = false;      // a "(" or "<" without its closing bracket
};

// Scans the file name that starts at `name`, cutting the line in place where
// the name ends, and finds the location's digits. A ":" as the second byte
// of the name is a drive letter and belongs to it.
void scanLocation(char* name, bool crEndsName, LocationScan& scan);

// The value of the digits found; nothing when they are no decimal number.
std::optional<std::uint32_t> readLocationDigits(const LocationScan& scan);

}  // namespace qev

#endif
