// Little-endian numbers in the binary files, read and written byte by byte.
#ifndef QEV_FORMATS_BYTE_ORDER_H
#define QEV_FORMATS_BYTE_ORDER_H

#include <cstdint>

namespace qev {

// Needs two readable bytes; the low one comes first, so 0x34 0x12 gives 0x1234.
inline std::uint16_t readU16le(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t readU32le(const unsigned char* p) {
    // Each byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted by
    // 24 as an int would run into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void writeU16le(unsigned char* p, std::uint16_t v) {
    // The cast keeps the low 8 bits.
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void writeU32le(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace qev

#endif
