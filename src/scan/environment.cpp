#include "scan/environment.h"

#include <cstring>

#include "system/platform.h"

namespace qev {

void expandEnvironment(std::string& out, const char* in) {
    // Cleared before `in` is read, so `in` must not point into `out`.
    out.clear();
    const char* p = in;
    // The bytes up to each "%" are copied as one piece.
    while (const char* percent = std::strchr(p, '%')) {
        out.append(p, percent);
        if (const char* close = std::strchr(percent + 1, '%')) {
            const std::string name(percent + 1, close);
            if (const char* value = platform::ops().environment(name.c_str())) {
                out += value;
                p = close + 1;
                continue;
            }
        }
        out.push_back('%');
        p = percent + 1;
    }
    out.append(p);
}

std::string firstUndefinedReference(const char* in) {
    // The same walk as expandEnvironment's: a defined reference is passed
    // over whole, a "%" that opens none only by itself.
    const char* p = in;
    while (const char* percent = std::strchr(p, '%')) {
        const char* close = std::strchr(percent + 1, '%');
        if (close == nullptr) break;
        std::string name(percent + 1, close);
        if (platform::ops().environment(name.c_str()) != nullptr) {
            p = close + 1;
            continue;
        }
        if (!name.empty()) return name;
        p = percent + 1;
    }
    return {};
}

}  // namespace qev
