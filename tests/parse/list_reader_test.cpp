// A list read entry by entry through nextEntry, as a caller other than the
// run reads it: where each entry stands, refused lines collected without a
// word on the console, and a pipe that is read once, its detection bytes
// included.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "formats/text_line.h"
#include "parse/list_reader.h"
#include "support/bytes.h"
#include "support/console_capture.h"
#include "support/scratch_dir.h"

namespace qev {
namespace {

using qevtest::hex;

// One result of nextEntry as a test sees it.
struct Item {
    // Tells which of the other members carry meaning: text is filled only for an entry, why is set
    // only for a refusal.
    EntryStatus status;
    ExitCode code;
    // The reader's count after the call. Skipped lines count too, so numbers may jump between
    // items.
    std::uint32_t line;
    // Where the line starts in the input, in bytes. The end item repeats the offset of the last
    // line.
    std::uint64_t offset;
    std::string text;  // the entry's text TAG line, without its CR LF
    // The default lets the expected rows of entries and ends leave the refusal out.
    Refusal why = Refusal::None;
    bool operator==(const Item&) const = default;
};

// Lets a failed comparison print the items readably; the text goes through hex because it may hold
// bytes that are not printable.
std::ostream& operator<<(std::ostream& out, const Item& item) {
    return out << "{status " << static_cast<int>(item.status) << ", code " << item.code << ", line " << item.line
               << ", offset " << item.offset << ", " << hex(item.text) << ", refusal " << static_cast<int>(item.why) << "}";
}

// Every result of a reader started on `kind`, up to and including its end.
std::vector<Item> readAll(ListReader& reader, ListKind kind) {
    std::vector<Item> items;
    // The kind must be set by this call before the first nextEntry. A reader that has already read
    // its head may be passed as well, as the pipe test does.
    EXPECT_EQ(startListReader(reader, kind), kSuccess);
    // Bounds the loop should a reader never report its end. The longest list here gives 5001
    // items, well below the limit.
    for (int guard = 0; guard < 10000; ++guard) {
        Entry entry;
        EntryRead read = nextEntry(reader, entry);
        // Taken straight after nextEntry, as the next call moves the reader's line and offset on.
        Item item{read.status, read.code, reader.currentLine, reader.lineOffset, "", read.refusal};
        if (read.status == EntryStatus::Entry) {
            // Formatting the entry checks name, location and comment in one string, with the
            // location padded to seven digits.
            formatTextTagLine(entry, item.text);
            item.text.resize(item.text.size() - 2);
        }
        items.push_back(item);
        if (read.status == EntryStatus::End || read.status == EntryStatus::Failed) break;
    }
    return items;
}

constexpr EntryStatus kEntry = EntryStatus::Entry;
constexpr EntryStatus kRefused = EntryStatus::Refused;
constexpr EntryStatus kEnd = EntryStatus::End;

TEST(ListReader, TextTagListEntriesAndRefusalsWhereTheyStand) {
    qevtest::ScratchDir dir;
    dir.write("list.tgl", "; comment\r\nA.TXT(1):a\r\nA.TXT(x)\r\n\r\nB.TXT<7>b\nC.TXT");
    auto reader = std::make_unique<ListReader>();
    qevtest::ConsoleCapture console;
    ASSERT_TRUE(openListReader(*reader, dir.file("list.tgl").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 2, 11, "A.TXT (0000001) :a"},
        {kRefused, 0, 3, 23, "", Refusal::BadLocation},
        {kEntry, 0, 5, 35, "B.TXT <0000007> :b"},
        {kEntry, 0, 6, 45, "C.TXT"},
        {kEnd, 0, 7, 45, ""},
    };
    EXPECT_EQ(readAll(*reader, TagList), expected);
    EXPECT_FALSE(reader->lineEnded) << "the last line has no line end";
    EXPECT_EQ(console.out(), "") << "a refusal is the caller's to tell";
    closeListReader(*reader);
}

TEST(ListReader, BrokenLinesOfAUtf8ListAreRefusedWhereTheyStand) {
    // A byte that is no UTF-8, and a character (U+00E9) that Shift-JIS lacks.
    qevtest::ScratchDir dir;
    // Offsets count the bytes of the input, not of converted text: lines of 11, 9 and 15 bytes put
    // the next ones at 11, 20 and 35, with the two bytes of U+00E9 counted as two.
    dir.write("list.tgl", "A.TXT(1):a\n\xFF.TXT(2)\nB.TXT(3):caf\xC3\xA9\nC.TXT(4):c\n");
    auto reader = std::make_unique<ListReader>();
    reader->lines.utf8 = true;
    qevtest::ConsoleCapture console;
    ASSERT_TRUE(openListReader(*reader, dir.file("list.tgl").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 1, 0, "A.TXT (0000001) :a"},
        {kRefused, 0, 2, 11, "", Refusal::BrokenLine},
        {kRefused, 0, 3, 20, "", Refusal::BrokenLine},
        {kEntry, 0, 4, 35, "C.TXT (0000004) :c"},
        {kEnd, 0, 5, 35, ""},
    };
    EXPECT_EQ(readAll(*reader, TagList), expected);
    EXPECT_EQ(console.out() + console.err(), "") << "a refusal is the caller's to tell";
    closeListReader(*reader);
}

TEST(ListReader, BinaryIndexLinesStandAtTheirOffsets) {
    std::string table(4104, '\0');
    table[4] = 0x09;  // slot 1 holds 4105, the first group
    table[5] = 0x10;
    // A NUL stands before each group and at the end. The first line starts at 4104 + 1 = 4105; its
    // 19 bytes and the next NUL put the second at 4125. The NULs count in the offsets but not as
    // lines.
    const std::string lines = std::string(1, '\0') + "A=X.TXT (0000001)\r\n" + std::string(1, '\0') +
                              "AB=Y.TXT <0000002>\r\n" + std::string(1, '\0');
    qevtest::ScratchDir dir;
    dir.write("list.bdx", table + lines);
    auto reader = std::make_unique<ListReader>();
    ASSERT_TRUE(openListReader(*reader, dir.file("list.bdx").c_str()));
    const std::vector<Item> expected = {
        {kEntry, 0, 1, 4105, "X.TXT (0000001) :A "},
        {kEntry, 0, 2, 4125, "Y.TXT <0000002> :AB "},
        {kEnd, 0, 3, 4125, ""},
    };
    EXPECT_EQ(readAll(*reader, IndexList), expected);
    EXPECT_TRUE(reader->binary);
    // The table is kept by the reader and can still be read, unchanged, after the last entry.
    EXPECT_EQ(reader->indexTableSize, 4104u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader->indexTable), 4104), table);
    closeListReader(*reader);
}

TEST(ListReader, AFailureStays) {
    // A binary TAG list header that announces a record the file does not hold.
    std::string header = std::string("\0\0\1\0VROOK_LIST\0", 15);
    header.resize(2000, '\0');
    qevtest::ScratchDir dir;
    // A record takes 89 bytes, so this file stops one byte short of the single record its header
    // counts.
    dir.write("short.kgl", header + std::string(88, 'x'));
    auto reader = std::make_unique<ListReader>();
    ASSERT_TRUE(openListReader(*reader, dir.file("short.kgl").c_str()));
    ASSERT_EQ(startListReader(*reader, TagList), kSuccess);
    Entry entry;
    const EntryRead failed{.status = EntryStatus::Failed, .code = kReadError};
    EXPECT_EQ(nextEntry(*reader, entry), failed);
    // A second call must give the same failure, not an end or an entry, so a caller that asks
    // again cannot mistake a broken list for a complete one.
    EXPECT_EQ(nextEntry(*reader, entry), failed);
    closeListReader(*reader);
}

TEST(ListReader, APipeIsReadOnceWithItsDetectionBytes) {
    // A text index of more than one buffer, handed over in small pieces.
    std::string list;
    for (int i = 0; i < 5000; ++i) list += "K" + std::to_string(i) + " = F.TXT (" + std::to_string(i) + ")\r\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Written from a second thread because the list is larger than a pipe need hold: a write from
    // this thread could block with nobody reading. The pieces of 37 bytes do not match the line
    // lengths, so lines arrive split.
    std::thread writer([&] {
        for (std::size_t at = 0; at < list.size(); at += 37)
            if (::write(ends[1], list.data() + at, std::min<std::size_t>(37, list.size() - at)) < 0) break;
        ::close(ends[1]);
    });
    auto reader = std::make_unique<ListReader>();
    attachListReader(*reader, ends[0]);
    // Takes the first 2000 bytes for detection before the kind is chosen. A pipe cannot be
    // rewound, so the reader must keep them and give them again as entries.
    ASSERT_EQ(readListHead(*reader), kSuccess);
    EXPECT_EQ(reader->headSize, 2000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader->head), 2000), list.substr(0, 2000));
    const std::vector<Item> items = readAll(*reader, IndexList);
    // Joined only after the list is read to its end; waiting earlier could hang on a writer
    // blocked by a full pipe.
    writer.join();
    // 5000 entries and the end. A head lost or read twice would change the count or the first
    // item.
    ASSERT_EQ(items.size(), 5001u);
    EXPECT_EQ(items.front(), (Item{kEntry, 0, 1, 0, "F.TXT (0000000) :K0 "}));
    EXPECT_EQ(items[4999].text, "F.TXT (0004999) :K4999 ");
    EXPECT_EQ(items.back().status, kEnd);
    closeListReader(*reader);
}

// A binary TAG list of `records` (fileNumber, location), its table naming `names`.
std::string batchList(std::int16_t fileCount, const std::vector<std::string>& names,
                      const std::vector<std::pair<std::uint16_t, std::uint32_t>>& records) {
    std::string header(2000, '\0');
    header[0] = static_cast<char>(fileCount & 0xFF);
    header[1] = static_cast<char>((fileCount >> 8) & 0xFF);
    // Only the low byte of the count is written, which is enough for the few records used here.
    header[2] = static_cast<char>(records.size());
    header.replace(4, 11, std::string("VROOK_LIST\0", 11));
    std::size_t at = 16;
    for (const std::string& name : names) {
        header.replace(at, name.size(), name);
        // The name's NUL and six more zero bytes follow each name, so after "A.TXT" at 16 the next
        // entry starts at 16 + 5 + 7 = 28.
        at += name.size() + 7;
    }
    std::string list = header;
    for (const auto& [number, location] : records) {
        // File number at 0, text at 2 and location at 85. Number and location get one byte each,
        // so they must stay below 256.
        std::string record(89, '\0');
        record[0] = static_cast<char>(number);
        record.replace(2, 4, "text");
        record[85] = static_cast<char>(location);
        list += record;
    }
    return list;
}

// Each case is read twice: the normal reading stops with a failure at the fault, the tolerant one
// refuses that record and goes on. Records are 89 bytes long from 2000 on, hence the offsets 2089
// and 2178. File numbers count from 1, and number 0 gives the name LIST_JUMP.
TEST(ListReader, ReadTolerantlyABinaryTagListGoesOnPastAFaultOfItsStructure) {
    struct Case {
        const char* name;
        std::string bytes;
        EntryRead qevReads;  // what the converter's reading gives at the first fault
        std::vector<Item> tolerant;
    };
    const std::vector<Case> cases = {
        {"a record naming no table entry",
         batchList(1, {"A.TXT"}, {{1, 4}, {2, 5}, {0, 6}}),
         {.status = EntryStatus::Failed, .code = kBadBatchList},
         {{kEntry, 0, 1, 2000, "A.TXT <0000004> :text"},
          {kRefused, 0, 2, 2089, "", Refusal::NoTableEntry},
          {kEntry, 0, 3, 2178, "LIST_JUMP <0000006> :text"},
          {kEnd, 0, 3, 2178, ""}}},
        // The second name has no NUL inside the header.
        {"a table that runs past the header",
         [] {
             std::string list = batchList(2, {"A.TXT"}, {{1, 4}, {2, 5}});
             // Overwrites from the second table entry at 28 up to byte 2000 exactly, so the
             // records behind the header keep their places and the first name stays whole.
             list.replace(28, 1972, std::string(1972, 'N'));
             return list;
         }(),
         {.status = EntryStatus::Failed, .code = kBadBatchList},
         {{kEntry, 0, 1, 2000, "A.TXT <0000004> :text"},
          {kRefused, 0, 2, 2089, "", Refusal::NoTableEntry},
          {kEnd, 0, 2, 2089, ""}}},
    };
    qevtest::ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("list.kgl", c.bytes);
        auto reader = std::make_unique<ListReader>();
        ASSERT_TRUE(openListReader(*reader, dir.file("list.kgl").c_str()));
        std::vector<Item> items = readAll(*reader, TagList);
        // Only the last item is compared here, as the normal reading ends with the failure.
        EXPECT_EQ((EntryRead{items.back().status, items.back().code}), c.qevReads);
        closeListReader(*reader);

        reader = std::make_unique<ListReader>();
        // A new reader is needed, since the first one has failed, and the flag is set before the
        // list is opened and started.
        reader->tolerant = true;
        ASSERT_TRUE(openListReader(*reader, dir.file("list.kgl").c_str()));
        EXPECT_EQ(readAll(*reader, TagList), c.tolerant);
        closeListReader(*reader);
    }
}

TEST(ListReader, ReadTolerantlyABinaryIndexGivesItsLinesAsTheFormatHasThem) {
    const std::string longKey(2500, 'K');
    const std::string lines = std::string(1, '\0') + "A=X.TXT (0000001)" + std::string(1, '\0') +  // cut by a NUL
                              "AB=Y.TXT\n" +                  // LF alone
                              "\x1A; a Ctrl-Z\r\n" +          // no end of the list here
                              "; note\r\n" +                  // a comment, given as such
                              longKey + "=Z.TXT\r\n" + std::string(2, '\0');
    qevtest::ScratchDir dir;
    // The table holds only zeros, yet the lines are expected all the same, so this reading does
    // not depend on the table's slots to find them.
    dir.write("list.bdx", std::string(4104, '\0') + lines);
    auto reader = std::make_unique<ListReader>();
    reader->tolerant = true;
    ASSERT_TRUE(openListReader(*reader, dir.file("list.bdx").c_str()));
    ASSERT_EQ(startListReader(*reader, IndexList), kSuccess);
    struct Line {
        EntryStatus status;
        std::uint64_t offset;
        // The line's full length in the file, its CR LF or LF included but not a NUL that ends it:
        // 17 for the first line. It is not limited by the buffer: the long line counts 2500 + 6 +
        // 2 = 2508 while its text holds 1999.
        std::uint64_t bytes;
        bool crLf;
        std::string text;  // the line buffer as the parse leaves it
        bool operator==(const Line&) const = default;
    };
    std::vector<Line> got;
    for (int guard = 0; guard < 20; ++guard) {
        Entry entry;
        const EntryRead read = nextEntry(*reader, entry);
        if (read.status == EntryStatus::End || read.status == EntryStatus::Failed) break;
        // The line buffer is copied at once, because the next line overwrites it. Unlike in
        // readAll, the end is not recorded.
        got.push_back({read.status, reader->lineOffset, reader->lineBytes, reader->endsInCrLf, reader->lineBuffer});
    }
    const std::vector<Line> expected = {
        {kEntry, 4105, 17, false, "A"},
        {kEntry, 4123, 9, false, "AB"},
        {kRefused, 4132, 13, true, "\x1A;"},
        {EntryStatus::Skipped, 4145, 8, true, "; note\r\n"},
        // Its first 1999 bytes hold no "=".
        {kRefused, 4153, 2508, true, std::string(1999, 'K')},
    };
    EXPECT_EQ(got.size(), expected.size());
    // Compares the lines both lists have, so a wrong count still shows which line went astray
    // without reading past the shorter list.
    for (std::size_t k = 0; k < std::min(got.size(), expected.size()); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got[k].status, expected[k].status);
        EXPECT_EQ(got[k].offset, expected[k].offset);
        EXPECT_EQ(got[k].bytes, expected[k].bytes);
        EXPECT_EQ(got[k].crLf, expected[k].crLf);
        EXPECT_EQ(got[k].text, expected[k].text) << hex(got[k].text);
    }
    EXPECT_EQ(tellInput(reader->input), 4104 + lines.size()) << "the NUL bytes at the end are passed over";
    closeListReader(*reader);
}

}  // namespace
}  // namespace qev
