// The IndexHashTable: its bytes, the group bounds it gives, and the key as
// the index builder takes it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/index_hash_table.h"
#include "support/bytes.h"

namespace qev {
namespace {

TEST(IndexHashTable, TheTwoEntryExample) {
    // ABC in DOC\A.TXT at line 12 and AB in DOC\B.TXT: a file of 4146 bytes.
    IndexHashTable table;
    // The slot is one more than the hash the lookup takes: findIndexGroup with 66 finds the start
    // in slot 67, and with 261 the one in slot 262.
    table.slots[67] = 4105;
    table.slots[262] = 4120;
    table.slots[kLengthSlot] = 4146;
    unsigned char bytes[kIndexTableSize];
    encodeIndexHashTable(table, bytes);
    // 4105 is 0x1009 and goes low byte first to byte 67 * 4 = 268. The length 4146, 0x1032, is
    // laid out the same way at byte 4100.
    EXPECT_EQ(qevtest::hex(std::string(reinterpret_cast<char*>(bytes) + 67 * 4, 4)), "09 10 00 00");
    EXPECT_EQ(qevtest::hex(std::string(reinterpret_cast<char*>(bytes) + 4100, 4)), "32 10 00 00");
    IndexHashTable decoded;
    decodeIndexHashTable(bytes, decoded);
    EXPECT_EQ(decoded.slots[262], 4120u);

    std::optional<IndexGroup> group = findIndexGroup(decoded, 66);
    ASSERT_TRUE(group);
    // No end is stored in the table: it is one less than the next set slot, 4120 - 1, and for the
    // last group one less than the length, 4146 - 1.
    EXPECT_EQ(group->start, 4105u);
    EXPECT_EQ(group->end, 4119u);  // the NUL before the next group
    group = findIndexGroup(decoded, 261);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->start, 4120u);
    EXPECT_EQ(group->end, 4145u);  // the final NUL
    EXPECT_FALSE(findIndexGroup(decoded, 0));
}

TEST(IndexHashTable, SlotRules) {
    struct Case {
        const char* name;
        std::uint64_t fileSize;  // slot 1025 holds 4165
        std::vector<std::pair<std::size_t, std::uint32_t>> slots;
        std::vector<std::pair<std::size_t, SlotFault>> problems;
        std::vector<std::uint16_t> groups;
    };
    // A start is accepted from 4105 up to the last byte of the real file. In the last row 4118 is
    // below the 4165 of slot 1025 but past the 4110 bytes that exist, so its group is dropped
    // while the one of slot 67 stays. A fault in slot 0 costs no group.
    const Case cases[] = {
        {"sound", 4165, {{67, 4105}, {262, 4118}}, {}, {66, 261}},
        {"slot 0 set", 4165, {{0, 65536}, {67, 4105}}, {{0, SlotFault::SlotZeroNotZero}}, {66}},
        {"falling", 4165, {{67, 4118}, {262, 4105}}, {{262, SlotFault::NotRising}}, {66}},
        {"equal", 4165, {{67, 4105}, {262, 4105}}, {{262, SlotFault::NotRising}}, {66}},
        {"inside the table", 4165, {{67, 4104}}, {{67, SlotFault::OutsideData}}, {}},
        {"at the file's end", 4165, {{67, 4165}}, {{67, SlotFault::OutsideData}}, {}},
        {"file shorter than slot 1025 says", 4110, {{67, 4105}, {262, 4118}},
         {{262, SlotFault::OutsideData}, {kLengthSlot, SlotFault::LengthNotFileSize}}, {66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexHashTable table;
        table.slots[kLengthSlot] = 4165;
        for (auto [slot, value] : c.slots) table.slots[slot] = value;
        std::vector<SlotProblem> problems;
        std::vector<std::uint16_t> groups;
        checkIndexHashTable(table, c.fileSize, problems, groups);
        // Pairs can be compared with the expected list directly, which also fixes the order in
        // which problems are reported.
        std::vector<std::pair<std::size_t, SlotFault>> found;
        for (const SlotProblem& p : problems) found.emplace_back(p.slot, p.fault);
        EXPECT_EQ(found, c.problems);
        EXPECT_EQ(groups, c.groups);
    }
}

// Leading spaces and tabs are skipped and the key ends at the next space. The hash is taken from
// the finished key: abc becomes ABC, which gives 261.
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
