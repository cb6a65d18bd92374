/*
 * Turns the slot table into memory and back, finds a hash's lines from it, and checks it against
 * the file's size. Lookup does not run the check, so its bounds may be wrong.
 */
#include "formats/index_hash_table.h"

#include "formats/byte_order.h"

namespace qev {

void decodeIndexHashTable(const unsigned char* bytes, IndexHashTable& table) {
    for (std::size_t slot = 0; slot < kIndexSlots; ++slot) table.slots[slot] = readU32le(bytes + slot * 4);
}

void encodeIndexHashTable(const IndexHashTable& table, unsigned char* bytes) {
    for (std::size_t slot = 0; slot < kIndexSlots; ++slot) writeU32le(bytes + slot * 4, table.slots[slot]);
}

std::optional<IndexGroup> findIndexGroup(const IndexHashTable& table, std::uint16_t hash) {
    std::size_t slot = static_cast<std::size_t>(hash & kHashMask) + 1;
    if (table.slots[slot] == 0) return std::nullopt;
    IndexGroup group;
    group.start = table.slots[slot];
    std::size_t next = slot + 1;
    while (next < kLengthSlot && table.slots[next] == 0) ++next;
    // The last group stops at slot 1025: with a length of 5000 its end is 4999, the final NUL. A
    // zero there gives 0, since subtracting 1 would wrap.
    group.end = table.slots[next] == 0 ? 0 : table.slots[next] - 1;
    return group;
}

void checkIndexHashTable(const IndexHashTable& table, std::uint64_t fileSize, std::vector<SlotProblem>& problems,
                         std::vector<std::uint16_t>& groups) {
    if (table.slots[0] != 0) problems.push_back({0, SlotFault::SlotZeroNotZero});
    std::uint32_t previous = 0;
    for (std::size_t slot = 1; slot < kLengthSlot; ++slot) {
        const std::uint32_t value = table.slots[slot];
        if (value == 0) continue;
        if (value <= previous) {
            problems.push_back({slot, SlotFault::NotRising});
        } else if (value < kFirstGroupStart || value >= fileSize) {
            problems.push_back({slot, SlotFault::OutsideData});
        } else {
            groups.push_back(static_cast<std::uint16_t>(slot - 1));
            // Moves only on a slot that passes: after 4105, a 9000 outside a 5000-byte file is
            // reported, yet 4200 still passes.
            previous = value;
        }
    }
    if (table.slots[kLengthSlot] != fileSize) problems.push_back({kLengthSlot, SlotFault::LengthNotFileSize});
}

std::string indexKeyOf(const char* text) {
    // cutIndexKey writes into its argument, so it gets a copy.
    std::string copy = text;
    return cutIndexKey(copy.data());
}

}  // namespace qev
