// The IndexHashTable: its bytes, the group bounds it gives, and the key as
// the index builder takes it.
#include <gtest/gtest.h>

#include <string>

#include "formats/index_hash_table.h"
#include "run/scratch.h"

namespace qev {
namespace {

TEST(IndexHashTable, TheTwoEntryExample) {
    // ABC in DOC\A.TXT at line 12 and AB in DOC\B.TXT: a file of 4146 bytes.
    IndexHashTable table;
    table.slots[67] = 4105;
    table.slots[262] = 4120;
    table.slots[kLengthSlot] = 4146;
    unsigned char bytes[kIndexTableSize];
    encodeIndexHashTable(table, bytes);
    EXPECT_EQ(qevtest::hex(std::string(reinterpret_cast<char*>(bytes) + 67 * 4, 4)), "09 10 00 00");
    EXPECT_EQ(qevtest::hex(std::string(reinterpret_cast<char*>(bytes) + 4100, 4)), "32 10 00 00");
    IndexHashTable decoded;
    decodeIndexHashTable(bytes, decoded);
    EXPECT_EQ(decoded.slots[262], 4120u);

    IndexGroup group;
    ASSERT_TRUE(findIndexGroup(decoded, 66, &group));
    EXPECT_EQ(group.start, 4105u);
    EXPECT_EQ(group.end, 4119u);  // the NUL before the next group
    ASSERT_TRUE(findIndexGroup(decoded, 261, &group));
    EXPECT_EQ(group.start, 4120u);
    EXPECT_EQ(group.end, 4145u);  // the final NUL
    EXPECT_FALSE(findIndexGroup(decoded, 0, &group));
}

TEST(IndexHashTable, KeyAsTheBuilderTakesIt) {
    EXPECT_EQ(indexKeyOf("  abc def"), "ABC");
    EXPECT_EQ(indexKeyOf("\tKey"), "KEY");
    EXPECT_EQ(indexKeyOf("   "), "");
    // The trail byte of a double-byte character stays as it is.
    EXPECT_EQ(indexKeyOf("\x83\x61x"), "\x83\x61X");
    EXPECT_EQ(indexKeyHash(indexKeyOf("abc").c_str()), 261);
}

}  // namespace
}  // namespace qev
