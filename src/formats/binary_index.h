// The binary index: an IndexHashTable of 1026 little-endian 32-bit offsets
// (4104 bytes), then the data region: for each key hash that occurs, in
// ascending order, a NUL byte and the index lines of that hash; then one
// more NUL. Slot 0 is 0, slot h + 1 points at the first line of hash h's
// group (0 when there is none), slot 1025 holds the file's length.
#ifndef QEV_FORMATS_BINARY_INDEX_H
#define QEV_FORMATS_BINARY_INDEX_H

#include <cstddef>
#include <cstdint>

#include "formats/entry.h"

namespace qev {

inline constexpr std::size_t kIndexSlots = 1026;
inline constexpr std::size_t kIndexTableSize = kIndexSlots * 4;  // 4104
inline constexpr std::size_t kLengthSlot = 1025;
inline constexpr std::uint16_t kHashMask = 0x3FF;

// The 10-bit hash of a key (upper-cased bytes), read up to its first blank,
// tab or NUL: v = 1, then v = (v * c mod 65536) XOR c for each byte c, and
// the hash is v AND 1023. The first byte never counts.
std::uint16_t indexKeyHash(const char* key);

// The key of an index entry's text, the one rule for the builder and every
// reader that looks a key up: the first word after any blanks and tabs, ASCII
// letters upper-cased, double-byte characters untouched. Cuts `text` in place
// after the word and upper-cases it there; returns where the key begins (an
// empty string when the text has no word).
char* cutIndexKey(char* text);

// Where the key of an entry's text lies, found without changing the text:
// the same word cutIndexKey takes once the text is cut at its first CR, its
// first `length` bytes from `start` on (length 0 when it has none).
struct IndexKeySpan {
    std::size_t start = 0;
    std::size_t length = 0;
};
IndexKeySpan findIndexKey(const char* text);

// Copies that key of `text` to `out` upper-cased as cutIndexKey has it, with
// a NUL after it, and returns its indexKeyHash: one walk over its bytes.
std::uint16_t copyIndexKey(const char* text, IndexKeySpan span, char* out);

// Writes the line of a binary index for an entry behind its key, which is
// already at `out` - 1 and before: "=", the TAG file name, then " (0000012)"
// for a line number or " <0000012>" for a file pointer (at least seven
// digits), nothing when there is no location, and CR LF. Returns the end of
// what it wrote.
char* putBinaryIndexLineTail(char* out, const char* tagFile, std::size_t tagFileLength, bool hasLocation,
                             std::uint16_t locationKind, std::uint32_t location);

// The length of that line, key included, for a key and a TAG file name of
// these lengths, known before the line is made; and the longest it can be
// whatever the location.
std::size_t binaryIndexLineLength(std::size_t keyLength, std::size_t tagFileLength, bool hasLocation,
                                  std::uint32_t location);
std::size_t binaryIndexLineRoom(std::size_t keyLength, std::size_t tagFileLength);

}  // namespace qev

#endif
