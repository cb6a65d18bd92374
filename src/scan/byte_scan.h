// Scanners over NUL-terminated byte strings against a set of bytes.
//
// A set is a NUL-terminated string whose bytes are its members; the NUL that
// ends it is never a member, so no scanner ever matches the end of a string.
// Positions returned always lie in the scanned string, at worst on its NUL.
#ifndef QEV_SCAN_BYTE_SCAN_H
#define QEV_SCAN_BYTE_SCAN_H

#include <cstddef>
#include <cstdint>

namespace qev {

// The first byte at or after `at` that is not in `set`.
char* skipSet(char* at, const char* set);
// Non-zero when `c` is one of the bytes of `set`; NUL always gives 0.
int inSet(char c, const char* set);
// The first byte at or after `at` that is in `set`.
char* findFirstOf(char* at, const char* set);

// The common sets.
inline constexpr const char* kBlanks = " \t";

// Sets bit k of masks[w] when byte 64 * w + k of `data` is `byte`, for the
// `words` times 64 bytes at `data`.
// The best way this processor has of making them.
void byteMasks(const char* data, std::size_t words, char byte, std::uint64_t* masks);

// Each way of making them, for a test that compares them.
enum class MaskWay { Plain, Sse2, Avx2 };
bool maskWayAvailable(MaskWay way);
void byteMasksBy(MaskWay way, const char* data, std::size_t words, char byte, std::uint64_t* masks);

// Calls found(i) for the offset i of every `byte` in the `size` bytes at
// `data`, in order. The bytes are compared 64 at a time, a window of them
// before the calls, so that a block of many short lines costs no scan call
// per line.
template <typename Found>
inline void forEachByte(const char* data, std::size_t size, char byte, Found&& found) {
    constexpr std::size_t kWindowWords = 64;
    std::uint64_t masks[kWindowWords];
    std::size_t at = 0;
    while (size - at >= 64) {
        const std::size_t left = (size - at) / 64;
        const std::size_t words = left < kWindowWords ? left : kWindowWords;
        byteMasks(data + at, words, byte, masks);
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint64_t hits = masks[w]; hits != 0; hits &= hits - 1)
                found(at + 64 * w + static_cast<std::size_t>(__builtin_ctzll(hits)));
        }
        at += 64 * words;
    }
    for (; at < size; ++at)
        if (data[at] == byte) found(at);
}

}  // namespace qev

#endif
