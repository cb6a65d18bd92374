/*
 * Scans strings for members of a byte set, and turns blocks of bytes into 64-bit masks of where
 * one byte occurs. The string scanners rest on the C library's span functions, with short cuts for
 * common cases. The masks can be made in up to three ways that give the same bits; byteMasks picks
 * one at its first call and keeps it. offsetsAfter has byteMasks sweep the whole 64-byte words a
 * window at a time, turns the set bits into offsets, and tests the remaining bytes one by one.
 */
#include "scan/byte_scan.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace qev {

// The library's span functions scan many bytes at a time; the NUL that ends
// the string never counts as a member of the set, as the scanners want.

int inSet(char c, const char* set) {
    // strchr finds the terminator too when asked for NUL, so without this test NUL would count as
    // a member.
    if (c == '\0') return 0;
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

char* skipSet(char* at, const char* set) {
    // A set of two bytes (blank and tab, the common one) is tested in line:
    // its runs are short, the padding of an index key at most.
    if (set[0] != '\0' && set[1] != '\0' && set[2] == '\0') {
        // Neither byte is NUL here, so the loop below stops at the string's end without a test of
        // its own.
        const char first = set[0];
        const char second = set[1];
        while (*at == first || *at == second) ++at;
        return at;
    }
    // Most scans begin on a byte outside the set: no call for them.
    if (*at == '\0' || std::strchr(set, *at) == nullptr) return at;
    return at + std::strspn(at, set);
}

char* findFirstOf(char* at, const char* set) { return at + std::strcspn(at, set); }

namespace {

void byteMasksPlain(const char* data, std::size_t words, char byte, std::uint64_t* masks) {
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t mask = 0;
        for (std::size_t k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(data[64 * w + k] == byte) << k;
        masks[w] = mask;
    }
}

#if defined(__SSE2__)
void byteMasksSse2(const char* data, std::size_t words, char byte, std::uint64_t* masks) {
    const __m128i wanted = _mm_set1_epi8(byte);
    for (std::size_t w = 0; w < words; ++w) {
        const auto* p = reinterpret_cast<const __m128i*>(data + 64 * w);
        auto part = [&](int i) {
            const __m128i equal = _mm_cmpeq_epi8(_mm_loadu_si128(p + i), wanted);
            // Each load gives 16 bits: part(3) covers bytes 48 to 63 and lands in bits 48 to 63.
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(equal))) << (16 * i);
        };
        masks[w] = part(0) | part(1) | part(2) | part(3);
    }
}

// Twice the bytes a step where the processor has them.
__attribute__((target("avx2"))) void byteMasksAvx2(const char* data, std::size_t words, char byte,
                                                   std::uint64_t* masks) {
    const __m256i wanted = _mm256_set1_epi8(byte);
    for (std::size_t w = 0; w < words; ++w) {
        const auto* p = reinterpret_cast<const __m256i*>(data + 64 * w);
        const __m256i low = _mm256_cmpeq_epi8(_mm256_loadu_si256(p), wanted);
        const __m256i high = _mm256_cmpeq_epi8(_mm256_loadu_si256(p + 1), wanted);
        // movemask returns a signed int: widened without the step through uint32_t, a match at
        // byte 31 would sign-extend into the bits of the upper half.
        masks[w] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
    }
}
#endif

}  // namespace

bool maskWayAvailable(MaskWay way) {
#if defined(__SSE2__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return way != MaskWay::Avx2 || avx2;
#else
    return way == MaskWay::Plain;
#endif
}

void byteMasksBy(MaskWay way, const char* data, std::size_t words, char byte, std::uint64_t* masks) {
#if defined(__SSE2__)
    // The processor is not checked here: a caller may ask for Avx2 only where maskWayAvailable
    // says yes.
    if (way == MaskWay::Avx2) return byteMasksAvx2(data, words, byte, masks);
    if (way == MaskWay::Sse2) return byteMasksSse2(data, words, byte, masks);
#endif
    byteMasksPlain(data, words, byte, masks);
}

void byteMasks(const char* data, std::size_t words, char byte, std::uint64_t* masks) {
    static const MaskWay best = maskWayAvailable(MaskWay::Avx2)   ? MaskWay::Avx2
                                : maskWayAvailable(MaskWay::Sse2) ? MaskWay::Sse2
                                                                  : MaskWay::Plain;
    byteMasksBy(best, data, words, byte, masks);
}

std::size_t offsetsAfter(const char* data, std::size_t size, char byte, std::uint32_t* after) {
    constexpr std::size_t kWindowWords = 64;
    std::uint64_t masks[kWindowWords];
    std::size_t count = 0;
    std::size_t at = 0;
    while (size - at >= 64) {
        const std::size_t left = (size - at) / 64;
        const std::size_t words = left < kWindowWords ? left : kWindowWords;
        byteMasks(data + at, words, byte, masks);
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t hits = masks[w];
            const auto first = static_cast<std::uint32_t>(at + 64 * w + 1);
            std::uint32_t* out = after + count;
            std::size_t found = 0;
            // With no hit left, countr_zero gives 64 and `hits` stays 0, so the slot gets a filler
            // that `found` does not count and later offsets may overwrite. Bits 1 and 4 set in the
            // first word give 2, 5, 65, 65 with found = 2.
            for (int k = 0; k < 4; ++k) {
                out[k] = first + static_cast<std::uint32_t>(std::countr_zero(hits));
                found += hits != 0 ? 1 : 0;
                hits &= hits - 1;
            }
            // Runs only for a word with more than four hits, when `found` is already 4.
            for (; hits != 0; hits &= hits - 1) out[found++] = first + static_cast<std::uint32_t>(std::countr_zero(hits));
            count += found;
        }
        at += 64 * words;
    }
    for (; at < size; ++at)
        if (data[at] == byte) after[count++] = static_cast<std::uint32_t>(at + 1);
    return count;
}

}  // namespace qev
