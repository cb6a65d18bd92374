// What the location converter is asked to do with each entry's location:
// leave it (None), or make it a line number (-L) or a file pointer (-P).
#ifndef QEV_LOCATE_CONVERSION_OPTION_H
#define QEV_LOCATE_CONVERSION_OPTION_H

#include <cstdint>

namespace qev {

enum ConversionOption : std::int16_t { None = 0, Line = 1, Pointer = 2 };

}  // namespace qev

#endif
