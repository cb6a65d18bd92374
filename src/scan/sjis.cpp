#include "scan/sjis.h"

namespace qev {

void toUpperSjis(char* text) {
    auto* p = reinterpret_cast<unsigned char*>(text);
    while (*p != 0) {
        if (isLeadByte(*p)) {
            if (p[1] == 0) return;
            p += 2;
            continue;
        }
        *p = upperAscii(*p);
        ++p;
    }
}

}  // namespace qev
