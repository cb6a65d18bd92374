// Scanners over NUL-terminated byte strings against a set of bytes, and the
// sweep of a block of bytes for every place of one byte.
//
// A set is a NUL-terminated string whose bytes are its members; the NUL that
// ends it is never a member, so no scanner ever matches the end of a string.
// Positions returned always lie in the scanned string, at worst on its NUL.
#ifndef QEV_SCAN_BYTE_SCAN_H
#define QEV_SCAN_BYTE_SCAN_H

#include <bit>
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

// Ends a name or a text of a list at its first CR, where the line's CR LF
// begins; returns its length.
inline std::size_t cutAtCr(char* text) {
    char* end = strchrnul(text, '\r');
    *end = '\0';
    return static_cast<std::size_t>(end - text);
}

// The common sets.
inline constexpr const char* kBlanks = " \t";

// The first of the `size` bytes at `data` that is one of `Set`, or `size`.
// Sixteen bytes a step where the processor has them, the last step over the
// last sixteen bytes again (so that nothing past them is read), and byte by
// byte for fewer than sixteen.
template <char... Set>
inline std::size_t findFirstOfSet(const char* data, std::size_t size) {
    std::size_t at = 0;
#if defined(__SSE2__)
    if (size >= 16) {
        auto hits = [](const char* from) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            __m128i any = _mm_setzero_si128();
            ((any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(Set)))), ...);
            return static_cast<unsigned>(_mm_movemask_epi8(any));
        };
        for (; at + 16 <= size; at += 16)
            if (const unsigned found = hits(data + at); found != 0) return at + static_cast<std::size_t>(std::countr_zero(found));
        if (at == size) return size;
        // The last bytes, as the end of a step over the last sixteen.
        const unsigned found = hits(data + size - 16) >> (16 - (size - at));
        return found != 0 ? at + static_cast<std::size_t>(std::countr_zero(found)) : size;
    }
#endif
    for (; at < size; ++at)
        if (((data[at] == Set) || ...)) return at;
    return size;
}

// The offset of the first CR, LF or NUL among the `size` bytes at `data`, or
// `size` when there is none. Nothing past them is read.
inline std::size_t findLineBreak(const char* data, std::size_t size) {
    return findFirstOfSet<'\r', '\n', '\0'>(data, size);
}
// The offset of the first byte that may end a file name in a list line
// (":", blank, tab, "(", "<" or CR) among the `size` bytes at `data`, or
// `size` when there is none. Nothing past them is read.
inline std::size_t findNameBreak(const char* data, std::size_t size) {
    return findFirstOfSet<':', ' ', '\t', '(', '<', '\r'>(data, size);
}
// The same for the bytes that may end an index line's key (blank, "=",
// tab or CR), and for those that begin the rest of an index line after its
// location (blank, tab, CR or ":").
inline std::size_t findKeyBreak(const char* data, std::size_t size) {
    return findFirstOfSet<' ', '=', '\t', '\r'>(data, size);
}
inline std::size_t findRestBreak(const char* data, std::size_t size) {
    return findFirstOfSet<' ', '\t', '\r', ':'>(data, size);
}

// A word of ASCII bytes that begins the sixteen readable bytes at `text`:
// the bytes before the first blank, tab, CR or NUL among them. Gives its
// length, or kNoAsciiWord when none of those bytes ends it there, when a
// byte before it is above 0x7F, or when the processor has no steps of
// sixteen bytes; the word is then to be read byte by byte.
inline constexpr std::size_t kNoAsciiWord = SIZE_MAX;
inline std::size_t asciiWordLength16(const char* text) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i stops = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    const auto stopMask = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (stopMask == 0) return kNoAsciiWord;
    const auto length = static_cast<unsigned>(std::countr_zero(stopMask));
    // The high bit of each byte: none may be set before the word's end.
    if ((static_cast<unsigned>(_mm_movemask_epi8(bytes)) & ((1u << length) - 1u)) != 0) return kNoAsciiWord;
    return length;
#else
    (void)text;
    return kNoAsciiWord;
#endif
}

// The sixteen bytes at `text`, a to z upper-cased, stored at `out`; for a
// word that asciiWordLength16 found, on a processor with steps of sixteen bytes.
inline void upperAscii16(const char* text, char* out) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    // Compared as signed bytes: those above 0x7F fall below 'a'.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmpgt_epi8(_mm_set1_epi8('z' + 1), bytes));
    const __m128i upper = _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), upper);
#else
    (void)text;
    (void)out;
#endif
}

// Sets bit k of masks[w] when byte 64 * w + k of `data` is `byte`, for the
// `words` times 64 bytes at `data`, the best way this processor has.
void byteMasks(const char* data, std::size_t words, char byte, std::uint64_t* masks);

// Each way of making them, for a test that compares them.
enum class MaskWay { Plain, Sse2, Avx2 };
bool maskWayAvailable(MaskWay way);
void byteMasksBy(MaskWay way, const char* data, std::size_t words, char byte, std::uint64_t* masks);

// Puts i + 1, the offset just past it, for every `byte` at offset i of the
// `size` bytes at `data` (fewer than 2^32) into `after`, in order, and
// returns how many. `after` has room for size + 4 offsets: a step of 64
// bytes writes four of them whether they are all found or not, so that the
// common step takes no branch that depends on the bytes.
std::size_t offsetsAfter(const char* data, std::size_t size, char byte, std::uint32_t* after);

}  // namespace qev

#endif
