/*
 * Compares the header's magic with its closing NUL, so a longer string fails.
 */
#include "formats/binary_tag_list.h"

#include <cstring>

namespace qev {

bool hasBatchMagic(const unsigned char* header) {
    return std::memcmp(header + kMagicOffset, kBatchMagic, kMagicSize) == 0;
}

}  // namespace qev
