#include "scan/location_scan.h"

#include <cstring>

#include "scan/byte_scan.h"
#include "scan/decimal.h"

namespace qev {

namespace {

// The "(" or "<" at `open` ends the name; the digits run to its closing bracket.
void scanBracketed(char* open, LocationScan& scan) {
    const char c = *open;
    *open = '\0';
    if (c == '<') scan.locationKind = 1;
    scan.digits = open + 1;
    scan.delimiter = std::strchr(scan.digits, c == '(' ? ')' : '>');
    scan.unclosed = scan.delimiter == nullptr;
}

// The blank at `blank` ends the name. A bracket after the blanks opens the
// location and is returned, for the scan to go on from; otherwise a bare
// number follows, the scan is complete, and the result is null.
char* scanAfterBlank(char* blank, bool crEndsName, LocationScan& scan) {
    *blank = '\0';
    char* next = skipSet(blank + 1, kBlanks);
    if (*next == '(' || *next == '<') return next;
    scan.digits = next;
    scan.delimiter = findFirstOf(next, " \t:\r");
    if (crEndsName && *scan.delimiter == '\r') *scan.delimiter = '\0';
    return nullptr;
}

}  // namespace

void scanLocation(char* name, bool crEndsName, LocationScan& scan) {
    scan = LocationScan{};
    for (char* p = name;; ++p) {
        // Every other byte belongs to the name: go straight to the next one
        // that may end it (or to the NUL).
        p += std::strcspn(p, ": \t(<\r");
        const char c = *p;
        if (c == '\0' || (c == ':' && p != name + 1)) {
            // The end of the line, or a ":" that ends the name (the second
            // byte is a drive letter's, as in A:FILE.TXT): no location.
            *p = '\0';
            scan.endedAtColon = c == ':';
            scan.digits = scan.delimiter = p;
            return;
        }
        if (c == ' ' || c == '\t') {
            p = scanAfterBlank(p, crEndsName, scan);
            if (p == nullptr) return;
        }
        if (*p == '(' || *p == '<') {
            scanBracketed(p, scan);
            return;
        }
        if (c == '\r' && crEndsName) *p = '\0';
    }
}

std::optional<std::uint32_t> readLocationDigits(const LocationScan& scan) {
    char kept = *scan.delimiter;
    *scan.delimiter = '\0';
    const std::optional<std::uint32_t> value = parseDecimal(scan.digits);
    *scan.delimiter = kept;
    return value;
}

}  // namespace qev
