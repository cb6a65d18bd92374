// The two kinds of list and the two forms each is written in.
#ifndef QEV_FORMATS_LIST_FORM_H
#define QEV_FORMATS_LIST_FORM_H

#include <cstdint>

namespace qev {

enum ListKind : std::int16_t { TagList = 0, IndexList = 1 };
enum OutputFormat : std::int16_t { Text = 0, Binary = 1 };

// The bits of a run's modeFlags: the kind and form of its input and output.
inline constexpr std::uint16_t kInputBinary = 1;
inline constexpr std::uint16_t kInputIndex = 2;
inline constexpr std::uint16_t kOutputBinary = 4;
inline constexpr std::uint16_t kOutputIndex = 8;

}  // namespace qev

#endif
