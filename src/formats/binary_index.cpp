#include "formats/binary_index.h"

namespace qev {

std::uint16_t indexKeyHash(const char* key) {
    std::uint16_t v = 1;
    for (const auto* p = reinterpret_cast<const unsigned char*>(key); *p != 0 && *p != ' ' && *p != '\t'; ++p)
        v = static_cast<std::uint16_t>(static_cast<std::uint16_t>(v * *p) ^ *p);
    return static_cast<std::uint16_t>(v & kHashMask);
}

}  // namespace qev
