// Scanners over NUL-terminated byte strings against a set of bytes.
//
// A set is a NUL-terminated string whose bytes are its members; the NUL that
// ends it is never a member, so no scanner ever matches the end of a string.
// Positions returned always lie in the scanned string, at worst on its NUL.
#ifndef QEV_SCAN_BYTE_SCAN_H
#define QEV_SCAN_BYTE_SCAN_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qev {

// The first byte at or after `at` that is not in `set`.
char* skipSet(char* at, const char* set);
// Non-zero when `c` is one of the bytes of `set`; NUL always gives 0.
int inSet(char c, const char* set);
// The first byte at or after `at` that is in `set`.
char* findFirstOf(char* at, const char* set);

// The common sets.
inline constexpr const char* kBlanks = " \t";

// Calls found(i) for the offset i of every `byte` in the `size` bytes at
// `data`, in order. A block is swept 64 bytes at a time, each compared at
// once, so that a block of many short lines costs no call per line.
template <typename Found>
inline void forEachByte(const char* data, std::size_t size, char byte, Found&& found) {
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(byte);
    auto mask16 = [&](std::size_t from) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))));
    };
    for (; size - at >= 64; at += 64) {
        std::uint64_t hits = mask16(at) | mask16(at + 16) << 16 | mask16(at + 32) << 32 | mask16(at + 48) << 48;
        while (hits != 0) {
            found(at + static_cast<std::size_t>(__builtin_ctzll(hits)));
            hits &= hits - 1;
        }
    }
#endif
    while (at < size) {
        const void* hit = std::memchr(data + at, byte, size - at);
        if (hit == nullptr) return;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        found(at);
        ++at;
    }
}

}  // namespace qev

#endif
