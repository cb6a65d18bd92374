#include "scan/environment.h"

#include <cstring>

#include "system/platform.h"

namespace qev {

void expandEnvironment(std::string& out, const char* in) {
    out.clear();
    for (const char* p = in; *p != '\0';) {
        if (*p == '%') {
            if (const char* close = std::strchr(p + 1, '%')) {
                std::string name(p + 1, close);
                if (const char* value = platform::ops().environment(name.c_str())) {
                    out += value;
                    p = close + 1;
                    continue;
                }
            }
        }
        out.push_back(*p++);
    }
}

}  // namespace qev
