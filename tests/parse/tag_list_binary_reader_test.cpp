// Reading a binary TAG list: each case writes a list file, reads its entries
// with nextEntry and looks at the text TAG list lines they make, so every
// entry the reader gave shows as one line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/text_line.h"
#include "parse/list_reader.h"
#include "support/bytes.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace qev {
namespace {

using qevtest::hex;
using qevtest::le16;
using qevtest::le32;

// Size of the fixed header, and so the offset of the first record.
constexpr std::size_t kHeader = 2000;

// A header with the magic, the two counts and the given table bytes from 16.
std::string header(std::uint16_t fileCount, std::uint16_t recordCount, const std::string& table) {
    // The explicit length 11 keeps the NUL inside the literal, which a plain C string would lose.
    // With the extra NUL the sum is 2 + 2 + 11 + 1 = 16, where the table starts.
    std::string bytes = le16(fileCount) + le16(recordCount) + std::string("VROOK_LIST\0", 11) + '\0' + table;
    // Fills a short table with zeros and cuts a long one. The case "name without NUL" relies on
    // the cut: its 2000 N bytes fill the header to the end, leaving no terminator.
    bytes.resize(kHeader, '\0');
    return bytes.substr(0, kHeader);
}

// One TagFileTable entry: the name, its NUL, a time and a first record offset.
std::string tableEntry(const std::string& name) { return name + '\0' + le16(0x1234) + le32(2000); }

// A record is 89 bytes: 2 for the file number, 83 for the text and 4 for the location.
std::string record(std::uint16_t fileNumber, const std::string& text, std::uint32_t location) {
    std::string field = text;
    // A shorter text is filled with NULs, while one of exactly 83 bytes has no terminator, so the
    // reader must stop at the field's width.
    field.resize(83, '\0');
    return le16(fileNumber) + field + le32(location);
}

// Records for file 1, with texts r1, r2 and so on and locations counting from 1, so a lost or
// repeated record shows in the output.
std::string records(int count) {
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += record(1, "r" + std::to_string(i), static_cast<std::uint32_t>(i));
    return bytes;
}

// The text lines that records(count) must turn into when the first table name is DOC.TXT. The six
// fixed zeros give the seven digits of a location only while count stays below 10.
std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "DOC.TXT <000000" + std::to_string(i) + "> :r" + std::to_string(i) + "\r\n";
    return text;
}

// Reads every entry of the binary TAG list in `path`, each as its text TAG
// list line; gives the code the reading ended with (0 at its end).
ExitCode readAll(ListReader& reader, const char* path, std::string& lines) {
    if (!openListReader(reader, path)) return kOpenFailed;
    ExitCode code = startListReader(reader, TagList);
    // A list that starts without error must have been recognised as binary; the check doesn't
    // apply when the start failed.
    EXPECT_TRUE(code != kSuccess || reader.binary);
    // One Entry serves the whole list, so a field the reader fails to overwrite would show up in a
    // later line.
    for (Entry entry; code == kSuccess;) {
        EntryRead read = nextEntry(reader, entry);
        if (read.status == EntryStatus::End) break;
        // The failure code ends the loop through its condition, after the next line has skipped
        // the formatting. Reaching the end leaves the code at kSuccess.
        if (read.status == EntryStatus::Failed) code = read.code;
        if (read.status != EntryStatus::Entry) continue;
        std::string line;
        formatTextTagLine(entry, line);
        // Lines are kept as they come, so after a failure the caller still sees the entries read
        // before it.
        lines += line;
    }
    closeListReader(reader);
    return code;
}

struct ListCase {
    const char* name;
    std::string file;
    // In these cases kReadError means the file ends before the header or an announced record is
    // complete, and kBadBatchList means the bytes are there but the magic, a count, a name or a
    // file number is not acceptable.
    ExitCode result;
    std::string output;  // the text TAG list the entries became
};

TEST(BinaryTagList, RecordsBecomeEntries) {
    const std::string docTable = tableEntry("DOC.TXT");
    const std::string twoFiles = tableEntry("DOC\\A.TXT") + tableEntry("MEMO.TXT");
    const std::string fullText(83, 'T');
    // The name takes offsets 16 to 1992 and its NUL 1993. One more N would push the last trailing
    // byte to 2000, outside the header, which a case below expects to be refused.
    const std::string nameFillingHeader(kHeader - 16 - 7, 'N');  // its 6 trailing bytes end at 1999
    std::string hundredNames;
    // File numbers count from 1, so record number 100 names F99. These entries take 990 bytes, and
    // an extra one for X still fits, so a count of 101 is refused for the count itself and not for
    // lack of room.
    for (int i = 0; i < 100; ++i) hundredNames += tableEntry("F" + std::to_string(i));

    // Counts are signed 16-bit values: a record count of 0x8000 or 0xFFFF is negative and gives an
    // empty list, while a file count of 0xFFFF is refused. File number 0 stands for LIST_JUMP and
    // needs no table entry. In "last record cut short", 89 + 88 bytes leave the second record one
    // byte short, so just the first becomes a line.
    const ListCase cases[] = {
        {"no records", header(1, 0, docTable) + records(3), kSuccess, ""},
        {"negative record count", header(1, 0x8000, docTable) + records(3), kSuccess, ""},
        {"largest record count reads as negative", header(1, 0xFFFF, docTable) + records(3), kSuccess, ""},
        {"ten announced, seven held", header(1, 10, docTable) + records(7), kReadError, lines(7)},
        {"surplus records ignored", header(1, 2, docTable) + records(5), kSuccess, lines(2)},
        {"last record cut short", header(1, 2, docTable) + records(2).substr(0, 89 + 88), kReadError, lines(1)},
        {"header cut short", header(1, 0, docTable).substr(0, kHeader - 1), kReadError, ""},
        {"wrong magic", "XX" + header(0, 0, "").substr(2, 2) + "VROOK_LIS" + std::string(kHeader - 13, '\0'),
         kBadBatchList, ""},
        {"second table name",
         header(2, 3, twoFiles) + record(2, "memo", 5) + record(1, "a", 6) + record(0, "jump", 7), kSuccess,
         "MEMO.TXT <0000005> :memo\r\nDOC\\A.TXT <0000006> :a\r\nLIST_JUMP <0000007> :jump\r\n"},
        {"list jump with no table", header(0, 1, "") + record(0, "x", 123), kSuccess, "LIST_JUMP <0000123> :x\r\n"},
        {"text of 83 bytes without NUL", header(1, 1, docTable) + record(1, fullText, 0xFFFFFFFF), kSuccess,
         "DOC.TXT <4294967295> :" + fullText + "\r\n"},
        {"text cut at CR", header(1, 1, docTable) + record(1, "abc\r\ndef", 9), kSuccess,
         "DOC.TXT <0000009> :abc\r\n"},
        {"location 0 is a location", header(1, 1, docTable) + record(1, "", 0), kSuccess, "DOC.TXT <0000000>\r\n"},
        {"location bytes with zeros", header(1, 1, docTable) + record(1, "z", 0x01000100), kSuccess,
         "DOC.TXT <16777472> :z\r\n"},
        {"table of 100 names", header(100, 1, hundredNames) + record(100, "last", 1), kSuccess,
         "F99 <0000001> :last\r\n"},
        {"name ending at the header's end", header(1, 1, tableEntry(nameFillingHeader)) + record(1, "", 1),
         kSuccess, nameFillingHeader + " <0000001>\r\n"},
        // Untrusted headers and records.
        {"file count -1", header(0xFFFF, 1, docTable) + records(1), kBadBatchList, ""},
        {"file count 101", header(101, 1, hundredNames + tableEntry("X")) + records(1), kBadBatchList, ""},
        {"name without NUL", header(1, 1, std::string(kHeader, 'N')) + records(1), kBadBatchList, ""},
        {"name without its trailing bytes", header(1, 1, tableEntry(nameFillingHeader + "N")) + records(1),
         kBadBatchList, ""},
        {"second name runs past the header", header(2, 1, docTable + std::string(kHeader, 'N')) + records(1),
         kBadBatchList, ""},
        {"file number past the table", header(2, 3, twoFiles) + record(1, "a", 1) + record(5, "b", 2) + record(1, "c", 3),
         kBadBatchList, "DOC\\A.TXT <0000001> :a\r\n"},
        {"file number one past the table", header(1, 2, docTable) + record(1, "r1", 1) + record(2, "b", 2),
         kBadBatchList, lines(1)},
        {"negative file number", header(1, 3, docTable) + records(2) + record(0xFFFF, "b", 3), kBadBatchList,
         lines(2)},
    };

    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        qevtest::ScratchDir scratch(true);
        // A new reader for each case, so that nothing left in it, such as an earlier failure,
        // reaches the next one.
        auto reader = std::make_unique<ListReader>();
        qevtest::writeFile("in.kgl", c.file);
        std::string written;
        EXPECT_EQ(readAll(*reader, "in.kgl", written), c.result);
        // Compared even when the reading failed, since the entries before the bad record must
        // still have been delivered.
        EXPECT_EQ(written, c.output) << "got      " << hex(written) << "\nexpected " << hex(c.output);
    }
}

TEST(BinaryTagList, EntryOfARecordAndWhereItStands) {
    qevtest::ScratchDir scratch(true);
    auto reader = std::make_unique<ListReader>();
    // The CR inside the first text must end keyText at "text". The second record uses file number
    // 0, to show what changes when no table entry stands behind it.
    qevtest::writeFile("in.kgl", header(1, 2, tableEntry("doc.txt")) + record(1, "text\rrest", 42) + record(0, "", 7));
    ASSERT_TRUE(openListReader(*reader, "in.kgl"));
    ASSERT_EQ(startListReader(*reader, TagList), kSuccess);
    Entry entry;
    ASSERT_EQ(nextEntry(*reader, entry).status, EntryStatus::Entry);
    EXPECT_EQ(reader->currentLine, 1u);
    EXPECT_EQ(reader->lineOffset, 2000u);
    EXPECT_TRUE(reader->hasFileTime);
    EXPECT_EQ(reader->fileTime, 0x1234);
    EXPECT_STREQ(entry.tagFile, "doc.txt");  // the name as the table has it
    // A binary record has no location text of its own. The single blank keeps the field non-empty,
    // which marks the entry as having a location even when the number is 0.
    EXPECT_STREQ(entry.locationText, " ");
    EXPECT_EQ(entry.locationKind, kFilePointer);
    EXPECT_EQ(entry.location, 42u);
    EXPECT_STREQ(entry.keyText, "text");

    ASSERT_EQ(nextEntry(*reader, entry).status, EntryStatus::Entry);
    EXPECT_EQ(reader->currentLine, 2u);
    // One record further on: 2000 + 89.
    EXPECT_EQ(reader->lineOffset, 2089u);
    // The flag set by the first record must be cleared again, because LIST_JUMP has no table entry
    // to take a time from.
    EXPECT_FALSE(reader->hasFileTime);
    EXPECT_STREQ(entry.tagFile, "LIST_JUMP");
    EXPECT_EQ(nextEntry(*reader, entry).status, EntryStatus::End);
    closeListReader(*reader);
}

}  // namespace
}  // namespace qev
