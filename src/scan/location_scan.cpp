#include "scan/location_scan.h"

#include <cstring>

#include "scan/byte_scan.h"
#include "scan/decimal.h"

namespace qev {

void scanLocation(char* name, bool crEndsName, LocationScan& scan) {
    scan = LocationScan{};
    for (char* p = name;;) {
        char c = *p;
        if (c == '\0') {
            scan.digits = scan.delimiter = p;
            return;
        }
        if (c == '(' || c == '<') {
            *p = '\0';
            if (c == '<') scan.locationKind = 1;
            scan.digits = p + 1;
            scan.delimiter = std::strchr(scan.digits, c == '(' ? ')' : '>');
            scan.unclosed = scan.delimiter == nullptr;
            return;
        }
        if (c == ':' && p == name + 1) {
            ++p;  // a drive letter, as in A:FILE.TXT
            continue;
        }
        if (c == ':') {
            *p = '\0';
            scan.endedAtColon = true;
            scan.digits = scan.delimiter = p;
            return;
        }
        if (c == '\r' && crEndsName) {
            *p++ = '\0';
            continue;
        }
        if (c == ' ' || c == '\t') {
            *p = '\0';
            char* next = skipSet(p + 1, kBlanks);
            if (*next == '(' || *next == '<') {
                p = next;
                continue;
            }
            scan.digits = next;
            scan.delimiter = findFirstOf(next, " \t:\r");
            if (crEndsName && *scan.delimiter == '\r') *scan.delimiter = '\0';
            return;
        }
        ++p;
    }
}

bool readLocationDigits(const LocationScan& scan, std::uint32_t* value) {
    char kept = *scan.delimiter;
    *scan.delimiter = '\0';
    *value = 0;
    bool parsed = parseDecimal(scan.digits, value);
    *scan.delimiter = kept;
    return parsed;
}

}  // namespace qev
