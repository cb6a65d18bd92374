// The IndexHashTable at the start of a binary index and the groups it
// points at.
//
// Slot 0 is 0, slot h + 1 holds the offset of the first line of hash h's
// group (0 when no key has hash h), slot 1025 the file's length. Each group
// is a NUL byte and its lines; the groups follow one another in ascending
// order of hash, and one more NUL ends the file. So a group ends one byte
// before the next non-zero slot after its own, and the lines of a key are
// found by reading the table and that one group.
#ifndef QEV_FORMATS_INDEX_HASH_TABLE_H
#define QEV_FORMATS_INDEX_HASH_TABLE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/binary_index.h"

namespace qev {

inline constexpr std::size_t kIndexHashes = 1024;
// The first line of the first group always begins here, after the table
// and the group's NUL.
inline constexpr std::uint32_t kFirstGroupStart = kIndexTableSize + 1;

struct IndexHashTable {
    std::uint32_t slots[kIndexSlots] = {};
};

// The bytes of a group's lines: [start, end), end being the offset of the
// NUL that follows them.
struct IndexGroup {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

void decodeIndexHashTable(const unsigned char* bytes, IndexHashTable& table);
void encodeIndexHashTable(const IndexHashTable& table, unsigned char* bytes);

// The group of `hash`, found from the table alone; nothing when its slot is
// 0. The bounds are as the table gives them; a caller that reads them checks
// them against the file.
std::optional<IndexGroup> findIndexGroup(const IndexHashTable& table, std::uint16_t hash);

enum class SlotFault {
    SlotZeroNotZero,    // slot 0 is not 0
    LengthNotFileSize,  // slot 1025 is not the file's length
    NotRising,          // a group's slot is not above the group slot before it
    OutsideData,        // a group's slot lies outside 4105 to the file's length - 1
};

struct SlotProblem {
    std::size_t slot = 0;
    SlotFault fault = SlotFault::SlotZeroNotZero;
};

// Checks the slots of a table against a file of `fileSize` bytes. The
// faults go to `problems` in slot order; the hashes whose slots pass, which
// are the groups in file order, go to `groups`. Whether a NUL byte stands
// before each group is for the caller to read.
void checkIndexHashTable(const IndexHashTable& table, std::uint64_t fileSize, std::vector<SlotProblem>& problems,
                         std::vector<std::uint16_t>& groups);

// The key of an index entry's text (cutIndexKey), taken from a copy.
std::string indexKeyOf(const char* text);

}  // namespace qev

#endif
