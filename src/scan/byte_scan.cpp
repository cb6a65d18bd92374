#include "scan/byte_scan.h"

namespace qev {

int inSet(char c, const char* set) {
    if (c == '\0') return 0;
    for (const char* s = set; *s != '\0'; ++s)
        if (static_cast<unsigned char>(*s) == static_cast<unsigned char>(c)) return 1;
    return 0;
}

char* skipSet(char* at, const char* set) {
    while (*at != '\0' && inSet(*at, set)) ++at;
    return at;
}

char* findFirstOf(char* at, const char* set) {
    while (*at != '\0' && !inSet(*at, set)) ++at;
    return at;
}

}  // namespace qev
