#include "formats/index_hash_table.h"

#include "formats/byte_order.h"
#include "scan/sjis.h"

namespace qev {

void decodeIndexHashTable(const unsigned char* bytes, IndexHashTable& table) {
    for (std::size_t slot = 0; slot < kIndexSlots; ++slot) table.slots[slot] = readU32le(bytes + slot * 4);
}

void encodeIndexHashTable(const IndexHashTable& table, unsigned char* bytes) {
    for (std::size_t slot = 0; slot < kIndexSlots; ++slot) writeU32le(bytes + slot * 4, table.slots[slot]);
}

bool findIndexGroup(const IndexHashTable& table, std::uint16_t hash, IndexGroup* group) {
    std::size_t slot = static_cast<std::size_t>(hash & kHashMask) + 1;
    if (table.slots[slot] == 0) return false;
    group->start = table.slots[slot];
    std::size_t next = slot + 1;
    while (next < kLengthSlot && table.slots[next] == 0) ++next;
    group->end = table.slots[next] == 0 ? 0 : table.slots[next] - 1;
    return true;
}

std::string indexKeyOf(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    const char* end = text;
    while (*end != '\0' && *end != ' ' && *end != '\t') ++end;
    std::string key(text, end);
    toUpperSjis(key.data());
    return key;
}

}  // namespace qev
