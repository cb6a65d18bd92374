// The TagFileTable and the TAG record: the exact bytes that adding entries
// and encoding records leave in a header, and what walking and decoding
// give back, damaged tables included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "formats/byte_order.h"
#include "formats/tag_file_table.h"
#include "formats/tag_record.h"
#include "support/bytes.h"

namespace qev {
namespace {

using qevtest::hex;

// Builds TAG file tables in a header buffer and compares the bytes, then reads them back by
// walking, searching and checking. The table object works on the caller's header: adding an entry
// changes the buffer itself, so the header must outlive the table. Entries are numbered from 1,
// and 0 from a search means not found. Walking tests whether the entries fit in the header, while
// checking reports names that break the rules. The record test covers the fixed-size records that
// follow the header.
std::string bytesOf(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(TagFileTable, AddedEntriesAreBackToBackFromOffset16) {
    unsigned char header[kBatchHeaderSize] = {};
    TagFileTable table;
    startTagFileTable(header, table);
    std::uint16_t number = 0;
    ASSERT_EQ(addTagFileEntry(table, "DOC.TXT", &number), kSuccess);
    EXPECT_EQ(number, 1);
    setTagFileEntryTime(table, 1, 0x1234);
    setTagFileEntryFirstRecord(table, 1, 2000);
    ASSERT_EQ(addTagFileEntry(table, "MEMO.TXT", &number), kSuccess);
    EXPECT_EQ(number, 2);
    // 2178 is 2000 plus two records of 89 bytes, as if DOC.TXT owned the first two records.
    setTagFileEntryFirstRecord(table, 2, 2178);

    // An entry is the name, its NUL, a two-byte time and a four-byte record offset, numbers low
    // byte first. DOC.TXT takes 7 + 1 + 2 + 4 = 14 bytes and MEMO.TXT 15, so the table ends at 45.
    // The lengths are given because the literals contain NUL bytes.
    const std::string expected = std::string("\x02\x00", 2) + std::string(14, '\0') +
                                 std::string("DOC.TXT\0\x34\x12\xD0\x07\0\0", 14) +
                                 std::string("MEMO.TXT\0\0\0\x82\x08\0\0", 15);
    EXPECT_EQ(hex(bytesOf(header, expected.size())), hex(expected));
    EXPECT_EQ(tagFileTableEnd(table), 16u + 14 + 15);

    TagFileTable walked;
    ASSERT_EQ(walkTagFileTable(header, walked), TableWalk::Ok);
    ASSERT_EQ(walked.count, 2);
    EXPECT_STREQ(tagFileEntryName(walked, 2), "MEMO.TXT");
    EXPECT_EQ(tagFileEntryTime(walked, 1), 0x1234);
    EXPECT_EQ(tagFileEntryFirstRecord(walked, 2), 2178u);
    EXPECT_EQ(findTagFileEntry(walked, "memo.txt"), 2);
    EXPECT_EQ(findTagFileEntry(walked, "NOTE.TXT"), 0);
}

// Adding has three limits: a name of at most 80 bytes, a highest offset at which an entry may
// start, and 99 files. A refused name must leave the count as it was.
TEST(TagFileTable, AddingKeepsTheWritersLimits) {
    unsigned char header[kBatchHeaderSize] = {};
    TagFileTable table;
    startTagFileTable(header, table);
    std::uint16_t number = 0;
    EXPECT_EQ(addTagFileEntry(table, std::string(81, 'A').c_str(), &number), kInvalidTagFileName);
    EXPECT_EQ(table.count, 0);
    ASSERT_EQ(addTagFileEntry(table, std::string(80, 'A').c_str(), &number), kSuccess);
    // Long names reach offset 1800 before 99 files.
    ExitCode code = kSuccess;
    for (int i = 0; code == kSuccess; ++i) code = addTagFileEntry(table, (std::string(70, 'B') + std::to_string(i)).c_str(), &number);
    EXPECT_EQ(code, kTooManyTagFiles);
    // The limit is on where an entry starts, not where it ends, so the last one accepted may run
    // past it. That is why the table's end is expected beyond the limit while the last name is
    // not.
    EXPECT_LE(table.nameAt[table.count - 1], kLastTableEntryStart);
    EXPECT_GT(tagFileTableEnd(table), kLastTableEntryStart);

    // Short names: the 100th file is refused.
    startTagFileTable(header, table);
    // The same header is started afresh, so the count has to begin at 0 again. Names of one or two
    // digits need under 900 bytes in all, which leaves the number of files as the only limit that
    // can be met.
    for (int i = 0; i < 99; ++i) ASSERT_EQ(addTagFileEntry(table, std::to_string(i).c_str(), &number), kSuccess);
    EXPECT_EQ(addTagFileEntry(table, "X", &number), kTooManyTagFiles);
    EXPECT_EQ(readU16le(header), 99);
}

TEST(TagFileTable, WalkRefusesWhatDoesNotFit) {
    struct Case {
        const char* name;
        std::int16_t fileCount;
        std::size_t nulAt;  // where the only name's NUL goes (0: none)
        TableWalk expected;
    };
    // The one name starts at offset 16, and six bytes of time and record offset follow its NUL.
    // With the NUL at 1993 they end exactly at 2000, the header's size; at 1994 they would need
    // one byte more.
    const Case cases[] = {
        {"negative count", -1, 20, TableWalk::BadFileCount},
        {"101 files", 101, 20, TableWalk::BadFileCount},
        {"name without its NUL", 1, 0, TableWalk::PastHeader},
        {"trailer past the header", 1, 1994, TableWalk::PastHeader},
        {"trailer ends at the header's end", 1, 1993, TableWalk::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char header[kBatchHeaderSize];
        // Filling with a letter leaves no stray NUL, so a name ends only where the case puts one.
        std::memset(header, 'A', sizeof header);
        writeU16le(header, static_cast<std::uint16_t>(c.fileCount));
        if (c.nulAt != 0) header[c.nulAt] = 0;
        TagFileTable table;
        EXPECT_EQ(walkTagFileTable(header, table), c.expected);
    }
}

// Adding accepts these names, so finding them is left to the check.
TEST(TagFileTable, EntryRules) {
    unsigned char header[kBatchHeaderSize] = {};
    TagFileTable table;
    startTagFileTable(header, table);
    std::uint16_t number = 0;
    // Names the writer never makes, written as a damaged table would hold them.
    for (const char* name : {"DOC.TXT", "doc.txt", "LIST_JUMP", "\x83\x61.TXT", ""})
        ASSERT_EQ(addTagFileEntry(table, name, &number), kSuccess);
    std::vector<EntryProblem> problems;
    checkTagFileTable(table, problems);
    std::vector<std::tuple<int, EntryFault, int>> found;
    for (const EntryProblem& p : problems) found.emplace_back(p.number, p.fault, p.other);
    // One entry can have several faults: "doc.txt" is not upper case and also repeats entry 1 once
    // case is folded. Entry 4 is missing because its 0x61 is the trail byte of a double-byte
    // character, not a small letter.
    const std::vector<std::tuple<int, EntryFault, int>> expected = {
        {2, EntryFault::NotUpperCase, 0},
        {2, EntryFault::RepeatsName, 1},
        {3, EntryFault::NamesListJump, 0},
        {5, EntryFault::NameLength, 0},
    };
    EXPECT_EQ(found, expected);
}

TEST(TagFileTable, NamesMatchWithAsciiLettersFolded) {
    EXPECT_TRUE(sameTagFileName("DOC.TXT", "doc.txt"));
    EXPECT_FALSE(sameTagFileName("DOC.TXT", "DOC.TX"));
    // Every byte is folded, the trail byte of a double-byte character too.
    EXPECT_TRUE(sameTagFileName("\x83\x41", "\x83\x61"));
}

// A record is a two-byte file number, 83 bytes of text and a four-byte location, 89 bytes in all.
TEST(TagRecord, EncodedBytesAndDecodedFields) {
    struct Case {
        const char* name;
        std::string text;
        std::string field;  // the 83 bytes stored
        std::string decoded;
    };
    const Case cases[] = {
        {"short text padded with NUL", "hello", "hello" + std::string(78, '\0'), "hello"},
        {"82 bytes keep one NUL", std::string(82, 'x'), std::string(82, 'x') + std::string(1, '\0'), std::string(82, 'x')},
        {"83 bytes fill the field", std::string(83, 'y'), std::string(83, 'y'), std::string(83, 'y')},
        {"longer text cut at 83", std::string(90, 'z'), std::string(83, 'z'), std::string(83, 'z')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char bytes[kTagRecordSize];
        encodeTagRecord(bytes, 2, c.text.c_str(), 0x01020304);
        EXPECT_EQ(hex(bytesOf(bytes, kTagRecordSize), 200),
                  hex(std::string("\x02\x00", 2) + c.field + "\x04\x03\x02\x01", 200));
        TagRecord record;
        decodeTagRecord(bytes, record);
        EXPECT_EQ(record.fileNumber, 2);
        // Text that fills all 83 bytes has no NUL in the record, so the decoded length says where
        // it ends.
        EXPECT_EQ(std::string(record.text, record.textLength), c.decoded);
        EXPECT_EQ(record.location, 0x01020304u);
    }
    // The file number is signed: FF FF must decode as -1, not 65535.
    unsigned char negative[kTagRecordSize] = {0xFF, 0xFF};
    TagRecord record;
    decodeTagRecord(negative, record);
    EXPECT_EQ(record.fileNumber, -1);
    EXPECT_EQ(tagRecordOffset(1), 2000u);
    // Records count from 1, so the fourth lies at 2000 + 3 * 89 = 2267.
    EXPECT_EQ(tagRecordOffset(4), 2267u);
}

}  // namespace
}  // namespace qev
